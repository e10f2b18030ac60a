"""UPPER, LOWER, PROPER, SWAPCASE and LEN column-wise on texts that are all
ASCII (codes, names, identifiers), 5% blank, on object, pandas 3's `str` and
"string[pyarrow]" columns, against a warm NumPy copy of the same bytes (the
texts' UTF-8 bytes copied into an array already allocated and touched: the
least a pass that writes a new column of them can cost) and against the
fastest a user has: pandas' own `.str` method, pyarrow.compute's ASCII and
Unicode kernels with the conversion back to the column pandas gives (on
object columns the conversion to Arrow too, and a list comprehension of
the host's method), and polars with the conversion
back where it is installed (skipped with a note otherwise). Every reference
is checked to give the twin's values first; then rounds alternate the
sides and the minimum of each is kept. Prints a markdown section; ratio =
ours / the fastest reference (below 1 is faster), copy = ours / the copy.

Usage: formula_case_ascii.py [--rows 1000000,10000000] [--rounds 5] [--only UPPER,PROPER]
                             [--dtypes str,string[pyarrow]]
"""
import argparse
import os
import sys

import numpy as np
import pandas as pd
import pyarrow as pa
import pyarrow.compute as pc

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from formula_text_arrow import back, same, timed  # noqa: E402
from moravelcore.wrangle2 import WrangleC2 as W  # noqa: E402

try:
    import polars as pl
except ImportError:
    pl = None

PANDAS3 = int(pd.__version__.split(".")[0]) >= 3
WORDS = ["alpha", "Beta", "gamma delta", "N123XY", "sample text", "o'neil 3rd", "x", "McDONALD", "tail-N93"]


def make_values(n):
    rng = np.random.default_rng(3)
    words = np.array(WORDS, dtype=object)[rng.integers(0, len(WORDS), n)]
    values = np.array(["%s %d" % (w, i) for i, w in enumerate(words)], dtype=object)
    values[rng.random(n) < 0.05] = np.nan  # a blank cell as read_csv gives it
    return values


def columns(values):
    obj = pd.Series(values, dtype=object)
    out = {"object": obj, "string[pyarrow]": obj.astype("string[pyarrow]")}
    if PANDAS3:
        out["str"] = obj.astype("str")
    return out


def arrow_of(col):
    if hasattr(col.array, "_pa_array"):
        return col.array._pa_array
    return pa.chunked_array([pa.array(col.to_numpy(), pa.large_string(), from_pandas=True)])


def object_back(col, res):
    values = res.to_numpy(zero_copy_only=False) if isinstance(res, pa.ChunkedArray) else res
    out = pd.Series(values, index=col.index, dtype=object, copy=False)
    return out.where(col.notna(), col) if out.dtype == object else out


def references(col, kind, name):
    """(label, function) pairs: each gives the column pandas gives."""
    obj = kind == "object"
    arrow = (lambda: arrow_of(col)) if obj else (lambda a=arrow_of(col): a)

    def via(fn):
        def run():
            res = fn(arrow())
            if not obj:
                return back(col, res)
            if name == "LEN":
                v = res.to_numpy(zero_copy_only=False)
                return pd.Series(v if res.null_count else v.astype("int64"), index=col.index)
            return object_back(col, res)
        return run
    pandas_method = {"UPPER": "upper", "LOWER": "lower", "PROPER": "capitalize", "SWAPCASE": "swapcase",
                     "LEN": "len"}[name]
    refs = [("pandas", lambda: getattr(col.str, pandas_method)())]
    kernels = {"UPPER": ["ascii_upper", "utf8_upper"], "LOWER": ["ascii_lower", "utf8_lower"],
               "PROPER": ["ascii_capitalize", "utf8_capitalize"], "SWAPCASE": ["ascii_swapcase", "utf8_swapcase"],
               "LEN": ["utf8_length"]}[name]
    for k in kernels:
        refs.append(("pyarrow " + k, via(getattr(pc, k))))
    if obj:
        # A list comprehension of the host's method over the cells.
        method = len if name == "LEN" else getattr(str, pandas_method)
        blank = np.nan if name == "LEN" else None

        def comprehension(method=method, blank=blank):
            cells = col.to_numpy()
            out = [method(s) if isinstance(s, str) else (s if blank is None else blank) for s in cells]
            return pd.Series(out, index=col.index, dtype=float if name == "LEN" else object)
        refs.append(("list comprehension", comprehension))
    if pl is not None and name in ("UPPER", "LOWER", "LEN"):
        op = {"UPPER": lambda s: s.str.to_uppercase(), "LOWER": lambda s: s.str.to_lowercase(),
              "LEN": lambda s: s.str.len_chars()}[name]
        refs.append(("polars", via(lambda a: op(pl.from_arrow(a)).to_arrow())))
    return refs


def data_bytes(col):
    """The texts' UTF-8 bytes, as one NumPy array."""
    a = arrow_of(col).combine_chunks()
    offsets = np.frombuffer(a.buffers()[1], dtype=np.int64 if pa.types.is_large_string(a.type) else np.int32)
    lo, hi = offsets[a.offset], offsets[a.offset + len(a)]
    return np.frombuffer(a.buffers()[2], dtype=np.uint8)[lo:hi]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", default="1000000,10000000")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only", default="", help="functions, comma-separated (default: all)")
    ap.add_argument("--dtypes", default="", help="column types, comma-separated (default: all)")
    args = ap.parse_args()
    twins = {"UPPER": W.mvl_upper_fast, "LOWER": W.mvl_lower_fast, "PROPER": W.mvl_proper_fast,
             "SWAPCASE": W.mvl_swapcase_fast, "LEN": W.mvl_len_fast}
    if args.only:
        twins = {k: v for k, v in twins.items() if k in args.only.split(",")}
    rows = []
    for n in (int(v) for v in args.rows.split(",")):
        cols = columns(make_values(n))
        for kind, col in cols.items():
            if args.dtypes and kind not in args.dtypes.split(","):
                continue
            src = data_bytes(col)
            dst = np.empty_like(src)
            np.copyto(dst, src)
            for name, fn in twins.items():
                ours = (lambda fn=fn: fn("pandas", n, col))
                want = ours()
                fns, labels, left_out = [ours, lambda: np.copyto(dst, src)], ["copy"], []
                for label, ref in references(col, kind, name):
                    try:
                        ok = same(want, ref())
                    except (pa.ArrowInvalid, pa.ArrowNotImplementedError, TypeError, ValueError):
                        ok = False
                    if ok:
                        fns.append(ref)
                        labels.append(label)
                    else:
                        left_out.append(label)
                del want
                ts = timed(fns, args.rounds)
                o, refs = ts[0], dict(zip(labels, ts[1:]))
                copy = refs.pop("copy")
                best = min(refs, key=refs.get)
                rows.append((n, name, kind, o, copy, refs, best, left_out))
        del cols
    print("## Case changes and LEN of ASCII texts (`mvl_<name>_fast`) vs a copy of their bytes, pandas, "
          "pyarrow.compute and polars")
    print()
    print("pandas %s, pyarrow %s (default memory pool: %s), %s; %s; texts of 5 to 17 ASCII characters, 5%% blank "
          "(NaN in objects); minimum "
          "of %d alternating rounds. copy = ours / a warm NumPy copy of the texts' bytes; ratio = ours / the "
          "fastest reference that gives the same values and type (pyarrow with the conversion back, and on "
          "object columns from objects too, and a list comprehension of the host's method); a reference "
          "giving other values or another type is named under 'left out'."
          % (pd.__version__, pa.__version__, pa.default_memory_pool().backend_name,
             "polars %s" % pl.__version__ if pl is not None else "polars not installed (skipped)",
             "NumPy %s" % np.__version__, args.rounds))
    print()
    print("| rows | function | dtype | ours (ms) | copy (ms) | ours / copy | fastest reference (ms) | ratio | left out |")
    print("|---:|---|---|---:|---:|---:|---|---:|---|")
    for n, name, kind, o, copy, refs, best, left_out in rows:
        print("| %d | %s | %s | %.1f | %.1f | %.2f | %s %.1f | %.2f | %s |"
              % (n, name, kind, o * 1e3, copy * 1e3, o / copy, best, refs[best] * 1e3, o / refs[best],
                 ", ".join(left_out) or "-"))


if __name__ == "__main__":
    main()
