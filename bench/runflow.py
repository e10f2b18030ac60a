"""The pipeline's local steps against the same steps through `WrangleC().run_step`
and against plain pandas; the fixed cost per pipeline step; `get_df_copy` from
the test Worker Node against a CSV round trip in memory.

10^6 rows x 10 columns; every side gets a fresh copy of the frame made outside
the timed part; best of a few alternating runs. Ratios are ours / theirs
(targets: 1.05x of WrangleC, under 1 ms per step on 100 rows, copy 1.3x).
Prints a markdown section.
"""
import io
import os
import sys
import tempfile
import time
import uuid

import numpy as np
import pandas as pd

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
os.environ["HOME"] = tempfile.mkdtemp(prefix="mvl-bench-home-")

from moravelcore.runflow import DataPipelineInternal  # noqa: E402
from moravelcore.steps import Step, StepParam as SP, StepType as ST  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

ROWS = 1_000_000
REPEAT = 5


def make_frame(rows):
    rng = np.random.default_rng(3)
    d = {f"n{i}": rng.normal(size=rows) for i in range(6)}
    d["g"] = rng.choice(["a", "b", "c", "d"], rows)
    d["h"] = rng.choice(["x", "y"], rows)
    d["m"] = np.where(rng.random(rows) < 0.1, np.nan, rng.normal(size=rows))
    d["k"] = rng.integers(0, 100, rows)
    return pd.DataFrame(d)


def _group(df):
    g = df.groupby(["g"]).agg({"n1": ["sum", "mean"]})
    g.columns = ["n1_sum", "n1_mean"]
    return g.reset_index()


STEPS = [
    ("rename", lambda p: p.rename_column("n0", "r0"),
     Step(ST.RENAME_COLUMN, {SP.FROM_COLUMN_NAME: "n0", SP.TO_COLUMN_NAME: "r0"}),
     lambda df: df.rename(columns={"n0": "r0"})),
    ("filter", lambda p: p.filter("k > 50"), Step(ST.RUN_FILTER, {SP.FILTER_EXPRESSION: "k > 50"}),
     lambda df: df.query("k > 50")),
    ("group by", lambda p: p.group_by_column(["g"], {"n1": ["sum", "mean"]}),
     Step(ST.GROUP_BY, {SP.COLUMN_LIST: ["g"], SP.GROUP_BY_AGG_DICT: {"n1": ["sum", "mean"]}}),
     lambda df: _group(df)),
    ("fill missing", lambda p: p.handle_missing("average", ["m"], None),
     Step(ST.HANDLE_MISSING, {SP.HANDLE_MISSING_TECHNIQUE: "average", SP.COLUMN_LIST: ["m"],
                              SP.HANDLE_MISSING_CUSTOM_VALUE: None}),
     lambda df: df.assign(m=df["m"].fillna(df["m"].mean()))),
]


def timed(fn):
    t = time.perf_counter()
    fn()
    return time.perf_counter() - t


def steps_section(df):
    rows = []
    wc = WrangleC()
    for name, ours, step, theirs in STEPS:
        best = [float("inf")] * 3
        for _ in range(REPEAT):
            p = DataPipelineInternal(df.copy())
            best[0] = min(best[0], timed(lambda: ours(p)))
            c = df.copy()
            best[1] = min(best[1], timed(lambda: wc.run_step(c, step)))
            c = df.copy()
            best[2] = min(best[2], timed(lambda: theirs(c)))
        rows.append((name, *best))
    return rows


def fixed_cost():
    small = make_frame(100)
    p = DataPipelineInternal(small.copy())
    wc = WrangleC()
    step = Step(ST.RENAME_COLUMN, {SP.FROM_COLUMN_NAME: "n0", SP.TO_COLUMN_NAME: "n0"})
    n = 2000
    t = timed(lambda: [p.rename_column("n0", "n0") for _ in range(n)]) / n
    p.reset_recorded_steps()
    c = small.copy()
    w = timed(lambda: [wc.run_step(c, step) for _ in range(n)]) / n
    return t, w


def copy_section(df):
    from moravelcore.base_def import BaseDef
    from moravelcore.req_base import S3ConnConf, to_plain
    from moravelcore.sky_def import ActiveNodeConfig, LocalCloudAuth
    from tests.support.node_wbk import NodeWbk
    from tests.support.node_workers import NodeWorkers, join_gateway_threads
    from tests.support.tls_certs import NodeTLS
    from tests.support.worker_node import WorkerNode
    import json

    import logging
    logging.getLogger("websockets").setLevel(logging.WARNING)
    BaseDef.API_DEFAULT_TIMEOUT_SEC = 120
    with tempfile.TemporaryDirectory() as d, WorkerNode(os.path.join(d, "node"), tls=NodeTLS()) as node:
        node.df = df
        workers = NodeWorkers(node)
        NodeWbk(node, df=df.head(3))
        from moravelcore import req_def
        node.answer("GetWBKStateRequest", lambda r, c: req_def.GetWBKStateResponse(busy=False, step_dict_list=[]))
        sky = node.sky_node(uuid="bench-" + uuid.uuid4().hex[:8])
        p = DataPipelineInternal()
        p.connect_to_existing_node(ActiveNodeConfig(node=sky, auth=LocalCloudAuth()).to_dict())
        p.wbkm.node.port = node.port
        p.load(conn_conf_json=json.dumps(to_plain(S3ConnConf(aws_region="us-east-1", s3_bucket="b", s3_key="k"))))
        ours = theirs = float("inf")
        for _ in range(3):
            ours = min(ours, timed(p.get_df_copy))
            theirs = min(theirs, timed(lambda: pd.read_csv(io.StringIO(df.to_csv()))))
        p.kill_worker()
        join_gateway_threads()
    return ours, theirs


def main():
    df = make_frame(ROWS)
    rows = steps_section(df)
    per_step, per_wc = fixed_cost()
    copy_rows = 200_000
    ours, theirs = copy_section(df.head(copy_rows).copy())
    print("## Data pipeline (bench/runflow.py)")
    print()
    print(f"pandas {pd.__version__}, frame of {ROWS:,} rows x {len(df.columns)} columns; best of {REPEAT} runs.")
    print()
    print("| step | pipeline (ms) | WrangleC.run_step (ms) | pandas (ms) | vs WrangleC | vs pandas |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, o, w, t in rows:
        print(f"| {name} | {o * 1000:.1f} | {w * 1000:.1f} | {t * 1000:.1f} | {o / w:.3f} | {o / t:.3f} |")
    print()
    print(f"Fixed cost per pipeline step on 100 rows: {per_step * 1000:.3f} ms "
          f"(WrangleC.run_step alone: {per_wc * 1000:.3f} ms; target under 1 ms).")
    print()
    print(f"get_df_copy from the test Worker Node (TLS, {copy_rows:,} rows): {ours * 1000:.1f} ms against "
          f"pd.read_csv(io.StringIO(df.to_csv())) {theirs * 1000:.1f} ms: ratio {ours / theirs:.3f} (target 1.3).")
    print()


if __name__ == "__main__":
    main()
