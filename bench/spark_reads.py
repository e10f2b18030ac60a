"""Spark steps and reads over a column computed in Python, ours against the
pandas-on-Spark a careful user writes instead.

A Parquet file of --rows rows (10^6) read with ps.read_parquet; a column
computed in pandas batches by a formula step (`CODE(col[t])`: Spark runs
Python for it). Where Spark runs Python for the rows, the package reads them so
that a failing batch's error comes alone (pyspark's conversion to pandas warns
of its failed Arrow conversion before such an error): these are the costs of
that, against reads that do not.

- export: `WorksheetManager.export_to_csv` of the frame (its Arrow batches
  collected once by toArrow, which raises a failing batch's error alone, and
  converted as pyspark's own read converts them; with a pyspark whose
  conversion the package does not know, its rows kept by Spark in a job that
  passes no Arrow conversion, then read from there) against
  `frame.to_pandas().to_csv(path, index=False)`.
- one-hot: the ONE_HOT step, then `to_pandas()` of its result (the distinct
  values read as rows, and get_dummies' columns made of them) against `ps.get_dummies(frame[col], prefix=...)` set beside the
  frame's columns, then `to_pandas()`. "step" is the time until the step (or
  get_dummies) returns, "whole" with the read of the result.
- N of texts: a row-by-row formula whose type only the rows tell (`N(col[s])`,
  texts of numbers, a fraction and a non-number among them), then
  `to_pandas()`, against `frame[s].astype(float)` (Spark's own cast: no Python),
  then `to_pandas()`.

Each case: a first round checks the results equal and warms Spark (not
counted); then --repeat rounds (3), ours and the idiom's interleaved, their
order alternating, each on a frame made anew (a read keeps its rows on the
frame), the minimum of each side; the machine's load (1-minute average) at each
round is printed beside. The session is local[2], its driver given 3 GB (both
sides bring every row to it), reading results as Arrow batches (--arrow on, as
Spark's guide advises) or as rows (--arrow off, pyspark's default: there the
package reads as the frame's own read does). Prints a markdown section."""
import argparse
import os
import shutil
import sys
import tempfile
import time
import warnings

import numpy as np
import pandas as pd

os.environ.setdefault("PYARROW_IGNORE_TIMEZONE", "1")
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)

from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wbkm import WorksheetManager  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402
from tests.support import spark_remote  # noqa: E402


def formula(expr, name="out"):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: name, StepParam.FORMULA_EXPRESSION: expr})


ONE_HOT = Step(StepType.ONE_HOT, {StepParam.COLUMN_NAME: "out", StepParam.COLUMN_PREFIX: "c"})


def write_table(folder, rows):
    rng = np.random.default_rng(3)
    numbers = np.array(["12", "7", "3.5", "100", "x", "41", "0.25", "9"], dtype=object)
    pd.DataFrame({
        "t": rng.choice(list("abcdefghij"), rows),
        "n": np.arange(rows),
        "s": rng.choice(numbers, rows),
    }).to_parquet(os.path.join(folder, "t.parquet"))


class Case:
    def __init__(self, ps, path, work):
        self.ps, self.path, self.work = ps, path, work

    def read(self):
        return self.ps.read_parquet(self.path, index_col=None)

    def computed(self):
        # The column Spark computes in Python batches.
        return WrangleC().run_step(self.read(), formula("CODE(col[t])"))


class Export(Case):
    name = "export (CSV)"

    def ours(self):
        frame = self.computed()
        m = WorksheetManager()
        m.load_df(frame)
        t = time.perf_counter()
        r = m.export_to_csv(os.path.join(self.work, "ours.csv"))
        took = time.perf_counter() - t
        assert r.status == "success", r.msg
        return {"whole": took}, os.path.join(self.work, "ours.csv")

    def theirs(self):
        frame = self.computed()
        path = os.path.join(self.work, "theirs.csv")
        t = time.perf_counter()
        frame.to_pandas().to_csv(path, index=False)
        return {"whole": time.perf_counter() - t}, path

    @staticmethod
    def check(a, b):
        pd.testing.assert_frame_equal(pd.read_csv(a), pd.read_csv(b))


def step_then_read(frame, step):
    """step(frame) (a frame whose rows are still to be computed), then its
    rows read: the step's time, and the whole with the read."""
    t = time.perf_counter()
    out = step(frame)
    took = time.perf_counter() - t
    rows = out.to_pandas()
    return {"step": took, "whole": time.perf_counter() - t}, rows


class OneHot(Case):
    name = "ONE_HOT of the computed column"

    def ours(self):
        return step_then_read(self.computed(), lambda frame: WrangleC().run_step(frame, ONE_HOT))

    def theirs(self):
        def dummies_beside(frame):
            dummies = self.ps.get_dummies(frame["out"], prefix="c")
            out = frame.copy()
            for c in dummies.columns:
                out[c] = dummies[c]
            return out

        return step_then_read(self.computed(), dummies_beside)

    @staticmethod
    def check(a, b):
        pd.testing.assert_frame_equal(a.sort_index(), b.sort_index(), check_dtype=False)


class NOfTexts(Case):
    name = "N of texts (row by row, type from the rows)"

    def ours(self):
        return step_then_read(self.read(), lambda frame: WrangleC().run_step(frame, formula("N(col[s])", "num")))

    def theirs(self):
        def cast(frame):
            frame["num"] = frame["s"].astype(float)
            return frame

        return step_then_read(self.read(), cast)

    @staticmethod
    def check(a, b):
        pd.testing.assert_frame_equal(a.sort_index(), b.sort_index())


def run_case(case, repeat):
    got = {"ours": [], "theirs": []}
    loads = []
    a = case.ours()
    b = case.theirs()
    case.check(a[1], b[1])
    del a, b
    for r in range(repeat):
        loads.append(os.getloadavg()[0])
        for side in (("ours", "theirs") if r % 2 == 0 else ("theirs", "ours")):
            times, res = getattr(case, side)()
            del res
            got[side].append(times)
            print(f"  {case.name}, round {r}: {side} " + ", ".join(f"{k} {v:.2f} s" for k, v in times.items())
                  + f" (load {loads[-1]:.1f})", file=sys.stderr, flush=True)
    best = {side: {k: min(t[k] for t in got[side]) for k in got[side][0]} for side in got}
    return best, loads


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rows", type=int, default=int(os.environ.get("MVL_BENCH_ROWS", 10**6)))
    ap.add_argument("--repeat", type=int, default=int(os.environ.get("MVL_BENCH_REPEAT", 3)))
    ap.add_argument("--only", help="run the cases whose name holds this text")
    ap.add_argument("--arrow", choices=["on", "off"], default="on",
                    help="spark.sql.execution.arrow.pyspark.enabled (off: pyspark's default, rows read as rows)")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="mvl-bench-spark-reads-")
    try:
        from pyspark.sql import SparkSession

        os.environ["PYSPARK_PYTHON"] = sys.executable
        os.environ.setdefault("SPARK_LOCAL_IP", "127.0.0.1")
        b = SparkSession.builder.master("local[2]").appName("moravelcore-bench")
        conf = spark_remote.session_conf(os.path.join(work, "spark"))
        # The rows of both sides come to the driver: room for them.
        conf["spark.driver.memory"] = "3g"
        conf["spark.sql.execution.arrow.pyspark.enabled"] = "true" if args.arrow == "on" else "false"
        for k, v in conf.items():
            b = b.config(k, v)
        spark = b.getOrCreate()
        spark.sparkContext.setLogLevel("ERROR")
        import pyspark.pandas as ps

        # pandas-on-Spark's advice (a default index, rows brought to the driver), on both sides.
        warnings.filterwarnings("ignore", category=ps.utils.PandasAPIOnSparkAdviceWarning)
        write_table(work, args.rows)
        path = os.path.join(work, "t.parquet")
        print(f"## Spark reads over a column computed in Python ({args.rows:,} rows, local[2], "
              f"Arrow {args.arrow}, minimum of {args.repeat} interleaved rounds)\n")
        print("| case | time | ours | idiom | ratio | load |")
        print("|---|---|---:|---:|---:|---|")
        for kind in (Export, OneHot, NOfTexts):
            case = kind(ps, path, work)
            if args.only and args.only not in case.name:
                continue
            best, loads = run_case(case, args.repeat)
            for k in best["ours"]:
                o, t = best["ours"][k], best["theirs"][k]
                print(f"| {case.name} | {k} | {o:.2f} s | {t:.2f} s | {o / t:.2f} | "
                      f"{min(loads):.1f} to {max(loads):.1f} |", flush=True)
        spark.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
