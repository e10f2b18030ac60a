"""A Dask worksheet over a CSV larger than its workers' memory: a
WorksheetManager run (`load_df` of the Dask frame read from the file, then
`run_step_list` of a filter, a formula and a group-by, then the result
computed) against the same steps written by hand in Dask, on one cluster of
worker processes with a memory limit each (target: within 1.10 in time and in
the process tree's peak memory).

The file has 15 columns; the steps use 4 of them. Both sides must read only
those 4 from the file (the optimised graph's ReadCSV columns are printed),
and give the same result bit for bit.

Sizes (environment): MVL_BENCH_OOC_ROWS rows (default 6,000,000: a CSV of
about 0.36 GB, sized to run in a few minutes on a shared machine, so by
default smaller than the workers' memory together: raise the rows, or lower
the memory, for a file several times theirs), MVL_BENCH_OOC_WORKERS worker
processes (default 2) of MVL_BENCH_OOC_MEMORY each (default 600MB; 300MB let
a 32 MB block's frame kill its worker), MVL_BENCH_ROUNDS rounds per side
(default 2, interleaved), MVL_BENCH_OOC_BLOCKSIZE bytes per block (default
16 MiB). MVL_BENCH_OOC_CSV names a file to keep between runs (written there
once, for these rows; by default the file is made in a temporary folder and
deleted). Prints a markdown section; ratio = ours / theirs."""
import os
import sys
import tempfile
import threading
import time

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wbkm import WorksheetManager  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

ROWS = int(os.environ.get("MVL_BENCH_OOC_ROWS", 6_000_000))
WORKERS = int(os.environ.get("MVL_BENCH_OOC_WORKERS", 2))
MEMORY = os.environ.get("MVL_BENCH_OOC_MEMORY", "600MB")
ROUNDS = int(os.environ.get("MVL_BENCH_ROUNDS", 2))
CHUNK = 1_000_000
DISTINCT = 10_000_000
BLOCKSIZE = int(os.environ.get("MVL_BENCH_OOC_BLOCKSIZE", 16 * 2**20))
KEPT = os.environ.get("MVL_BENCH_OOC_CSV")


def step(kind, **params):
    return Step(StepType[kind], step_params={StepParam[k]: v for k, v in params.items()})


STEPS = [
    step("RUN_FILTER", FILTER_EXPRESSION="col[dep_delay] > 0"),
    step("RUN_FORMULA", NEW_COLUMN_NAME="mph", FORMULA_EXPRESSION="col[distance] / col[air_time] * 60"),
    step("GROUP_BY", COLUMN_LIST=["carrier"], GROUP_BY_AGG_DICT={"mph": ["mean", "max"], "dep_delay": ["sum"]}),
]


def by_hand(d):
    d = d[d["dep_delay"] > 0]
    d = d.assign(mph=d["distance"] / d["air_time"] * 60)
    out = d.groupby("carrier").agg({"mph": ["mean", "max"], "dep_delay": ["sum"]})
    out.columns = ["mph_mean", "mph_max", "dep_delay_sum"]
    return out.reset_index()


def write_chunks(path, rows, rng, first):
    carriers = np.array(["AA", "UA", "DL", "B6", "WN", "AS", "NK", "F9"], dtype=object)
    for start in range(0, rows, CHUNK):
        n = min(CHUNK, rows - start)
        pd.DataFrame({
            "year": np.full(n, 2013), "month": rng.integers(1, 13, n), "day": rng.integers(1, 29, n),
            "dep_time": rng.integers(0, 2400, n), "dep_delay": np.round(rng.normal(10, 40, n), 1),
            "arr_time": rng.integers(0, 2400, n), "arr_delay": np.round(rng.normal(5, 45, n), 1),
            "carrier": carriers[rng.integers(0, len(carriers), n)], "flight": rng.integers(1, 6000, n),
            "tailnum": np.char.add("N", rng.integers(100, 999, n).astype(str)).astype(object),
            "origin": carriers[rng.integers(0, 3, n)], "dest": carriers[rng.integers(3, 8, n)],
            "air_time": np.round(rng.uniform(20, 600, n), 1), "distance": np.round(rng.uniform(80, 4900, n), 1),
            "hour": rng.integers(0, 24, n),
        }).to_csv(path, mode="w" if first else "a", header=first, index=False)
        first = False


def write_csv(path, rows):
    """A flights-like table of 15 columns, written in chunks. Past DISTINCT
    rows the first DISTINCT repeat (pandas writes about 4 MB a second here:
    a file of 10^8 rows would take half an hour)."""
    rng = np.random.default_rng(11)
    distinct = min(rows, DISTINCT)
    write_chunks(path, distinct, rng, True)
    copies, rest = divmod(rows, distinct)
    if copies > 1:
        with open(path, "rb") as f:
            f.readline()
            body = f.read()
        with open(path, "ab") as out:
            for _ in range(copies - 1):
                out.write(body)
        del body
    if rest:
        write_chunks(path, rest, rng, False)


def tree_rss():
    """Resident bytes of this process and every process under it."""
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(pid))
        except OSError:
            continue
    total, todo = 0, [os.getpid()]
    page = os.sysconf("SC_PAGE_SIZE")
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/statm") as f:
                total += int(f.read().split()[1]) * page
        except OSError:
            pass
    return total


def measured(fn):
    """fn()'s result, wall time and the process tree's peak resident bytes
    above what it held before (sampled every 50 ms)."""
    base = tree_rss()
    peak = [base]
    done = threading.Event()

    def sample():
        while not done.wait(0.05):
            peak[0] = max(peak[0], tree_rss())

    t = threading.Thread(target=sample, daemon=True)
    t.start()
    start = time.perf_counter()
    try:
        out = fn()
    finally:
        elapsed = time.perf_counter() - start
        done.set()
        t.join()
    return out, elapsed, peak[0] - base


def read_columns(frame):
    reads = [e for e in frame.optimize(fuse=False).expr.walk()
             if type(e).__name__ in ("ReadCSV", "FromMapProjectable")]
    return [e.operand("columns") for e in reads]


def main():
    load = os.getloadavg()
    with tempfile.TemporaryDirectory() as tmp:
        path = KEPT or os.path.join(tmp, "flights.csv")
        if not (KEPT and os.path.exists(path)):
            write_csv(path, ROWS)
        size = os.path.getsize(path)

        def read():
            return dd.read_csv(path, blocksize=BLOCKSIZE)

        def ours_frame():
            m = WorksheetManager()
            m.load_df(read())
            results = m.run_step_list(STEPS, WrangleC())
            assert all(r.success for r in results), [r.msgs for r in results if not r.success]
            return m.wbk.df

        with dask.config.set({"distributed.worker.memory.target": 0.6, "distributed.worker.memory.spill": 0.7}):
            import distributed

            with distributed.LocalCluster(n_workers=WORKERS, threads_per_worker=1, processes=True,
                                          memory_limit=MEMORY, host="127.0.0.1", dashboard_address=None,
                                          local_directory=tmp) as cluster, \
                    distributed.Client(cluster) as client:
                ours_reads, hand_reads = read_columns(ours_frame()), read_columns(by_hand(read()))
                want = by_hand(read()).compute().sort_values("carrier").reset_index(drop=True)
                got = ours_frame().compute().sort_values("carrier").reset_index(drop=True)
                pd.testing.assert_frame_equal(got, want, check_exact=True)
                times = {"ours": [], "hand": []}
                peaks = {"ours": [], "hand": []}
                for i in range(ROUNDS):
                    sides = [("ours", lambda: ours_frame().compute()), ("hand", lambda: by_hand(read()).compute())]
                    for name, fn in sides if i % 2 == 0 else sides[::-1]:
                        client.run(lambda: __import__("gc").collect())
                        _, t, p = measured(fn)
                        times[name].append(t)
                        peaks[name].append(p)
    end = os.getloadavg()
    gb = 2**30
    print("## A Dask worksheet out of core (%d rows, %.2f GB CSV of 15 columns; %d worker processes of %s; "
          "dask %s, pandas %s, Python %s)" % (ROWS, size / gb, WORKERS, MEMORY, dask.__version__,
                                              pd.__version__, sys.version.split()[0]))
    print()
    print("WorksheetManager load_df + run_step_list (filter, formula, group-by) + compute, against the same steps "
          "by hand in Dask, on one LocalCluster. Minimum of %d interleaved runs per side; peak = the process "
          "tree's resident memory above its level before the run. Columns read from the file: ours %s, "
          "by hand %s. Load average (1, 5, 15 min) at the start: %.1f %.1f %.1f, at the end: %.1f %.1f %.1f "
          "(%d cores)." % ((ROUNDS, ours_reads, hand_reads) + tuple(load) + tuple(end) + (os.cpu_count(),)))
    print()
    print("| measure | target | ours | by hand | ratio |")
    print("|---|---|---:|---:|---:|")
    print("| time (s) | <= 1.10 | %.1f | %.1f | %.2f |" % (min(times["ours"]), min(times["hand"]),
                                                          min(times["ours"]) / min(times["hand"])))
    print("| peak memory (MB) | <= 1.10 | %.0f | %.0f | %.2f |" % (
        min(peaks["ours"]) / 2**20, min(peaks["hand"]) / 2**20, min(peaks["ours"]) / max(1, min(peaks["hand"]))))


if __name__ == "__main__":
    main()
