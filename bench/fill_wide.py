"""HANDLE_MISSING with a custom value over wide frames against pandas' own fill.

Frames of 10 to 10,000 float columns and 10^3 to 10^5 rows, a tenth of the
cells missing; the step over every column against `df.fillna(0)`, and the
step over a list of every column against `df[cols] = df[cols].fillna(0)`.
Ours and theirs alternate in one process; the best of a few runs is kept,
results are checked equal. Mixed frames of the same sizes (ints, floats,
nullable integers, bools, objects, texts, dates, one kind a column in turn;
pandas 3 reads the texts as `str`; a categorical refuses the fill 0) are
timed and checked the same way: their text and date columns become objects
holding the 0, on either side. "numbers as objects" is the mixed frame with
every eighth column objects holding numbers and a blank, as a frame built by
hand from lists holds them: pandas 2's fill infers their type again (floats)
with a notice of its own, so the step fills those columns itself; pandas 3
keeps them objects. Each timed call starts after a full garbage
collection, outside its time: a mixed fill makes some 300,000 objects the
collector tracks (the dates become Timestamps), so a call pays one or two
full collections of the process (50 to 85 ms each at 10^4 x 100, a fifth of
the call) as the previous calls left the collector's counts, and the best of
a few rounds then told which side was lucky rather than which is faster.
Prints a markdown section.
"""
import gc
import os
import sys
import time
import warnings

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

CELLS = int(os.environ.get("FILL_WIDE_CELLS", 10_000_000))  # the largest float frame measured
# Mixed frames are filled column by column by pandas itself (each of their
# extension columns is a block): the largest measured is smaller.
MIXED_CELLS = int(os.environ.get("FILL_WIDE_MIXED_CELLS", 1_000_000))
# Frames of fewer cells are skipped: the largest sizes can be run on their own.
FROM_CELLS = int(os.environ.get("FILL_WIDE_FROM_CELLS", 0))
# The frame kinds measured (all by default): floats, mixed, numbers as objects.
KINDS = os.environ.get("FILL_WIDE_KINDS", "floats,mixed,numbers as objects").split(",")


def floats(rows, cols):
    rng = np.random.default_rng(3)
    values = rng.random((rows, cols))
    values[rng.random((rows, cols)) < 0.1] = np.nan
    return pd.DataFrame(values, columns=[f"c{i}" for i in range(cols)])


def mixed(rows, cols, numbers_every=0):
    rng = np.random.default_rng(5)
    kinds = [
        lambda: rng.integers(0, 9, rows),
        lambda: np.where(rng.random(rows) < 0.1, np.nan, rng.random(rows)),
        lambda: pd.array(np.where(rng.random(rows) < 0.1, None, rng.integers(0, 9, rows)), dtype="Int64"),
        lambda: rng.random(rows) < 0.5,
        lambda: np.where(rng.random(rows) < 0.1, None, "a").astype(object),
        lambda: pd.Series(np.where(rng.random(rows) < 0.1, None, "b"), dtype="string"),
        lambda: pd.Series(pd.to_datetime(np.where(rng.random(rows) < 0.1, None, "2024-01-02"))),
    ]
    data = {f"c{i}": kinds[i % len(kinds)]() for i in range(cols)}
    for i in range(0, cols, numbers_every) if numbers_every else ():
        data[f"c{i}"] = np.where(rng.random(rows) < 0.1, None, rng.random(rows)).astype(object)
    return pd.DataFrame({k: (v.to_numpy() if isinstance(v, pd.Series) else v) for k, v in data.items()})


def timed(fn, repeat):
    best, out = float("inf"), None
    for _ in range(repeat):
        gc.collect()
        t0 = time.perf_counter()
        out = fn()
        best = min(best, time.perf_counter() - t0)
    return best, out


def main():
    wc = WrangleC()
    every = Step(StepType.HANDLE_MISSING, {StepParam.HANDLE_MISSING_TECHNIQUE: "custom",
                                           StepParam.HANDLE_MISSING_CUSTOM_VALUE: "0"})
    print("## HANDLE_MISSING (custom 0) over wide frames (bench/fill_wide.py)")
    print()
    print(f"pandas {pd.__version__}, best of runs, ours and pandas alternating.")
    print()
    print("| frame | rows | columns | step, every column (ms) | `df.fillna(0)` (ms) | ratio |"
          " step, listed (ms) | `df[cols] = df[cols].fillna(0)` (ms) | ratio | load |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    makers = (("floats", floats), ("mixed", mixed), ("numbers as objects", lambda r, c: mixed(r, c, 8)))
    for name, make in (m for m in makers if m[0] in KINDS):
        for rows in (1_000, 10_000, 100_000):
            for cols in (10, 100, 1_000, 10_000):
                if not FROM_CELLS <= rows * cols <= (CELLS if name == "floats" else MIXED_CELLS):
                    continue
                df = make(rows, cols)
                names = list(df.columns)
                listed = Step(StepType.HANDLE_MISSING, {StepParam.HANDLE_MISSING_TECHNIQUE: "custom",
                                                        StepParam.HANDLE_MISSING_CUSTOM_VALUE: "0",
                                                        StepParam.COLUMN_LIST: names})
                # Small frames' times vary most from run to run: more rounds.
                repeat = 3 if rows * cols >= 10**7 else 5 if rows * cols >= 10**6 else 15

                def theirs_listed():
                    d = df.copy()
                    gc.collect()
                    t0 = time.perf_counter()
                    d[names] = d[names].fillna(0)
                    return time.perf_counter() - t0, d

                def ours_listed():
                    d = df.copy()
                    gc.collect()
                    t0 = time.perf_counter()
                    d = wc.run_step(d, listed)
                    return time.perf_counter() - t0, d

                o1 = t1 = o2 = t2 = float("inf")
                for r in range(repeat):
                    # Which side goes first changes every round; each pair is
                    # checked equal in the first round and dropped, so the
                    # largest frames fit in memory.
                    for side in ((0, 1) if r % 2 == 0 else (1, 0)):
                        if side == 0:
                            o, ours = timed(lambda: wc.run_step(df, every), 1)
                            o1 = min(o1, o)
                        else:
                            with warnings.catch_warnings():  # pandas 3's notice on a text column filled with 0
                                warnings.simplefilter("ignore")
                                t, theirs = timed(lambda: df.fillna(0), 1)
                            t1 = min(t1, t)
                    if r == 0:
                        pd.testing.assert_frame_equal(ours, theirs)
                    del ours, theirs
                    for side in ((0, 1) if r % 2 == 0 else (1, 0)):
                        if side == 0:
                            o, ours_l = ours_listed()
                            o2 = min(o2, o)
                        else:
                            with warnings.catch_warnings():
                                warnings.simplefilter("ignore")
                                t, theirs_l = theirs_listed()
                            t2 = min(t2, t)
                    if r == 0:
                        pd.testing.assert_frame_equal(ours_l, theirs_l)
                    del ours_l, theirs_l
                load = os.getloadavg()[0]
                print(f"| {name} | {rows:,} | {cols:,} | {o1 * 1e3:.1f} | {t1 * 1e3:.1f} | {o1 / t1:.2f} |"
                      f" {o2 * 1e3:.1f} | {t2 * 1e3:.1f} | {o2 / t2:.2f} | {load:.1f} |", flush=True)

if __name__ == "__main__":
    main()
