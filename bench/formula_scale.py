"""Formula steps where users outgrow one machine, and the fixed cost of the
numeric twins, against the fastest plain idiom, side by side in one run.

- A Dask formula step (ROUND) on a frame read from CSV (8 partitions, 10^6
  rows), graph building and compute, against the hand-written Dask expression.
- A Dask row-wise formula (RIGHT has no column-wise twin) against
  `map_partitions` with a list comprehension of the same calls.
- Dask UPPER(LEFT(name, 3)) against Dask's own string methods on the one column.
- A 6-step worksheet (4 column-wise, 2 row-wise formulas) on Dask (8
  partitions, the threaded scheduler, every core) against the same steps on
  pandas, both from the same CSV.
- ROUND / POWER / INT / ABS twins on a 10^6-row column against numpy on the
  column's array, and the fixed cost of a column-wise step on 100 rows.
- Row-wise REPLACE(s, 2, 2, t) as a step against a list comprehension over the
  columns' lists, assigned.

Every case checks that both sides give the same values (and, on Dask, that
the columns the steps add are declared in the type every computed partition
holds), then times ours and theirs in turns. The Dask cases time PAIRS
interleaved pairs, each pair in the other order than the one before, and give
the median of the pairs' ratios (the machine may be shared: a pair sees the
same load on both sides); the others the best of REPEAT. Prints a markdown
section; ratio = ours / theirs (below 1 is faster).
"""
import os
import statistics
import sys
import tempfile
import time

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import timing  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402
from moravelcore.wrangle2 import WrangleC2 as W  # noqa: E402

N = 1_000_000
PARTS = 8
REPEAT = 7
PAIRS = 9
NAMES = np.array(["alice", "Bob", "carol", "Dave", "eve", "Straße", "ünïcode", "x"], dtype=object)


def best_alternating(ours, theirs, repeat=REPEAT):
    o, t = [], []
    for _ in range(repeat):
        o.append(timing.best(ours, 1))
        t.append(timing.best(theirs, 1))
    return min(o), min(t)


def paired(ours, theirs, pairs=PAIRS):
    """Medians of ours' and theirs' times over interleaved pairs, and the
    median of the pairs' ratios."""
    o, t, ratios = [], [], []
    for i in range(pairs):
        times = {}
        for side, fn in ((("ours", ours), ("theirs", theirs)) if i % 2 == 0 else (("theirs", theirs), ("ours", ours))):
            start = time.perf_counter()
            r = fn()
            times[side] = time.perf_counter() - start
            del r
        o.append(times["ours"])
        t.append(times["theirs"])
        ratios.append(times["ours"] / times["theirs"])
    return statistics.median(o), statistics.median(t), statistics.median(ratios)


def declared_as_computed(d, columns):
    """The columns' declared types are those of every computed partition."""
    declared = [str(d[c].dtype) for c in columns]
    for i, part in enumerate(dask.compute(*[d.partitions[i][columns] for i in range(d.npartitions)])):
        got = [str(t) for t in part.dtypes]
        assert got == declared, (i, got, declared)


def step(formula, new="out"):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: new, StepParam.FORMULA_EXPRESSION: formula})


def frame(n):
    rng = np.random.default_rng(11)
    return pd.DataFrame(
        {
            "name": NAMES[rng.integers(0, len(NAMES), n)] + pd.Series(np.arange(n) % 1000).astype(str).to_numpy(),
            "a": rng.normal(100, 30, n),
            "s": NAMES[rng.integers(0, len(NAMES), n)],
            "t": NAMES[rng.integers(0, len(NAMES), n)],
            "k": rng.integers(-1000, 1000, n),
        }
    )


def equal(x, y):
    x, y = pd.Series(x).reset_index(drop=True), pd.Series(y).reset_index(drop=True)
    return x.astype(object).tolist() == y.astype(object).tolist()


WORKSHEET = [
    ("r", "ROUND(col[a] * 1.2, 2)", lambda d: (d["a"] * 1.2).round(2)),
    ("u", "UPPER(LEFT(col[name], 3))", lambda d: d["name"].str[:3].str.upper()),
    ("d", "ABS(col[a] - 100)", lambda d: (d["a"] - 100).abs()),
    ("f", "POWER(col[k], 2)", lambda d: d["k"] ** 2),
    ("rt", "RIGHT(col[s], 2)", None),
    ("rp", "REPLACE(col[s], 2, 2, col[t])", None),
]


def run_worksheet(w, df):
    for new, formula, _ in WORKSHEET:
        df = w.run_step(df, step(formula, new))
    return df


def dask_cases(w, csv, pdf):
    rows = []
    blocksize = os.path.getsize(csv) // PARTS - 1
    assert dd.read_csv(csv, blocksize=blocksize).npartitions == PARTS

    def pandas_step(formula):
        return w.run_step(pdf.copy(), step(formula))["out"]

    # 1. a formula step on a frame read from CSV
    def ours_csv():
        return w.run_step(dd.read_csv(csv, blocksize=blocksize), step("ROUND(col[a] * 1.2, 2)")).compute()

    def theirs_csv():
        d = dd.read_csv(csv, blocksize=blocksize)
        d["out"] = (d["a"] * 1.2).round(2)
        return d.compute()

    assert equal(ours_csv()["out"], theirs_csv()["out"])
    declared_as_computed(w.run_step(dd.read_csv(csv, blocksize=blocksize), step("ROUND(col[a] * 1.2, 2)")), ["out"])
    rows.append(("Dask `ROUND(col[a] * 1.2, 2)` from CSV, build + compute",
                 "`d['out'] = (d['a'] * 1.2).round(2)`", "<= 1.05") + paired(ours_csv, theirs_csv))

    base = dd.from_pandas(pdf, npartitions=PARTS)

    # 2. row by row
    def right2(p):
        return pd.Series([W.mvl_right(x, 2) for x in p["s"].tolist()], index=p.index)

    def ours_rows():
        return w.run_step(base.copy(), step("RIGHT(col[s], 2)")).compute()

    def theirs_rows():
        d = base.copy()
        d["out"] = d.map_partitions(right2, meta=("out", "object"))
        return d.compute()

    got = ours_rows()["out"]
    assert equal(got, theirs_rows()["out"]) and equal(got, pandas_step("RIGHT(col[s], 2)"))
    declared_as_computed(w.run_step(base.copy(), step("RIGHT(col[s], 2)")), ["out"])
    rows.append(("Dask `RIGHT(col[s], 2)` (row by row)",
                 "`map_partitions` of `[W.mvl_right(x, 2) for x in p['s'].tolist()]`", "<= 1.2")
                + paired(ours_rows, theirs_rows))

    # 3. column-wise text on one column of a wider frame
    def ours_text():
        return w.run_step(base.copy(), step("UPPER(LEFT(col[name], 3))")).compute()

    def theirs_text():
        d = base.copy()
        d["out"] = d["name"].str[:3].str.upper()
        return d.compute()

    got = ours_text()["out"]
    assert equal(got, theirs_text()["out"]) and equal(got, pandas_step("UPPER(LEFT(col[name], 3))"))
    declared_as_computed(w.run_step(base.copy(), step("UPPER(LEFT(col[name], 3))")), ["out"])
    rows.append(("Dask `UPPER(LEFT(col[name], 3))`", "`d['out'] = d['name'].str[:3].str.upper()`", "<= 1.05")
                + paired(ours_text, theirs_text))

    # 4. the worksheet, Dask against pandas
    def ours_sheet():
        return run_worksheet(w, dd.read_csv(csv, blocksize=blocksize)).compute()

    def pandas_sheet():
        return run_worksheet(w, pd.read_csv(csv))

    got, want = ours_sheet(), pandas_sheet()
    for new, _, _ in WORKSHEET:
        assert equal(got[new], want[new]), new
    # The steps' columns only: Dask 2024.8 declares the text columns it reads
    # from a CSV as Arrow texts and computes them as objects, whatever runs on them.
    declared_as_computed(run_worksheet(w, dd.read_csv(csv, blocksize=blocksize)), [new for new, _, _ in WORKSHEET])
    rows.append(("6-step worksheet on Dask (%d partitions, %d cores), CSV read + steps + compute"
                 % (PARTS, os.cpu_count()), "the same 6 steps on pandas", "<= 1.2")
                + paired(ours_sheet, pandas_sheet))
    return rows


def twin_cases(w, pdf):
    rows = []
    a, k = pdf["a"], pdf["k"]
    cases = [
        ("ROUND(col, 2)", a, lambda: W.mvl_round_fast("PANDAS", N, a, 2), lambda: np.round(a.to_numpy(), 2)),
        ("POWER(col, 3)", a, lambda: W.mvl_power_fast("PANDAS", N, a, 3), lambda: np.power(a.to_numpy(), 3)),
        ("POWER(intcol, 3)", k, lambda: W.mvl_power_fast("PANDAS", N, k, 3), lambda: np.power(k.to_numpy(), 3)),
        ("INT(col)", a, lambda: W.mvl_int_fast("PANDAS", N, a), lambda: np.trunc(a.to_numpy())),
        ("ABS(col)", a, lambda: W.mvl_abs_fast("PANDAS", N, a), lambda: np.abs(a.to_numpy())),
        ("ABS(intcol)", k, lambda: W.mvl_abs_fast("PANDAS", N, k), lambda: np.abs(k.to_numpy())),
    ]
    for name, col, ours, theirs in cases:
        r = ours()
        # INT's twin gives the bare array; the others the column's index and name.
        assert isinstance(r, np.ndarray) or (r.index is col.index and r.name == col.name), name
        assert np.array_equal(np.asarray(r), theirs(), equal_nan=True), name
        o, t = best_alternating(ours, theirs, 21)
        rows.append(("twin %s, 10^6 rows" % name, "numpy on the column's array", "<= 1.05", o, t, o / t))

    small = pdf.head(100).copy()
    s = step("ROUND(col[a], 2)")
    w.run_step(small, s)

    def ours_step():
        w.run_step(small, s)

    def theirs_step():
        small["out"] = np.round(small["a"].to_numpy(), 2)

    o, t = best_alternating(ours_step, theirs_step, 201)
    rows.append(("step `ROUND(col[a], 2)`, 100 rows (fixed cost %.3f ms)" % ((o - t) * 1e3),
                 "`df['out'] = np.round(df['a'].to_numpy(), 2)`", "fixed < 0.1 ms", o, t, o / t))
    return rows


def replace_case(w, pdf):
    df = pdf.copy()
    s = step("REPLACE(col[s], 2, 2, col[t])")

    def theirs():
        df["out"] = [x[:1] + y + x[3:] for x, y in zip(df["s"].tolist(), df["t"].tolist())]

    got = w.run_step(df, s)["out"].tolist()
    theirs()
    assert got == df["out"].tolist()
    o, t = best_alternating(lambda: w.run_step(df, s), theirs, 11)
    return [("row-wise `REPLACE(col[s], 2, 2, col[t])` step, 10^6 rows",
             "`df['out'] = [s[:1] + t + s[3:] for s, t in zip(S.tolist(), T.tolist())]`", "<= 1.1", o, t, o / t)]


def main():
    load = os.getloadavg()[0]
    w = WrangleC()
    pdf = frame(N)
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "data.csv")
        pdf.to_csv(csv, index=False)
        with dask.config.set(scheduler="threads"):
            rows += dask_cases(w, csv, pdf)
    rows += twin_cases(w, pdf)
    rows += replace_case(w, pdf)
    print("## Formula steps at scale (Dask) and the numeric twins' fixed cost")
    print()
    print("Dask cases: medians of %d interleaved pairs, ratio = the median of the pairs' ratios; the others: best"
          " of %d runs unless the case says otherwise, ours and theirs in turns; ratio = ours / theirs. Load average"
          " at the start: %.1f (%d cores)." % (PAIRS, REPEAT, load, os.cpu_count()))
    print()
    print("| case | against | target | ours (ms) | theirs (ms) | ratio |")
    print("|---|---|---|---:|---:|---:|")
    for case, against, target, o, t, ratio in rows:
        print("| %s | %s | %s | %.3f | %.3f | %.2f |" % (case, against, target, o * 1e3, t * 1e3, ratio))


if __name__ == "__main__":
    main()
