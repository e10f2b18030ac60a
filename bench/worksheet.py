"""The worksheet manager against what a careful user writes with pandas alone.

1. `run_step_list` replaying 200 recorded steps (filter, formula, sort, rename,
   type change) with one executor on 10^6 rows, against the same pandas calls
   written directly (target: within 1.10).
2. `save_wbk` + `load_wbk` of 10^6 rows x 20 columns with 10^4 recorded steps,
   against `to_csv` twice into StringIO, `json.dumps` of the step dicts, a
   deflated zipfile write and `read_csv` of both parts back (target: within 1.15).
3. `refresh_col_view_stat` on 5,000 columns (target: under 100 ms), beside a
   plain Python refresh by label with a renumbering by sort.

Ours and theirs run in one process, one after the other, on the same data.
Prints a markdown section.
"""
import gc
import io
import json
import os
import sys
import tempfile
import time
import zipfile

import numpy as np
import pandas as pd

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from moravelcore.req_base import DiskFileConnConf  # noqa: E402
from moravelcore.steps import Step, StepParam, StepType  # noqa: E402
from moravelcore.wbk import ColViewStat  # noqa: E402
from moravelcore.wbkm import WorksheetManager  # noqa: E402
from moravelcore.wrangle import WrangleC  # noqa: E402

ROWS = int(os.environ.get("MVL_BENCH_ROWS", 1_000_000))
STEPS = 200
SAVED_STEPS = 10_000
WIDE = 5_000


def step(kind, **params):
    return Step(StepType[kind], step_params={StepParam[k]: v for k, v in params.items()})


def replay_frame(rows):
    rng = np.random.default_rng(3)
    return pd.DataFrame({"a": rng.integers(0, rows, rows), "b": rng.random(rows), "d": rng.integers(0, 100, rows),
                         "c": rng.choice(["Oslo", "Lima", "Osaka", "Vienna"], rows)})


def set_column(df, name, values):
    df[name] = values  # in place: the frame at hand is the step's own result already
    return df


def recorded_steps():
    """200 steps, 40 of each kind, each with the pandas call a user writes for it."""
    out = []
    names = ["d", "e"]
    for i in range(STEPS // 5):
        k = i * 5
        out.append((step("RUN_FILTER", FILTER_EXPRESSION=f"col[a] >= {k}"),
                    lambda df, k=k: df.query(f"a >= {k}")))
        out.append((step("RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION="col[b] * 2 + col[a]"),
                    lambda df: set_column(df, "f", df["b"] * 2 + df["a"])))
        asc = i % 2 == 0
        out.append((step("SORT", COLUMN_LIST=["a"], ASCENDING_LIST=[asc]),
                    lambda df, asc=asc: df.sort_values(["a"], ascending=[asc])))
        old, new = names[i % 2], names[(i + 1) % 2]
        out.append((step("RENAME_COLUMN", FROM_COLUMN_NAME=old, TO_COLUMN_NAME=new),
                    lambda df, old=old, new=new: df.rename(columns={old: new})))
        out.append((step("CHANGE_COLUMN_TYPE", COLUMN_NAME="b", COLUMN_TYPE="Decimal"),
                    lambda df: set_column(df, "b", pd.to_numeric(df["b"]))))
    return out


def bench_replay():
    base = replay_frame(ROWS)
    pairs = recorded_steps()
    steps = [s for s, _ in pairs]
    m = WorksheetManager()
    dpc = WrangleC()
    times = {"ours": [], "pandas": []}
    for _ in range(2):
        m.update_df(base.copy())
        gc.collect()
        t0 = time.perf_counter()
        results = m.run_step_list(steps, dpc, record_step=True)
        times["ours"].append(time.perf_counter() - t0)
        assert all(r.success for r in results), [r.msgs for r in results if not r.success][:1]
        ours = m.wbk.df
        m.wbk.step_list = []
        m.wbk.activity_log_list = []
        df = base.copy()
        gc.collect()
        t0 = time.perf_counter()
        for _, call in pairs:
            df = call(df)
        times["pandas"].append(time.perf_counter() - t0)
    pd.testing.assert_frame_equal(ours.reset_index(drop=True), df.reset_index(drop=True), check_like=True)
    return min(times["ours"]), min(times["pandas"]), len(df)


def wide_frame(rows):
    rng = np.random.default_rng(5)
    cols = {}
    for i in range(10):
        cols[f"i{i}"] = rng.integers(0, 1_000_000, rows)
    for i in range(6):
        cols[f"f{i}"] = np.round(rng.random(rows) * 1000, 3)
    for i in range(4):
        cols[f"s{i}"] = rng.choice(["alpha", "beta", "gamma", "delta", "epsilon"], rows)
    return pd.DataFrame(cols)


def bench_file():
    df = wide_frame(ROWS)
    m = WorksheetManager()
    m.load_df(df)
    kinds = [lambda i: step("SORT", COLUMN_LIST=[f"i{i % 10}"], ASCENDING_LIST=[True]),
             lambda i: step("RUN_FILTER", FILTER_EXPRESSION=f"col[i{i % 10}] >= {i}"),
             lambda i: step("RENAME_COLUMN", FROM_COLUMN_NAME="s0", TO_COLUMN_NAME=f"s0_{i}"),
             lambda i: step("RUN_FORMULA", NEW_COLUMN_NAME=f"n{i}", FORMULA_EXPRESSION="col[f0] * 2")]
    m.wbk.step_list = [kinds[i % 4](i) for i in range(SAVED_STEPS)]
    m.reset_col_view_stat_list()
    folder = tempfile.mkdtemp(prefix="mvl-bench-")
    ours_path = os.path.join(folder, "ours.mvl")
    theirs_path = os.path.join(folder, "theirs.zip")
    dest = DiskFileConnConf(file_path=ours_path)

    gc.collect()
    t0 = time.perf_counter()
    r = m.save_wbk(dest)
    t_save = time.perf_counter() - t0
    assert r.success, r.msgs
    other = WorksheetManager()
    gc.collect()
    t0 = time.perf_counter()
    r = other.load_wbk(dest)
    t_load = time.perf_counter() - t0
    assert r.success, r.msgs
    assert len(other.wbk.step_list) == SAVED_STEPS and other.wbk.df.shape == df.shape

    gc.collect()
    t0 = time.perf_counter()
    a, b = io.StringIO(), io.StringIO()
    m.wbk.original_df.to_csv(a, index=False)
    m.wbk.df.to_csv(b, index=False)
    text = json.dumps([vars(s) for s in m.wbk.step_list], indent=2)
    with zipfile.ZipFile(theirs_path, "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("worksheet.json", text)
        z.writestr("original.csv", a.getvalue())
        z.writestr("present.csv", b.getvalue())
    del a, b
    t_write = time.perf_counter() - t0
    gc.collect()
    t0 = time.perf_counter()
    with zipfile.ZipFile(theirs_path) as z:
        json.loads(z.read("worksheet.json"))
        back_o = pd.read_csv(io.BytesIO(z.read("original.csv")))
        back_p = pd.read_csv(io.BytesIO(z.read("present.csv")))
    t_read = time.perf_counter() - t0
    assert back_o.shape == back_p.shape == df.shape
    sizes = (os.path.getsize(ours_path), os.path.getsize(theirs_path))
    for p in (ours_path, theirs_path):
        os.unlink(p)
    os.rmdir(folder)
    return t_save, t_load, t_write, t_read, sizes


def plain_refresh(entries, columns):
    """What a user writes: entries by label, new ones for new labels, then 0..n-1 by the old order."""
    by_label = {}
    for e in entries:
        by_label.setdefault(e.col_name, []).append(e)
    out = []
    for i, c in enumerate(columns):
        found = by_label.get(c)
        out.append(found.pop(0) if found else ColViewStat(col_name=c, view_index=i))
    for i, e in enumerate(sorted(out, key=lambda e: e.view_index)):
        e.view_index = i
    return out


def bench_refresh():
    cols = [f"col_{i}" for i in range(WIDE)]
    df = pd.DataFrame([list(range(WIDE))], columns=cols)
    m = WorksheetManager()
    m.load_df(df)
    rows = []
    rng = np.random.default_rng(9)

    def timed(prepare, ours):
        best = float("inf")
        for _ in range(5):
            state = prepare()
            t0 = time.perf_counter()
            ours(state)
            best = min(best, time.perf_counter() - t0)
        return best

    def in_line():
        m.reset_col_view_stat_list()
        return [ColViewStat(col_name=c.col_name, view_index=c.view_index) for c in m.wbk.col_view_stat_list]

    def shuffled():
        m.reset_col_view_stat_list()
        perm = rng.permutation(WIDE) * 3  # distinct, with gaps
        for e, v in zip(m.wbk.col_view_stat_list, perm):
            e.view_index = int(v)
        return [ColViewStat(col_name=c.col_name, view_index=c.view_index) for c in m.wbk.col_view_stat_list]

    def dropped_half():
        m.reset_col_view_stat_list()
        m.wbk.df = df[cols[::2]]
        return [ColViewStat(col_name=c.col_name, view_index=c.view_index) for c in m.wbk.col_view_stat_list]

    def fresh():
        m.wbk.col_view_stat_list = []
        m.wbk.df = df
        return []

    for name, prepare, columns in (("view state in line", in_line, cols), ("indexes shuffled", shuffled, cols),
                                   ("half the columns dropped", dropped_half, cols[::2]),
                                   ("no view state yet", fresh, cols)):
        ours = timed(prepare, lambda s: m.refresh_col_view_stat())
        after = [c.view_index for c in m.wbk.col_view_stat_list]
        assert sorted(after) == list(range(len(columns)))
        theirs = timed(prepare, lambda s: plain_refresh(s, columns))
        rows.append((name, ours, theirs))
        m.wbk.df = df
    return rows


def main():
    print("## Worksheet manager (bench/worksheet.py)")
    print()
    print(f"pandas {pd.__version__}; ratio = ours / plain pandas or Python, one process, same data.")
    print()
    ours, theirs, left = bench_replay()
    print(f"### run_step_list: {STEPS} recorded steps on {ROWS:,} rows (one executor; best of 2)")
    print()
    print("| path | time (s) | ratio | target |")
    print("|---|---:|---:|---:|")
    print(f"| run_step_list (filter, formula, sort, rename, type change x 40) | {ours:.3f} | {ours / theirs:.3f} "
          f"| <= 1.10 |")
    print(f"| the same pandas calls written directly | {theirs:.3f} | 1.000 | |")
    print()
    print(f"{left:,} rows left after the filters.")
    print()
    t_save, t_load, t_write, t_read, (s_ours, s_theirs) = bench_file()
    ours, theirs = t_save + t_load, t_write + t_read
    print(f"### save_wbk + load_wbk: {ROWS:,} rows x 20 columns, {SAVED_STEPS:,} steps")
    print()
    print("| path | write (s) | read (s) | total (s) | ratio | target | file (MB) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    print(f"| save_wbk + load_wbk (temporary file, fsync, replace) | {t_save:.3f} | {t_load:.3f} | {ours:.3f} "
          f"| {ours / theirs:.3f} | <= 1.15 | {s_ours / 2**20:.1f} |")
    print(f"| to_csv x2 + json.dumps + zipfile, read_csv x2 | {t_write:.3f} | {t_read:.3f} | {theirs:.3f} | 1.000 "
          f"| | {s_theirs / 2**20:.1f} |")
    print()
    print(f"### refresh_col_view_stat: {WIDE:,} columns (best of 5)")
    print()
    print("| case | refresh_col_view_stat (ms) | plain Python refresh (ms) | ratio | target |")
    print("|---|---:|---:|---:|---:|")
    for name, ours, theirs in bench_refresh():
        print(f"| {name} | {ours * 1000:.1f} | {theirs * 1000:.1f} | {ours / theirs:.3f} | < 100 ms |")


if __name__ == "__main__":
    main()
