"""Column-wise text functions on pandas' Arrow-backed text columns (pandas
3's default `str`, and "string[pyarrow]") against the fastest a user has:
pandas' own `.str` method, and pyarrow.compute's kernel with the conversion
back to the column pandas gives; polars (with the conversion back) where it
is installed, else skipped with a note. On object columns, the twin against
the pandas `.str` call as well.

Texts: 8000 distinct words with a number (names, codes, categories), a
quarter beyond ASCII (with --ascii none), 5% missing. Each case checks that every side gives the
twin's values first; then rounds alternate the sides, and the minimum of each
is kept. Prints a markdown section; ratio = ours / the fastest reference
(below 1 is faster).

Usage: formula_text_arrow.py [--rows 1000000,10000000] [--rounds 5] [--only LEN,TRIM]
       [--dtypes object,str,string[pyarrow]] [--ascii]
"""
import argparse
import os
import sys

import numpy as np
import pandas as pd
import pyarrow as pa
import pyarrow.compute as pc

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.wrangle2 import WrangleC2 as W  # noqa: E402

try:
    import polars as pl
except ImportError:
    pl = None

PANDAS3 = int(pd.__version__.split(".")[0]) >= 3
WORDS = ["alpha", "Beta", "gamma delta", "  padded  ", "Straße", "x", "sample text", "ünïcode"]
# The host's white space, which str.strip removes.
HOST_SPACE = "".join(chr(c) for c in range(0x110000) if chr(c).isspace())


CHARACTER_TESTS = [("IS%s" % m[2:].upper(), m, "utf8_" + m[:2] + "_" + m[2:])
                   for m in ("isalnum", "isalpha", "isdigit", "isspace", "islower", "isupper", "istitle",
                             "isnumeric", "isdecimal")]


ASCII_WORDS = ["alpha", "Beta", "gamma delta", "  padded  ", "Strasse", "x", "sample text", "unicode"]


def make_values(n, vocabulary=WORDS):
    rng = np.random.default_rng(3)
    words = np.array(["%s %d" % (vocabulary[i % len(vocabulary)], i) for i in range(8000)], dtype=object)
    values = words[rng.integers(0, len(words), n)]
    values[rng.random(n) < 0.05] = None
    return values


def columns(values):
    obj = pd.Series(values, dtype=object)
    out = {"object": obj, "string[pyarrow]": obj.astype("string[pyarrow]")}
    if PANDAS3:
        out["str"] = obj.astype("str")
    return out


def arrow_of(col):
    return pa.chunked_array(pa.array(col.array)) if not hasattr(col.array, "_pa_array") else col.array._pa_array


def back(col, res):
    """A pyarrow.compute result as the column pandas gives for that column."""
    nan_missing = col.dtype.na_value is not pd.NA
    if pa.types.is_string(res.type) or pa.types.is_large_string(res.type):
        return pd.Series(type(col.array)(res.cast(pa.large_string())), index=col.index, copy=False) \
            if not nan_missing else pd.Series(res.cast(pa.large_string()), dtype=col.dtype, index=col.index)
    if pa.types.is_boolean(res.type):
        if nan_missing:
            return nan_truths(pc.fill_null(res, False).to_numpy(zero_copy_only=False), res.is_null(), col.index)
        return nullable(res, pd.BooleanDtype(), col.index)
    if nan_missing:
        values = res.to_numpy(zero_copy_only=False)
        return pd.Series(values if res.null_count else values.astype("int64"), index=col.index, copy=False)
    return nullable(res.cast(pa.int64()), pd.Int64Dtype(), col.index)


def nan_truths(values, missing, index):
    """Truths of a NaN-missing text column as pandas gives them for objects,
    and the twins for pandas 3's `str`: NumPy booleans without a missing
    text, else objects holding NaN where one is (`missing`: an Arrow or
    NumPy mask)."""
    missing = missing.to_numpy(zero_copy_only=False) if hasattr(missing, "to_pylist") else missing
    if not missing.any():
        return pd.Series(values, index=index, copy=False)
    out = values.astype(object)
    out[missing] = np.nan
    return pd.Series(out, index=index, copy=False)


def own_truths(col, r):
    """pandas' own truths of pandas 3's `str` (False for a missing text; `na=`
    is ignored there) in that form."""
    if r.dtype != np.bool_ or col.dtype.na_value is pd.NA:
        return r
    return nan_truths(r.to_numpy(), col.isna().to_numpy(), r.index)


def nullable(res, dtype, index):
    """An Arrow result as pandas' nullable column by pyarrow's own conversion
    (from its buffers: pd.array(res, dtype=...) goes cell by cell, 100 times
    slower for numbers)."""
    return pd.Series(res.to_pandas(types_mapper={res.type: dtype}.get).array, index=index, copy=False)


def polars_back(col, res):
    return back(col, res.to_arrow()) if pl is not None else None


def cases(col, other, n):
    e = "pandas"
    a, b = arrow_of(col), arrow_of(other)

    def pol(op):
        """polars' method on the column's own Arrow array, converted back;
        None where polars has no such method or is not installed."""
        if pl is None or op is None:
            return None
        return lambda: polars_back(col, op(pl.from_arrow(a)))
    return [
        ("TRIM", lambda: W.mvl_trim_fast(e, n, col), lambda: col.str.strip(),
         lambda: back(col, pc.utf8_trim(a, characters=HOST_SPACE)),
         pol(lambda p: p.str.strip_chars(HOST_SPACE))),
        ("LTRIM(\" \")", lambda: W.mvl_ltrim_fast(e, n, col, " "), lambda: col.str.lstrip(" "),
         lambda: back(col, pc.utf8_ltrim(a, characters=" ")),
         pol(lambda p: p.str.strip_chars_start(" "))),
        ("RTRIM(\" \")", lambda: W.mvl_rtrim_fast(e, n, col, " "), lambda: col.str.rstrip(" "),
         lambda: back(col, pc.utf8_rtrim(a, characters=" ")),
         pol(lambda p: p.str.strip_chars_end(" "))),
        ("LEN", lambda: W.mvl_len_fast(e, n, col), lambda: col.str.len(),
         lambda: back(col, pc.utf8_length(a)),
         pol(lambda p: p.str.len_chars())),
        ("LEFT(5)", lambda: W.mvl_left_fast(e, n, col, 5), lambda: col.str[:5],
         lambda: back(col, pc.utf8_slice_codeunits(a, 0, 5)),
         pol(lambda p: p.str.slice(0, 5))),
        ("MID(2, 4)", lambda: W.mvl_mid_fast(e, n, col, 2, 4), lambda: col.str[1:5],
         lambda: back(col, pc.utf8_slice_codeunits(a, 1, 5)),
         pol(lambda p: p.str.slice(1, 4))),
        ("SLICE(-2) (RIGHT's cut)", lambda: W.mvl_slice_fast(e, n, col, -2, None, None), lambda: col.str[-2:],
         lambda: back(col, pc.utf8_slice_codeunits(a, -2)),
         pol(lambda p: p.str.slice(-2))),
        ("CONCAT(col, \"-\", col2)", lambda: W.mvl_concat_fast(e, n, col, "-", other), lambda: col + "-" + other,
         lambda: back(col, pc.binary_join_element_wise(a, pa.scalar("-", a.type), b, pa.scalar("", a.type))),
         pol(lambda p: p + "-" + pl.from_arrow(b))),
        ("UPPER", lambda: W.mvl_upper_fast(e, n, col), lambda: col.str.upper(),
         lambda: back(col, pc.utf8_upper(a)),
         pol(lambda p: p.str.to_uppercase())),
        ("LOWER", lambda: W.mvl_lower_fast(e, n, col), lambda: col.str.lower(),
         lambda: back(col, pc.utf8_lower(a)),
         pol(lambda p: p.str.to_lowercase())),
        ("EXACT(col, \"x 5\")", lambda: W.mvl_exact_fast(e, n, col, "x 5"), lambda: col == "x 5",
         lambda: back(col, pc.equal(a, "x 5")),
         pol(lambda p: p == "x 5")),
        ("PAD(20, both, *)", lambda: W.mvl_pad_fast(e, n, col, 20, "both", "*"),
         lambda: col.str.pad(20, "both", "*"), lambda: back(col, pc.utf8_center(a, 20, "*")), None),
        ("LJUST(15, -)", lambda: W.mvl_ljust_fast(e, n, col, 15, "-"), lambda: col.str.ljust(15, "-"),
         lambda: back(col, pc.utf8_rpad(a, 15, "-")),
         pol(lambda p: p.str.pad_end(15, "-"))),
        ("RJUST(15, -)", lambda: W.mvl_rjust_fast(e, n, col, 15, "-"), lambda: col.str.rjust(15, "-"),
         lambda: back(col, pc.utf8_lpad(a, 15, "-")),
         pol(lambda p: p.str.pad_start(15, "-"))),
        ("ZFILL(12)", lambda: W.mvl_zfill_fast(e, n, col, 12), lambda: col.str.zfill(12),
         lambda: back(col, pc.utf8_zfill(a, 12)) if hasattr(pc, "utf8_zfill") else None,
         pol(lambda p: p.str.zfill(12))),
        ("REPT(2)", lambda: W.mvl_rept_fast(e, n, col, 2), lambda: col.str.repeat(2),
         lambda: back(col, pc.binary_repeat(a, 2)),
         pol(lambda p: p + p)),
        ("STARTSWITH(\"al\")", lambda: W.mvl_startswith_fast(e, n, col, "al"), lambda: col.str.startswith("al"),
         lambda: back(col, pc.starts_with(a, "al")),
         pol(lambda p: p.str.starts_with("al"))),
        ("ENDSWITH(\"5\")", lambda: W.mvl_endswith_fast(e, n, col, "5"), lambda: col.str.endswith("5"),
         lambda: back(col, pc.ends_with(a, "5")),
         pol(lambda p: p.str.ends_with("5"))),
        ("CONTAINS(\"ta\")", lambda: W.mvl_contains_fast(e, n, col, "ta"),
         lambda: col.str.contains("ta", regex=False),
         lambda: back(col, pc.match_substring(a, "ta")),
         pol(lambda p: p.str.contains("ta", literal=True))),
        ("CONTAINS(\"t.x\") regex", lambda: W.mvl_contains_fast(e, n, col, "t.x"), lambda: col.str.contains("t.x"),
         lambda: back(col, pc.match_substring_regex(a, "t.x")),
         pol(lambda p: p.str.contains("t.x"))),
    ] + [
        # The character tests: pandas' method and Arrow's kernel of the same
        # name (polars has none with the host's classes).
        (name, lambda m=method: getattr(W, "mvl_%s_fast" % m)(e, n, col), lambda m=method: getattr(col.str, m)(),
         lambda k=kernel: back(col, getattr(pc, k)(a)), None)
        for name, method, kernel in CHARACTER_TESTS
    ] + [
        ("PROPER", lambda: W.mvl_proper_fast(e, n, col), lambda: col.str.capitalize(),
         lambda: back(col, pc.utf8_capitalize(a)), None),
        ("TITLE", lambda: W.mvl_title_fast(e, n, col), lambda: col.str.title(),
         lambda: back(col, pc.utf8_title(a)),
         pol(lambda p: p.str.to_titlecase())),
        ("SWAPCASE", lambda: W.mvl_swapcase_fast(e, n, col), lambda: col.str.swapcase(),
         lambda: back(col, pc.utf8_swapcase(a)), None),
        ("CASEFOLD", lambda: W.mvl_casefold_fast(e, n, col), lambda: col.str.casefold(), lambda: None, None),
    ]


def same(a, b):
    a, b = pd.Series(a).reset_index(drop=True), pd.Series(b).reset_index(drop=True)
    if str(a.dtype) != str(b.dtype):
        return False
    ma, mb = a.isna().to_numpy(), b.isna().to_numpy()
    return bool((ma == mb).all() and (a[~ma].astype(object).to_numpy() == b[~mb].astype(object).to_numpy()).all())


def timed(fns, rounds):
    times = [[] for _ in fns]
    for k in range(rounds):
        order = range(len(fns)) if k % 2 == 0 else reversed(range(len(fns)))
        for i in order:
            times[i].append(timing.best(fns[i], 1))
    return [min(t) for t in times]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", default="1000000,10000000")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only", default="")
    ap.add_argument("--dtypes", default="", help="the column kinds to time, e.g. string[pyarrow],str")
    ap.add_argument("--ascii", action="store_true", help="texts without a character beyond ASCII")
    args = ap.parse_args()
    rows = []
    for n in (int(v) for v in args.rows.split(",")):
        values = make_values(n, ASCII_WORDS if args.ascii else WORDS)
        cols = columns(values)
        for kind, col in cols.items():
            if args.dtypes and kind not in args.dtypes.split(","):
                continue
            other = col.str[::-1] if kind == "object" else cols["object"].str[::-1].astype(col.dtype)
            for name, ours, theirs, arrow, polar in cases(col, other, n):
                if args.only and not any(o in name for o in args.only.split(",")):
                    continue
                if kind == "str":
                    theirs = (lambda own=theirs, col=col: own_truths(col, own()))
                want = ours()
                pandas_same = same(want, theirs())
                fns, labels = [ours, theirs], ["pandas"]
                if kind != "object":
                    # pyarrow's kernel counts only where it gives the twin's values.
                    got = arrow()
                    if got is not None and same(want, got):
                        fns.append(arrow)
                        labels.append("pyarrow")
                    if polar is not None and same(want, polar()):
                        fns.append(polar)
                        labels.append("polars")
                ts = timed(fns, args.rounds)
                o, refs = ts[0], dict(zip(labels, ts[1:]))
                eligible = {k: v for k, v in refs.items() if k != "pandas" or pandas_same or len(refs) == 1}
                best = min(eligible, key=eligible.get)
                rows.append((n, name, kind, o * 1e3, refs.get("pandas"), refs.get("pyarrow"),
                             refs.get("polars"), best, o / refs[best], "" if pandas_same else " (pandas differs)"))
                del want
        del cols, values
    print("## Column-wise text functions on Arrow-backed columns (`mvl_<name>_fast`) vs pandas, pyarrow.compute "
          "and polars")
    print()
    print("pandas %s, pyarrow %s, %s; 8000 distinct texts (%s), 5%% missing; minimum of %d alternating rounds. "
          "A reference that gives other values than the twin is left out of the fastest (pandas' own strip on "
          "Arrow trims Arrow's white space, not the host's; pandas' case mappings on object columns are the "
          "host's). pyarrow's TRIM is `utf8_trim` with the host's white space as the characters. ratio = ours / "
          "the fastest reference that gives the same values."
          % (pd.__version__, pa.__version__,
             "polars %s" % pl.__version__ if pl is not None else "polars not installed (skipped)",
             "all ASCII" if args.ascii else "a quarter beyond ASCII", args.rounds))
    print()
    print("| rows | function | dtype | ours (ms) | pandas (ms) | pyarrow (ms) | polars (ms) | fastest | ratio |")
    print("|---:|---|---|---:|---:|---:|---:|---|---:|")

    def ms(v):
        return "-" if v is None else "%.1f" % (v * 1e3)
    for n, name, kind, o, tp, ta, tl, best, ratio, note in rows:
        print("| %d | %s%s | %s | %.1f | %s | %s | %s | %s | %.2f |"
              % (n, name, note, kind, o, ms(tp), ms(ta), ms(tl), best, ratio))


if __name__ == "__main__":
    main()
