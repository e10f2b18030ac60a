"""IF and IFNA column-wise (`mvl_if_fast`, `mvl_ifna_fast`) against the
NumPy a careful user writes instead, at 10^6 and 10^7 rows.

Each case makes the whole column from the frame's columns, condition
included (`IF(col[x] > 0, col[x], 0)` against `np.where(x > 0, x, 0)`), for
numbers, truths, texts (an object column of 8000 distinct texts, and on
pandas 3 its default `str` column) and dates. Both sides' values are checked
equal first; then rounds alternate ours and theirs, and the minimum of each
is kept. The peak is the host memory one call allocates (tracemalloc, which
sees NumPy's buffers). The formula step itself (`WrangleC.run_step`) is timed
beside `df.assign(out=np.where(...))`; its fixed cost is the step's, not
IF's. Prints a markdown section; ratio = ours / theirs (below 1 is faster).

Usage: formula_if.py [--rows 1000000,10000000] [--rounds 7]
"""
import argparse
import os
import sys
import tracemalloc

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402
from moravelcore.wrangle2 import WrangleC2 as W  # noqa: E402

PANDAS3 = int(pd.__version__.split(".")[0]) >= 3


def frame(n):
    rng = np.random.default_rng(5)
    x = rng.normal(size=n)
    words = np.array(["text %d" % i for i in range(8000)], dtype=object)
    days = np.datetime64("2020-01-01", "ns") + rng.integers(0, 3650, n).astype("timedelta64[D]")
    df = pd.DataFrame({
        "x": x,
        "y": rng.normal(size=n),
        "p": x > 0.5,
        "q": rng.random(n) < 0.5,
        "s": pd.Series(words[rng.integers(0, 8000, n)], dtype=object),
        "t": pd.Series(words[rng.integers(0, 8000, n)], dtype=object),
        "d": days,
        "e": days + np.timedelta64(1, "D"),
        "m": np.where(rng.random(n) < 0.1, np.nan, x),
    })
    if PANDAS3:
        df["s3"] = df["s"].astype("str")
        df["t3"] = df["t"].astype("str")
    return df


def cases(df, n):
    e = "pandas"
    x, y, p, q, s, t, d, dd, m = (df[c] for c in "xypqstdem")
    out = [
        ("numbers", "IF(col[x] > 0, col[x], 0)",
         lambda: W.mvl_if_fast(e, n, x > 0, x, 0), lambda: np.where(x > 0, x, 0)),
        ("numbers", "IF(col[x] > 0, col[x], col[y])",
         lambda: W.mvl_if_fast(e, n, x > 0, x, y), lambda: np.where(x > 0, x, y)),
        ("whole numbers", "IF(col[x] >= 1, 1, 0)",
         lambda: W.mvl_if_fast(e, n, x >= 1, 1, 0), lambda: np.where(x >= 1, 1, 0)),
        ("truths", "IF(col[x] > 0, col[p], col[q])",
         lambda: W.mvl_if_fast(e, n, x > 0, p, q), lambda: np.where(x > 0, p, q)),
        ("texts (object)", "IF(col[x] > 0, col[s], col[t])",
         lambda: W.mvl_if_fast(e, n, x > 0, s, t), lambda: np.where(x > 0, s, t)),
        ("texts (object)", 'IF(col[x] > 0, col[s], "none")',
         lambda: W.mvl_if_fast(e, n, x > 0, s, "none"), lambda: np.where(x > 0, s, np.array("none", dtype=object))),
        ("dates", "IF(col[x] > 0, col[d], col[e])",
         lambda: W.mvl_if_fast(e, n, x > 0, d, dd), lambda: np.where(x > 0, d, dd)),
        ("numbers", "IFNA(col[m], 0)",
         lambda: W.mvl_ifna_fast(e, n, m, 0), lambda: np.where(np.isnan(m), 0, m)),
    ]
    if PANDAS3:
        s3, t3 = df["s3"], df["t3"]
        out.insert(6, ("texts (`str`)", "IF(col[x] > 0, col[s3], col[t3])",
                       lambda: W.mvl_if_fast(e, n, x > 0, s3, t3), lambda: np.where(x > 0, s3, t3)))
    return out


def same(a, b):
    a, b = np.asarray(a), np.asarray(b)
    if a.dtype != b.dtype and not (a.dtype == object and b.dtype == object):
        return False
    return a.shape == b.shape and bool((a == b).all())


def peak_of(fn):
    tracemalloc.start()
    tracemalloc.reset_peak()
    before = tracemalloc.get_traced_memory()[0]
    r = fn()
    peak = tracemalloc.get_traced_memory()[1] - before
    tracemalloc.stop()
    del r
    return peak


def alternating(ours, theirs, rounds):
    o, t = [], []
    for _ in range(rounds):
        o.append(timing.best(ours, 1))
        t.append(timing.best(theirs, 1))
    return min(o), min(t)


def step(formula):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula})


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", default="1000000,10000000")
    ap.add_argument("--rounds", type=int, default=7)
    args = ap.parse_args()
    rows = []
    steps = []
    w = WrangleC()
    for n in (int(v) for v in args.rows.split(",")):
        df = frame(n)
        for kind, formula, ours, theirs in cases(df, n):
            assert same(ours(), theirs()), formula
            o, t = alternating(ours, theirs, args.rounds)
            po, pt = peak_of(ours), peak_of(theirs)
            rows.append((n, kind, formula, o * 1e3, t * 1e3, o / t, po / 2**20, pt / 2**20, po / pt))
        base = df[["x", "y"]].copy()
        formula = "IF(col[x] > 0, col[x], 0)"
        assert same(w.run_step(base, step(formula))["out"], np.where(base.x > 0, base.x, 0))
        o, t = alternating(lambda: w.run_step(base, step(formula)),
                           lambda: base.assign(out=np.where(base.x > 0, base.x, 0)), args.rounds)
        steps.append((n, formula, o * 1e3, t * 1e3, o / t))
        del df, base
    print("## IF and IFNA column-wise (`mvl_if_fast`, `mvl_ifna_fast`) vs `np.where`")
    print()
    print("pandas %s, NumPy %s; condition included on both sides; minimum of %d alternating rounds; "
          "peak = host memory one call allocates (tracemalloc). ratio = ours / NumPy (below 1 is faster)."
          % (pd.__version__, np.__version__, args.rounds))
    print()
    print("| rows | values | formula | ours (ms) | np.where (ms) | ratio | ours peak (MiB) | np.where peak (MiB) "
          "| peak ratio |")
    print("|---:|---|---|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        print("| %d | %s | `%s` | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f |" % r)
    print()
    print("The whole step (`WrangleC.run_step`, RUN_FORMULA) against `df.assign(out=np.where(...))`:")
    print()
    print("| rows | formula | step (ms) | assign (ms) | ratio |")
    print("|---:|---|---:|---:|---:|")
    for r in steps:
        print("| %d | `%s` | %.1f | %.1f | %.2f |" % r)


if __name__ == "__main__":
    main()
