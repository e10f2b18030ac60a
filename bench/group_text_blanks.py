"""GROUP_BY's min and max of texts with blank cells against pandas' own.

Object columns of texts, one cell in 50 blank (NaN, as read_csv gives a
blank), grouped by a text key of 10 to 10^4 values, 10^4 to 10^6 rows. pandas
2 fails on the min of such a column (it compares the blank with the texts);
the step skips the blanks, so the reference is the fastest of what a user
writes there: `df.dropna(subset=["s"]).groupby("g").agg({"s": ["min",
"max"]})` (on pandas 3 the same frame's texts are `str`, which pandas' own
groupby takes as it is: `df.groupby("g").agg(...)`), the same after
`.astype({"s": "string[pyarrow]"})`, and the first and last of each group of
the present cells sorted (pandas 2's min of objects calls Python a group at a
time). Ours and each idiom alternate in one process, best of 5 each, results
checked equal. Prints a markdown section; ratio = ours / the fastest idiom.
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

        def agg():
            kept = df if PANDAS3 else df.dropna(subset=["s"])
            return kept.groupby("g").agg({"s": ["min", "max"]})

        def arrow():
            kept = df if PANDAS3 else df.dropna(subset=["s"])
            return kept.astype({"s": "string[pyarrow]"}).groupby("g").agg({"s": ["min", "max"]})

        def ends():
            return df.dropna(subset=["s"]).sort_values("s").groupby("g").agg({"s": ["first", "last"]})

        def ours():
            return w.run_step(df, st)

        idioms = {"agg": agg, "Arrow agg": arrow, "sorted ends": ends}
        got = ours()
        for fn in idioms.values():
            want = fn()
            want.columns = ["s_min", "s_max"]
            pd.testing.assert_frame_equal(got, want.reset_index(), check_dtype=False)
        o, t = [], {name: [] for name in idioms}
        for _ in range(5):
            o.append(timed(ours))
            for name, fn in idioms.items():
                t[name].append(timed(fn))
        best = min(idioms, key=lambda name: min(t[name]))
        rows_out.append((rows, groups, min(o), best, min(t[best])))
        print("  %d rows, %d groups: %.1f ms; %s" % (rows, groups, min(o) * 1e3, ", ".join(
            "%s %.1f" % (name, min(ts) * 1e3) for name, ts in t.items())), file=sys.stderr)
    print("## GROUP_BY min and max of texts with blank cells (bench/group_text_blanks.py), pandas %s" % pd.__version__)
    print()
    print("| rows | groups | ours (ms) | fastest idiom | idiom (ms) | ratio |")
    print("|---:|---:|---:|---|---:|---:|")
    for rows, groups, o, best, t in rows_out:
        print("| %s | %s | %.1f | %s | %.1f | %.2f |" % (f"{rows:,}", f"{groups:,}", o * 1e3, best, t * 1e3, o / t))


if __name__ == "__main__":
    main()
