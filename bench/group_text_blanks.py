"""GROUP_BY's min and max of texts with blank cells against pandas' own.

Object columns of texts, one cell in 50 blank (NaN, as read_csv gives a
blank), grouped by a text key of 10 to 10^4 values, 10^4 to 10^6 rows. pandas
2 fails on the min of such a column (it compares the blank with the texts);
the step skips the blanks, so the reference is what a user writes there:
`df.dropna(subset=["s"]).groupby("g").agg({"s": ["min", "max"]})` (on pandas 3
the same frame's texts are `str`, which pandas' own groupby takes as it is:
the reference there is `df.groupby("g").agg(...)`). Ours and pandas alternate
in one process, best of 5 each, results checked equal. Prints a markdown
section; ratio = ours / pandas.
"""
import os
import sys
import time

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

SIZES = [(10**4, 10), (10**5, 100), (10**5, 10**4), (10**6, 1000)]
PANDAS3 = int(pd.__version__.split(".")[0]) >= 3


def frame(rows, groups):
    rng = np.random.default_rng(1)
    texts = np.array([f"t{i}" for i in rng.integers(0, 500, rows)], dtype=object)
    texts[::50] = np.nan
    keys = np.array([f"g{i}" for i in rng.integers(0, groups, rows)], dtype=object)
    # As read_csv reads them: objects on pandas 2, `str` on pandas 3.
    df = pd.DataFrame({"g": keys, "s": texts})
    return df.astype("str") if PANDAS3 else df


def timed(fn):
    t = time.perf_counter()
    fn()
    return time.perf_counter() - t


def main():
    w = WrangleC()
    st = Step(StepType.GROUP_BY, {StepParam.COLUMN_LIST: ["g"], StepParam.GROUP_BY_AGG_DICT: {"s": ["min", "max"]}})
    rows_out = []
    for rows, groups in SIZES:
        df = frame(rows, groups)

        def theirs():
            kept = df if PANDAS3 else df.dropna(subset=["s"])
            return kept.groupby("g").agg({"s": ["min", "max"]})

        def ours():
            return w.run_step(df, st)

        want = theirs()
        want.columns = ["s_min", "s_max"]
        pd.testing.assert_frame_equal(ours(), want.reset_index(), check_dtype=False)
        o, t = [], []
        for _ in range(5):
            o.append(timed(ours))
            t.append(timed(theirs))
        rows_out.append((rows, groups, min(o), min(t)))
        print("  %d rows, %d groups: %.1f / %.1f ms" % (rows, groups, min(o) * 1e3, min(t) * 1e3), file=sys.stderr)
    print("## GROUP_BY min and max of texts with blank cells (bench/group_text_blanks.py), pandas %s" % pd.__version__)
    print()
    print("| rows | groups | ours (ms) | pandas (ms) | ratio |")
    print("|---:|---:|---:|---:|---:|")
    for rows, groups, o, t in rows_out:
        print("| %s | %s | %.1f | %.1f | %.2f |" % (f"{rows:,}", f"{groups:,}", o * 1e3, t * 1e3, o / t))


if __name__ == "__main__":
    main()
