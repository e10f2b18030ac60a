"""The FILTER step on Dask over texts holding a blank, against Dask's own filter
that keeps the same rows.

Dask holds its texts as Arrow's, whose missing text makes a comparison
missing; the step keeps the rows pandas keeps of a file's texts (a blank is
NaN there: `!=` true, the other comparisons false), so the fastest plain idiom
a careful user writes for the same rows is Dask's comparison with the missing
truths filled: `ddf[(ddf.c != 'x5').fillna(True)]`. A frame of a text column
(1,000 distinct texts, a blank every 20th row, or none) and a number column, 10^6
rows in 2 partitions, the synchronous scheduler; `run_step(...).compute()`
against the idiom's `compute()`. Both sides' rows are checked equal first, then
ours and theirs run in turns (each round in the other order than the one
before); the minimum of each side is kept. Prints a markdown section.
"""
import os
import sys
import time

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

N = int(os.environ.get("MVL_BENCH_ROWS", 1_000_000))
PARTS = 2
ROUNDS = int(os.environ.get("MVL_BENCH_ROUNDS", 5))


def frame(blank_every):
    texts = np.array(["x%d" % (i % 1000) for i in range(N)], dtype=object)
    other = np.array(["x%d" % (i % 997) for i in range(N)], dtype=object)
    if blank_every:
        texts[::blank_every] = np.nan
        other[3::blank_every] = np.nan
    df = pd.DataFrame({"c": texts, "d": other, "i": np.arange(N)})
    return dd.from_pandas(df, npartitions=PARTS)


# (filter, the frame's blanks, Dask's own filter of the same rows)
CASES = [
    ("col[c] != 'x5'", 20, lambda d: d[(d["c"] != "x5").fillna(True)]),
    ("col[c] == 'x5'", 20, lambda d: d[(d["c"] == "x5").fillna(False)]),
    ("col[c] < 'x5'", 20, lambda d: d[(d["c"] < "x5").fillna(False)]),
    ("not col[c] == 'x5'", 20, lambda d: d[~(d["c"] == "x5").fillna(False)]),
    ("col[c] != col[d]", 20, lambda d: d[(d["c"] != d["d"]).fillna(True)]),
    ("col[c] != 'x5' and col[i] > 10", 20, lambda d: d[(d["c"] != "x5").fillna(True) & (d["i"] > 10)]),
    ("col[c] != 'x5'", 0, lambda d: d[d["c"] != "x5"]),
]


def main():
    wc = WrangleC()
    rows = []
    frames = {}
    with dask.config.set(scheduler="synchronous"):
        for text, blanks, idiom in CASES:
            ddf = frames.setdefault(blanks, frame(blanks))
            step = Step(StepType.RUN_FILTER, step_params={StepParam.FILTER_EXPRESSION: text})
            ours = lambda: wc.run_step(ddf, step).compute()  # noqa: E731
            theirs = lambda: idiom(ddf).compute()  # noqa: E731
            a, b = ours(), theirs()
            assert a.index.equals(b.index) and a.equals(b), text
            best = {"ours": float("inf"), "theirs": float("inf")}
            for r in range(ROUNDS):
                order = [("ours", ours), ("theirs", theirs)]
                for name, fn in order if r % 2 == 0 else order[::-1]:
                    t0 = time.perf_counter()
                    out = fn()
                    best[name] = min(best[name], time.perf_counter() - t0)
                    del out
            rows.append((text, "5%" if blanks else "none", best["ours"], best["theirs"]))
    load = os.getloadavg()[0]
    print(f"### FILTER on Dask over texts with a blank ({N:,} rows, {PARTS} partitions, pandas "
          f"{pd.__version__}, Dask {dask.__version__}, load {load:.1f})\n")
    print("| filter | blanks | ours | Dask's own | ratio |")
    print("|---|---|---:|---:|---:|")
    for text, blanks, ours_t, theirs_t in rows:
        print(f"| `{text}` | {blanks} | {ours_t * 1e3:.0f} ms | {theirs_t * 1e3:.0f} ms | {ours_t / theirs_t:.2f} |")


if __name__ == "__main__":
    main()
