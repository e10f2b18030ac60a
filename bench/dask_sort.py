"""The SORT step on Dask against Dask's own sort, and the worksheet that ends
in it against pandas.

- A six-step worksheet (a filter, `ROUND(col[a] * 1.2, 2)`,
  `UPPER(LEFT(col[s], 3))`, the row-by-row `RIGHT(col[s], 2)`, an average
  fill, then SORT by a number descending) on Dask (10^6 rows read from CSV
  in 8 partitions, the threaded scheduler) against the same steps on pandas
  from the same CSV, and against the same steps written by hand in Dask
  (target: within 1.10 of each).
- The SORT step straight after the read against Dask's own
  `sort_values("a", ascending=False)` of the same frame (target: within 1.05).
- The SORT step after the worksheet's five other steps against Dask's own
  sort of the same five steps' frame (target: within 1.05).
- On a cluster whose scheduler and two worker processes run apart from this
  process (tests/support/dask_remote.py), the six-step worksheet against the
  same steps written by hand in Dask (target: within 1.10): the SORT step
  stays Dask's own expression there (no compute at the step). Left out where
  distributed is not installed; MVL_BENCH_REMOTE=0 leaves it out too.

- The SORT step by pandas' nullable keys (Int64 and boolean, with and without a
  missing key; 10^6 rows in memory, 8 partitions) against Dask's own
  `sort_values("c")` of the same key where that works, and of the same
  values as float64 (a missing key NaN) where it does not: Dask's bounds of a
  nullable key with a missing one fail (reported, no target in the issue
  beyond Dask's own sort). MVL_BENCH_ONLY_KEYS=1 runs these cases alone.

Every case checks that both sides give the same rows in the same order, then
runs ours and theirs in turns (each round in the other order than the one
before) and takes the minimum of each side in one process. Prints a markdown
section with the load average beside the numbers; ratio = ours / theirs.
"""
import os
import sys
import tempfile
import time

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

REMOTE = os.environ.get("MVL_BENCH_REMOTE", "1") != "0"
ONLY_KEYS = os.environ.get("MVL_BENCH_ONLY_KEYS", "0") == "1"

N = int(os.environ.get("MVL_BENCH_ROWS", 1_000_000))
PARTS = 8
ROUNDS = int(os.environ.get("MVL_BENCH_ROUNDS", 5))
WORDS = np.array(["alice", "Bob", "carol", "Dave", "eve", "Straße", "ünïcode", "x"], dtype=object)


def step(kind, **params):
    return Step(StepType[kind], step_params={StepParam[k]: v for k, v in params.items()})


def formula(expr, new):
    return step("RUN_FORMULA", NEW_COLUMN_NAME=new, FORMULA_EXPRESSION=expr)


BEFORE_SORT = [
    step("RUN_FILTER", FILTER_EXPRESSION="col[k] > -900"),
    formula("ROUND(col[a] * 1.2, 2)", "r"),
    formula("UPPER(LEFT(col[s], 3))", "u"),
    formula("RIGHT(col[s], 2)", "rt"),
    step("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["b"]),
]
SORT = step("SORT", COLUMN_LIST=["a"], ASCENDING_LIST=[False])


def frame(n):
    rng = np.random.default_rng(17)
    b = rng.random(n)
    b[rng.random(n) < 0.1] = np.nan
    return pd.DataFrame({
        "a": rng.normal(100, 30, n),
        "b": b,
        "s": WORDS[rng.integers(0, len(WORDS), n)],
        "k": rng.integers(-1000, 1000, n),
    })


def by_hand(d):
    """BEFORE_SORT + SORT as a careful Dask user writes them."""
    d = d[d["k"] > -900]
    d = d.assign(r=(d["a"] * 1.2).round(2), u=d["s"].str[:3].str.upper(), rt=d["s"].str[-2:])
    d["b"] = d["b"].fillna(d["b"].mean())
    return d.sort_values("a", ascending=False)


def replay(w, df, steps):
    for s in steps:
        df = w.run_step(df, s)
    return df


def interleaved_min(ours, theirs, rounds=ROUNDS):
    o, t = [], []
    for i in range(rounds):
        order = ((o, ours), (t, theirs)) if i % 2 == 0 else ((t, theirs), (o, ours))
        for times, fn in order:
            start = time.perf_counter()
            r = fn()
            times.append(time.perf_counter() - start)
            del r
    return min(o), min(t)


def same_rows(x, y):
    x, y = x.reset_index(drop=True), y.reset_index(drop=True)
    assert list(x.columns) == list(y.columns), (list(x.columns), list(y.columns))
    for c in x.columns:
        if pd.api.types.is_float_dtype(x[c]):
            # A mean summed partition by partition differs in the last bits.
            assert np.allclose(x[c], y[c], rtol=1e-12, atol=0, equal_nan=True), c
        else:
            assert x[c].astype(object).tolist() == y[c].astype(object).tolist(), c


def key_frames(n):
    """(case, our frame, the references' frames: the same key, and its values as float64)."""
    rng = np.random.default_rng(23)
    base = {"x": rng.random(n), "k": rng.integers(0, 1000, n)}
    ints = rng.integers(-10**6, 10**6, n)
    truths = rng.random(n) < 0.5
    blank = rng.random(n) < 0.05
    out = []
    for label, values, dtype in (("Int64", ints, "Int64"), ("boolean", truths, "boolean")):
        whole = pd.Series(values, dtype=dtype)
        out.append((f"{label} without a missing key", whole))
        holed = whole.copy()
        holed[blank] = pd.NA
        out.append((f"{label} with 5% missing keys", holed))
    out.append(("int64 (numpy)", pd.Series(ints)))
    return [(case, pd.DataFrame({"c": key, **base}),
             [("the same key", pd.DataFrame({"c": key, **base})),
              ("the key as float64 (missing: NaN)", pd.DataFrame({"c": key.astype("float64"), **base}))])
            for case, key in out]


def same_keys(ours, theirs):
    a, b = ours["c"].reset_index(drop=True), theirs["c"].reset_index(drop=True)
    assert len(a) == len(b) and (a.isna() == b.isna()).all()
    assert (a[a.notna()].astype("float64") == b[b.notna()].astype("float64")).all()


def key_rows(w):
    """Dask's own sort of a nullable key works on a plain compute only while
    nothing reads its bounds (with a missing key they fail); a reference
    that fails or gives other rows is left out and said so."""
    rows = []
    for case, ours, references in key_frames(N):
        ours_d = dd.from_pandas(ours, npartitions=PARTS)

        def ours_sort():
            return w.run_step(ours_d, step("SORT", COLUMN_LIST=["c"])).compute()

        mine = ours_sort()
        for label, theirs in references:
            theirs_d = dd.from_pandas(theirs, npartitions=PARTS)

            def dask_sort():
                return theirs_d.sort_values("c").compute()

            against = "Dask's `sort_values('c')` of %s" % label
            try:
                same_keys(mine, dask_sort())
            except Exception as e:  # noqa: BLE001 - the reference's own failure is reported
                rows.append(("SORT by %s, in memory, + compute" % case, against + " (fails: %s)"
                             % type(e).__name__, "-", float("nan"), float("nan")))
                continue
            rows.append(("SORT by %s, in memory, + compute" % case, against, "-")
                        + interleaved_min(ours_sort, dask_sort))
            if case.startswith("int64"):
                break
    return rows


def main():
    load = os.getloadavg()
    w = WrangleC()
    rows = []
    if ONLY_KEYS:
        with dask.config.set(scheduler="threads"):
            rows += key_rows(w)
        report(load, rows, None)
        return
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "data.csv")
        frame(N).to_csv(csv, index=False)
        blocksize = os.path.getsize(csv) // PARTS - 1
        assert dd.read_csv(csv, blocksize=blocksize).npartitions == PARTS

        def read():
            return dd.read_csv(csv, blocksize=blocksize)

        def ours_sheet():
            return replay(w, read(), BEFORE_SORT + [SORT]).compute()

        def pandas_sheet():
            return replay(w, pd.read_csv(csv), BEFORE_SORT + [SORT])

        def hand_sheet():
            return by_hand(read()).compute()

        def ours_alone():
            return w.run_step(read(), SORT).compute()

        def dask_alone():
            return read().sort_values("a", ascending=False).compute()

        def ours_after():
            return w.run_step(replay(w, read(), BEFORE_SORT), SORT).compute()

        def dask_after():
            return replay(w, read(), BEFORE_SORT).sort_values("a", ascending=False).compute()

        with dask.config.set(scheduler="threads"):
            same_rows(ours_sheet(), pandas_sheet())
            same_rows(ours_sheet(), hand_sheet())
            same_rows(ours_alone(), dask_alone())
            same_rows(ours_after(), dask_after())
            rows.append(("6-step worksheet ending in SORT on Dask, CSV read + steps + compute",
                         "the same 6 steps on pandas", "<= 1.10") + interleaved_min(ours_sheet, pandas_sheet))
            rows.append(("6-step worksheet ending in SORT on Dask, CSV read + steps + compute",
                         "the same 6 steps by hand in Dask", "<= 1.10") + interleaved_min(ours_sheet, hand_sheet))
            rows.append(("SORT by a number descending right after the read, + compute",
                         "Dask's `sort_values('a', ascending=False)`", "<= 1.05")
                        + interleaved_min(ours_alone, dask_alone))
            rows.append(("SORT after the worksheet's 5 other steps, + compute",
                         "the same 5 steps, then Dask's `sort_values`", "<= 1.05")
                        + interleaved_min(ours_after, dask_after))
            rows += key_rows(w)

        remote = None
        if REMOTE:
            try:
                import distributed  # noqa: F401
            except ImportError:
                remote = "distributed is not installed"
        if REMOTE and remote is None:
            from tests.support.dask_remote import remote_client

            with remote_client(workers=2, threads=1, memory_limit="2GB") as client, \
                    dask.config.set(scheduler=client):
                same_rows(ours_sheet(), hand_sheet())
                rows.append(("6-step worksheet ending in SORT, remote scheduler + 2 worker processes",
                             "the same 6 steps by hand in Dask, same cluster", "<= 1.10")
                            + interleaved_min(ours_sheet, hand_sheet))
    report(load, rows, remote)


def report(load, rows, remote):
    end = os.getloadavg()
    print("## The SORT step on Dask (%d rows, %d partitions, threads; dask %s, pandas %s, Python %s)"
          % (N, PARTS, dask.__version__, pd.__version__, sys.version.split()[0]))
    print()
    print("Minimum of %d interleaved runs per side in one process; ratio = ours / theirs. Load average"
          " (1, 5, 15 min) at the start: %.1f %.1f %.1f, at the end: %.1f %.1f %.1f (%d cores)."
          % ((ROUNDS,) + tuple(load) + tuple(end) + (os.cpu_count(),)))
    print()
    print("| case | against | target | ours (ms) | theirs (ms) | ratio |")
    print("|---|---|---|---:|---:|---:|")
    for case, against, target, o, t in rows:
        print("| %s | %s | %s | %.0f | %.0f | %.2f |" % (case, against, target, o * 1e3, t * 1e3, o / t))
    if remote:
        print()
        print("The remote-cluster case was left out: %s." % remote)


if __name__ == "__main__":
    main()
