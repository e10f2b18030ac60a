"""Column-wise text formula functions against the pandas `.str` call a user
would write, on 10^6-row columns of every storage pandas gives text: object,
"string", "string[pyarrow]", Arrow text with NaN for missing values
("string[pyarrow_numpy]" before pandas 2.3, pandas 3's default `str`) and
pd.ArrowDtype(pa.string()).

Data sets: texts that repeat (8000 distinct values, as a column of names,
codes or categories has), texts that are all different, and all-different
ASCII-only texts (Arrow storages). Each case
checks that both sides give the same values, then times the best of 5 rounds
that alternate the sides. On Arrow-backed columns pyarrow.compute's kernel and polars' method run
on the column's own Arrow array, converted back to the column type the twin
gives, and count among the references where they give the twin's values and
type. A second table times columns freshly read by read_csv before every run
(texts whose hashes nobody has computed yet), and a third shows the host
memory a call allocates (tracemalloc) on Arrow input. Prints a markdown
section; ratio = ours / pandas, and ours / the fastest reference (below 1
is faster; 0.33 is three times as fast).

Usage: formula_text.py [--rows 1000000] [--repeat 5] [--only FIND,CONTAINS] [--no-extra]
(--only: the cases whose name holds one of these; --no-extra: the first table only)
"""
import io
import os
import sys
import time
import tracemalloc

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

N = 1_000_000
PANDAS3 = int(pd.__version__.split(".")[0]) >= 3
REPEAT = 5
WORDS = ["alpha", "Beta", "gamma delta", "  padded  ", "Straße", "x", "sample text 42", "ünïcode"]
# The host's white space, which str.strip removes.
HOST_SPACE = "".join(chr(c) for c in range(0x110000) if chr(c).isspace())
ASCII_WORDS = ["alpha", "Beta", "gamma delta", "  padded  ", "Strasse", "x", "sample text 42", "unicode"]


def best(fn):
    return timing.best(fn, REPEAT)


def timed(fns):
    """The best time of each of fns over REPEAT rounds that alternate their
    order, so a change in the machine's load hits every side."""
    times = [[] for _ in fns]
    for k in range(REPEAT):
        order = range(len(fns)) if k % 2 == 0 else reversed(range(len(fns)))
        for i in order:
            times[i].append(timing.best(fns[i], 1))
    return [min(t) for t in times]


def make_values(distinct, vocabulary=WORDS):
    rng = np.random.default_rng(7)
    words = np.array(vocabulary, dtype=object)[rng.integers(0, len(vocabulary), N)]
    values = np.array([f"{w} {i if distinct else i % 1000}" for i, w in enumerate(words)], dtype=object)
    values[rng.random(N) < 0.05] = None
    return values


def nan_arrow_string():
    try:
        return pd.StringDtype("pyarrow", na_value=np.nan)
    except TypeError:
        return pd.StringDtype("pyarrow_numpy")


def make_columns(values):
    obj = pd.Series(values, dtype=object)
    return {
        "object": obj,
        "string": obj.astype("string"),
        "string[pyarrow]": obj.astype("string[pyarrow]"),
        "str" if PANDAS3 else "string[pyarrow_numpy]": obj.astype(nan_arrow_string()),
        "ArrowDtype(string)": obj.astype(pd.ArrowDtype(pa.string())),
    }


def cases(col, other):
    e = "pandas"
    return [
        ("UPPER", lambda: W.mvl_upper_fast(e, N, col), lambda: col.str.upper()),
        ("LOWER", lambda: W.mvl_lower_fast(e, N, col), lambda: col.str.lower()),
        ("LEFT(5)", lambda: W.mvl_left_fast(e, N, col, 5), lambda: col.str[:5]),
        # RIGHT has no twin (formulas with it go row by row): SLICE is the
        # column-wise form of the same cut.
        ("RIGHT(2) as SLICE(-2)", lambda: W.mvl_slice_fast(e, N, col, -2, None, None), lambda: col.str[-2:]),
        ("MID(2, 4)", lambda: W.mvl_mid_fast(e, N, col, 2, 4), lambda: col.str[1:5]),
        ("LEN", lambda: W.mvl_len_fast(e, N, col), lambda: col.str.len()),
        ("FIND(\"a\")", lambda: W.mvl_find_fast(e, N, "a", col), lambda: col.str.find("a") + 1),
        ("TRIM", lambda: W.mvl_trim_fast(e, N, col), lambda: col.str.strip()),
        ("PAD(20, both, *)", lambda: W.mvl_pad_fast(e, N, col, 20, "both", "*"), lambda: col.str.pad(20, "both", "*")),
        ("CONCAT(col, \"-\", col2)", lambda: W.mvl_concat_fast(e, N, col, "-", other), lambda: col + "-" + other),
        ("CONTAINS(\"ta\")", lambda: W.mvl_contains_fast(e, N, col, "ta"),
         lambda: col.str.contains("ta", regex=False)),
        ("CONTAINS(\"t.x\") regex", lambda: W.mvl_contains_fast(e, N, col, "t.x"), lambda: col.str.contains("t.x")),
    ]


def as_column(r, dtype, index):
    """An Arrow result as a column of `dtype` (the twin's), the cheapest way
    pandas documents."""
    if isinstance(dtype, pd.ArrowDtype):
        r = r if r.type == dtype.pyarrow_dtype else r.cast(dtype.pyarrow_dtype)
        return pd.Series(pd.arrays.ArrowExtensionArray(r), index=index, copy=False)
    if isinstance(dtype, pd.StringDtype):
        r = r.cast(pa.large_string())
        if dtype.na_value is pd.NA:
            return pd.Series(pd.arrays.ArrowStringArray(r), index=index, copy=False)
        return pd.Series(r, dtype=dtype, index=index)
    if str(dtype) in ("boolean", "Int64"):
        # pyarrow's own conversion, from its buffers (pd.array(r, dtype=...) goes cell by cell).
        r = r.cast(pa.int64()) if str(dtype) == "Int64" else r
        return pd.Series(r.to_pandas(types_mapper={r.type: dtype}.get).array, index=index, copy=False)
    if dtype == object:
        # Truths with missing entries as pandas 2 gives them on NaN-missing
        # Arrow text, and the twins on pandas 3's `str`: NaN in objects.
        out = pc.fill_null(r, False).to_numpy(zero_copy_only=False).astype(object)
        out[r.is_null().to_numpy(zero_copy_only=False)] = np.nan
        return pd.Series(out, index=index, copy=False)
    if dtype == np.bool_:
        return pd.Series(pc.fill_null(r, False).to_numpy(zero_copy_only=False), index=index, copy=False)
    return pd.Series(r.cast(pa.from_numpy_dtype(dtype)).to_numpy(zero_copy_only=False), index=index, copy=False)


def nan_truths(col, r):
    """pandas 3's `str` truths as the twins give them beside a missing text
    (objects holding NaN there, as pandas gives truths of objects): pandas'
    own `.str` tests of `str` give False, and ignore `na=`."""
    if r.dtype != np.bool_ or not isinstance(col.dtype, pd.StringDtype) or col.dtype.na_value is pd.NA:
        return r
    missing = col.isna().to_numpy()
    if not missing.any():
        return r
    out = r.to_numpy().astype(object)
    out[missing] = np.nan
    return pd.Series(out, index=r.index, copy=False)


def references(col, other):
    """pyarrow.compute's and polars' forms of each case, by case name: each
    gives an Arrow result from the column's own Arrow array."""
    if not hasattr(col.array, "_pa_array"):
        return {}
    a, b = col.array._pa_array, other.array._pa_array
    arrow = {
        "UPPER": lambda: pc.utf8_upper(a),
        "LOWER": lambda: pc.utf8_lower(a),
        "LEFT(5)": lambda: pc.utf8_slice_codeunits(a, 0, 5),
        "RIGHT(2) as SLICE(-2)": lambda: pc.utf8_slice_codeunits(a, -2),
        "MID(2, 4)": lambda: pc.utf8_slice_codeunits(a, 1, 5),
        "LEN": lambda: pc.utf8_length(a),
        "FIND(\"a\")": lambda: pc.add(pc.find_substring(a, "a"), 1),
        "TRIM": lambda: pc.utf8_trim(a, characters=HOST_SPACE),
        "PAD(20, both, *)": lambda: pc.utf8_center(a, 20, "*"),
        "CONCAT(col, \"-\", col2)": lambda: pc.binary_join_element_wise(
            a, pa.scalar("-", a.type), b, pa.scalar("", a.type)),
        "CONTAINS(\"ta\")": lambda: pc.match_substring(a, "ta"),
        "CONTAINS(\"t.x\") regex": lambda: pc.match_substring_regex(a, "t.x"),
    }
    polars = {} if pl is None else {
        "UPPER": lambda p: p.str.to_uppercase(),
        "LOWER": lambda p: p.str.to_lowercase(),
        "LEFT(5)": lambda p: p.str.slice(0, 5),
        "RIGHT(2) as SLICE(-2)": lambda p: p.str.slice(-2),
        "MID(2, 4)": lambda p: p.str.slice(1, 4),
        "LEN": lambda p: p.str.len_chars(),
        "TRIM": lambda p: p.str.strip_chars(HOST_SPACE),
        "CONCAT(col, \"-\", col2)": lambda p: p + "-" + pl.from_arrow(b),
        "CONTAINS(\"ta\")": lambda p: p.str.contains("ta", literal=True),
        "CONTAINS(\"t.x\") regex": lambda p: p.str.contains("t.x"),
    }
    out = {}
    for name, fn in arrow.items():
        out.setdefault(name, []).append(("pyarrow", fn))
    for name, fn in polars.items():
        out.setdefault(name, []).append(("polars", lambda fn=fn: fn(pl.from_arrow(a)).to_arrow()))
    return out


def same(a, b):
    a, b = pd.Series(a).reset_index(drop=True), pd.Series(b).reset_index(drop=True)
    ma, mb = a.isna().to_numpy(), b.isna().to_numpy()
    return (ma == mb).all() and (a[~ma].astype(object).to_numpy() == b[~mb].astype(object).to_numpy()).all()


def fresh_best(read, fn):
    """Best time of fn(column) over columns read anew before each run."""
    times = []
    for _ in range(REPEAT):
        col = read()
        t = time.perf_counter()
        r = fn(col)
        times.append(time.perf_counter() - t)
        del r, col
    return min(times)


def fresh_rows():
    rows = []
    e = "pandas"
    fresh_cases = [
        ("UPPER", lambda c: W.mvl_upper_fast(e, N, c), lambda c: c.str.upper()),
        ("LEFT(5)", lambda c: W.mvl_left_fast(e, N, c, 5), lambda c: c.str[:5]),
        ("CONTAINS(\"ta\")", lambda c: W.mvl_contains_fast(e, N, c, "ta"), lambda c: c.str.contains("ta", regex=False)),
    ]
    for distinct in (False, True):
        data = "all distinct" if distinct else "8000 distinct"
        buf = io.StringIO()
        pd.DataFrame({"t": make_values(distinct)}).to_csv(buf, index=False)
        text = buf.getvalue()
        for kind in ("object", "string"):
            def read(kind=kind):
                return pd.read_csv(io.StringIO(text), dtype=kind, keep_default_na=False, na_values=[""])["t"]
            for name, ours, theirs in fresh_cases:
                col = read()
                assert same(ours(col), theirs(col)), (kind, name)
                del col
                o, t = fresh_best(read, ours), fresh_best(read, theirs)
                rows.append((name, data, kind, o * 1e3, t * 1e3, o / t))
    return rows


def peak_of(fn):
    tracemalloc.start()
    tracemalloc.reset_peak()
    before = tracemalloc.get_traced_memory()[0]
    r = fn()
    peak = tracemalloc.get_traced_memory()[1] - before
    tracemalloc.stop()
    del r
    return peak


def memory_rows():
    values = make_values(True)
    cols = {"object": pd.Series(values, dtype=object), "string[pyarrow]": pd.Series(values, dtype="string[pyarrow]")}
    e = "pandas"
    calls = [
        ("UPPER", lambda c: W.mvl_upper_fast(e, N, c)),
        ("LEFT(5)", lambda c: W.mvl_left_fast(e, N, c, 5)),
        ("LEN", lambda c: W.mvl_len_fast(e, N, c)),
        ("CONTAINS(\"ta\")", lambda c: W.mvl_contains_fast(e, N, c, "ta")),
        ("TITLE (host path for non-ASCII rows)", lambda c: W.mvl_title_fast(e, N, c)),
    ]
    rows = []
    for name, fn in calls:
        for kind, col in cols.items():
            rows.append((name, kind, peak_of(lambda: fn(col)) / 2**20))
    return rows


def option(name, default):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default


def main():
    global N, REPEAT
    N = int(option("--rows", N))
    REPEAT = int(option("--repeat", REPEAT))
    only = [o for o in option("--only", "").split(",") if o]
    rows = []
    data_sets = [("8000 distinct", False, WORDS, False), ("all distinct", True, WORDS, False),
                 ("all distinct, ASCII only", True, ASCII_WORDS, True)]
    for data, distinct, vocabulary, arrow_only in data_sets:
        cols = make_columns(make_values(distinct, vocabulary))
        # The values to give: pandas on an object column (the host's own str
        # operations). pandas on Arrow storage uses Arrow's kernels, which map
        # case by other rules (ß stays ß in UPPER); such rows are marked.
        # On pandas 3's StringDtype on Arrow the twins give what pandas gives
        # (its case mappings), but a missing text's truth in `str` is NaN in
        # objects, as on objects: pandas' own test is given that conversion.
        reversed_texts = cols["object"].str[::-1]
        expected = [theirs() if not only or any(o in name for o in only) else None
                    for name, _, theirs in cases(cols["object"], reversed_texts)]
        for kind, col in cols.items():
            if arrow_only and kind in ("object", "string"):
                continue
            other = reversed_texts.astype(col.dtype)
            pandas_rules = (PANDAS3 and isinstance(col.dtype, pd.StringDtype)
                            and col.dtype.storage == "pyarrow")
            refs = references(col, other)
            for (name, ours, theirs), ref in zip(cases(col, other), expected):
                if only and not any(o in name for o in only):
                    continue
                theirs = (lambda own=theirs, col=col: nan_truths(col, own())) if pandas_rules else theirs
                want = theirs() if pandas_rules else ref
                got = ours()
                assert same(got, want), (kind, name)
                note = "" if same(theirs(), ref) else " (pandas differs from the host)"
                # A reference counts where it gives the twin's values in the twin's type.
                labels, fns = [], []
                for label, raw in refs.get(name, []):
                    def fn(raw=raw):
                        return as_column(raw(), got.dtype, col.index)
                    r = fn()
                    if r.dtype == got.dtype and same(got, r):
                        labels.append(label)
                        fns.append(fn)
                    del r
                o, t, *rest = timed([ours, theirs] + fns)
                others = dict(zip(labels, rest))
                fastest = min([("pandas", t)] + list(others.items()), key=lambda kv: kv[1])
                rows.append((name + note, data, kind, o * 1e3, t * 1e3, o / t,
                             others.get("pyarrow"), others.get("polars"), fastest[0], o / fastest[1]))
                del got
    print("## Column-wise text functions (`mvl_<name>_fast` vs pandas `.str`)")
    print()
    print("%d rows, 5%% missing; mixed texts have a quarter of their rows beyond ASCII (Straße, ünïcode), "
          "the ASCII-only set (Arrow storages only) none; best of %d alternating rounds; "
          "ratio = ours / pandas (below 1 is faster). Literal CONTAINS is compared with "
          "`str.contains(..., regex=False)`. pandas on Arrow storage runs Arrow's own kernels: "
          "regular expressions there are RE2, not the host's `re` that the twins must use. "
          "On Arrow-backed columns pyarrow %s's kernel and %s on the column's own Arrow array, converted "
          "back to the twin's column type, count among the references where they give its values; "
          "best = ours / the fastest of those and pandas."
          % (N, REPEAT, pa.__version__, "polars %s" % pl.__version__ if pl is not None
             else "polars (not installed: skipped)"))
    print()
    print("| function | texts | dtype | ours (ms) | pandas (ms) | ratio | pyarrow (ms) | polars (ms) | fastest "
          "| best |")
    print("|---|---|---|---:|---:|---:|---:|---:|---|---:|")

    def ms(v):
        return "-" if v is None else "%.1f" % (v * 1e3)
    for name, data, kind, o, t, r, ta, tl, fastest, rb in rows:
        print("| %s | %s | %s | %.1f | %.1f | %.2f | %s | %s | %s | %.2f |"
              % (name, data, kind, o, t, r, ms(ta), ms(tl), fastest, rb))
    if "--no-extra" in sys.argv:
        return
    print()
    print("### Freshly read columns")
    print()
    print("Each run gets a column just read by `pd.read_csv` (repeated texts are then shared objects whose "
          "hashes are not yet computed); best of %d runs." % REPEAT)
    print()
    print("| function | texts | dtype | ours (ms) | pandas (ms) | ratio |")
    print("|---|---|---|---:|---:|---:|")
    for name, data, kind, o, t, r in fresh_rows():
        print("| %s | %s | %s | %.1f | %.1f | %.2f |" % (name, data, kind, o, t, r))
    print()
    print("### Host memory of one call (all distinct texts)")
    print()
    small = sys.getsizeof("sample text 1")
    print("Peak of the host allocations during the call (tracemalloc: host objects and NumPy arrays; "
          "Arrow buffers are not host objects). One small str per row would take %d x %d B = %.0f MiB."
          % (N, small, N * small / 2**20))
    print()
    print("| function | dtype | peak (MiB) |")
    print("|---|---|---:|")
    for name, kind, mib in memory_rows():
        print("| %s | %s | %.1f |" % (name, kind, mib))


if __name__ == "__main__":
    main()
