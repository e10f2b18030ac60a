"""Column-wise date functions and the row-wise STDEV against pandas.

Ours: `WrangleC2.mvl_year_fast` and the other field twins, `mvl_day_name_fast`
and `mvl_edate_m_fast` (calendar months, day clamped to the month's end) on a
datetime64 Series of 10^6 date-times; theirs: the pandas call a user would
write (`s.dt.year`, `s.dt.day_name()`, `s + pd.DateOffset(months=1)`). Row-wise STDEV: ours is
`mvl_stdev` called once per row over three columns of 10^5 rows, as a
row-by-row formula evaluates it; theirs is `df[cols].std(axis=1)`, and the
per-row `statistics.stdev` a user would write by hand is shown beside it.

Prints a markdown section; ratios are ours / theirs (below 1: ours faster).
"""
import os
import statistics
import sys
import timeit

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.wrangle2 import WrangleC2 as W  # noqa: E402

N_DATES = 10**6
N_ROWS = 10**5


def best(fn, repeat=5):
    t = timeit.Timer(fn)
    number, _ = t.autorange()
    return min(t.repeat(repeat=repeat, number=number)) / number


def best_alternating(ours, theirs, rounds=5):
    """Best of several rounds, ours and theirs taking turns, so that a busy
    machine slows both sides alike."""
    a, b = [], []
    for _ in range(rounds):
        a.append(best(ours, 1))
        b.append(best(theirs, 1))
    return min(a), min(b)


def main():
    rng = np.random.default_rng(7)
    stamps = rng.integers(pd.Timestamp("1990-01-01").value, pd.Timestamp("2030-12-31").value, N_DATES)
    s = pd.Series(pd.to_datetime(stamps))
    s_nat = s.where(rng.random(N_DATES) >= 0.1)

    cases = [
        ("YEAR", lambda: W.mvl_year_fast("PANDAS", N_DATES, s), lambda: s.dt.year),
        ("MONTH", lambda: W.mvl_month_fast("PANDAS", N_DATES, s), lambda: s.dt.month),
        ("HOUR", lambda: W.mvl_hour_fast("PANDAS", N_DATES, s), lambda: s.dt.hour),
        ("DAY_OF_WEEK", lambda: W.mvl_day_of_week_fast("PANDAS", N_DATES, s), lambda: s.dt.dayofweek),
        ("YEAR, 1 in 10 missing", lambda: W.mvl_year_fast("PANDAS", N_DATES, s_nat), lambda: s_nat.dt.year),
        ("DAY_NAME", lambda: W.mvl_day_name_fast("PANDAS", N_DATES, s), lambda: s.dt.day_name()),
        ("EDATE_M (1 month)", lambda: W.mvl_edate_m_fast("PANDAS", N_DATES, s, 1),
         lambda: s + pd.DateOffset(months=1)),
    ]
    rows = []
    for name, ours, theirs in cases:
        assert ours().equals(theirs()), name
        a, b = best_alternating(ours, theirs)
        rows.append((name, f"10^{len(str(N_DATES)) - 1} date-times", a, b))

    df = pd.DataFrame({c: rng.normal(size=N_ROWS) for c in "abc"})
    cols = ["a", "b", "c"]

    def ours_stdev():
        return [W.mvl_stdev(x, y, z) for x, y, z in zip(df["a"], df["b"], df["c"])]

    def by_hand():
        return [statistics.stdev([x, y, z]) for x, y, z in zip(df["a"], df["b"], df["c"])]

    def theirs_stdev():
        return df[cols].std(axis=1)

    assert np.allclose(ours_stdev(), theirs_stdev().to_numpy())
    a, b, h = best(ours_stdev, 3), best(theirs_stdev, 3), best(by_hand, 3)
    rows.append(("STDEV of 3 columns, row-wise", f"10^{len(str(N_ROWS)) - 1} rows", a, b))

    print("## Formula date functions and row-wise STDEV")
    print()
    print("| function | size | ours (ms) | pandas (ms) | ratio ours/pandas |")
    print("|---|---|---|---|---|")
    for name, size, a_, b_ in rows:
        print(f"| {name} | {size} | {a_ * 1e3:.1f} | {b_ * 1e3:.1f} | {a_ / b_:.2f} |")
    print()
    print(f"Row-wise STDEV against a hand-written per-row `statistics.stdev` loop: {a * 1e3:.1f} ms / "
          f"{h * 1e3:.1f} ms = {a / h:.2f}. Row-wise evaluation calls `mvl_stdev` once per row; a formula is "
          "evaluated row by row only when one of its functions has no column-wise form.")


if __name__ == "__main__":
    main()
