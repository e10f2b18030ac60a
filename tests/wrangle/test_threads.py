"""A host that runs worksheets on threads: steps, formulas, worksheet saves
and loads from eight threads at once give what they give one after the
other, and pandas' options, numpy's error settings and the warnings filters
stay as the host set them (pandas' options also while the steps run). The custom code step
runs the user's code under the host's own pandas setting."""
import os
import sys
import threading
import warnings

import numpy as np
import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf
from moravelcore.steps import Step
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC

from tests.wrangle.wrangle_helpers import mk

PANDAS2 = int(pd.__version__.split(".")[0]) < 3
THREADS = 8
ROUNDS = 3

# The options a step could be tempted to set; on pandas 3 the pandas 2
# options are deprecated (reading them warns), so only the others are read.
OPTIONS = ["compute.use_numexpr", "mode.string_storage", "display.max_rows"] + (
    ["mode.chained_assignment", "future.no_silent_downcasting", "mode.copy_on_write", "future.infer_string"]
    if PANDAS2 else [])

# Assigns into the frame it is given, which came out of a filter.
CODE = "def add_g(df):\n    df['g'] = df['a'] * 10\n    return df\n"


def step(kind, **params):
    return Step.create_from_dict({"step_type": kind, "step_params": params, "run_on_node": False})


STEPS = [
    step("RUN_FILTER", FILTER_EXPRESSION="col[a] > 3 and col[b] != BLANK"),
    step("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["c"]),
    step("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["t"], HANDLE_MISSING_CUSTOM_VALUE="none"),
    step("RUN_FORMULA", NEW_COLUMN_NAME="d", FORMULA_EXPRESSION="col[a] * 2 + LEN(col[b])"),
    step("RUN_FORMULA", NEW_COLUMN_NAME="e", FORMULA_EXPRESSION='IF(col[c] > 50, "big", "small")'),
    step("RUN_FORMULA", NEW_COLUMN_NAME="m", FORMULA_EXPRESSION="MAX(col[a], col[c])"),  # row by row
    step("RUN_CODE", CODE_BLOCK=CODE, CODE_BLOCK_IS_ENCODED=False),
    step("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete", COLUMN_LIST=["c"]),
    step("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["c"], HANDLE_MISSING_CUSTOM_VALUE="0"),
    step("SORT", COLUMN_LIST=["d", "a"], ASCENDING_LIST=[False, True]),
    step("GROUP_BY", COLUMN_LIST=["e"], GROUP_BY_AGG_DICT={"a": ["sum", "mean"], "m": ["max"]}),
]


def frame(i):
    n = 400
    k = np.arange(n)
    return pd.DataFrame({
        "a": (k * 7 + i) % 13,
        "b": [None if j % 9 == 0 else "x" * (j % 5) for j in k],
        "c": [None if j % 4 == 0 else float(j % 97 + i) for j in k],
        "t": [None if j % 3 == 0 else f"t{j % 7}" for j in k],
    })


def worksheet(i, wc, folder):
    """Worksheet i replayed, saved and opened again: what the host would look at."""
    source = frame(i)  # alive throughout: the filter's rows are taken from it
    m = WorksheetManager()
    m.load_df(source)
    results = m.run_step_list(STEPS, dpc=wc)
    failed = [(r.msg, r.details) for r in results if r.status != "success"]
    path = os.path.join(folder, f"w{i}.mvl")
    saved = m.save_wbk(DiskFileConnConf(file_path=path))
    other = WorksheetManager()
    opened = other.load_wbk(DiskFileConnConf(file_path=path))
    one = WrangleC.instant_eval('IF(col[a] > 3, CONCAT(col[t], "!"), "no")', source, i, [])
    return {"failed": failed, "saved": (saved.status, saved.msg), "opened": (opened.status, opened.msg),
            "df": m.wbk.df, "reopened": other.wbk.df, "steps": len(other.wbk.step_list), "one": one}


# pandas' own helpers run a few numpy calls inside a warnings.catch_warnings()
# of their own (pandas_dtype, the cast to integers, and on pandas 2 the insert
# of every new column); threads taking turns as often as here can leave such
# an entry behind. No step can avoid them: they are not counted.
PANDAS_OWN = {
    ("always", None, DeprecationWarning),
    ("ignore", None, UserWarning),
    ("ignore", None, RuntimeWarning),
    ("ignore", "NumPy will stop allowing conversion of out-of-bound Python int", DeprecationWarning),
    ("ignore", "The behavior of Index.insert with object-dtype is deprecated", FutureWarning),
}


def pandas_own(entry):
    action, message, category, module = entry[:4]
    return module is None and (action, message and message.pattern, category) in PANDAS_OWN


def host_state():
    filters = [f for f in warnings.filters if not pandas_own(f)]
    return (filters, {k: pd.get_option(k) for k in OPTIONS}, np.geterr())


HOSTS = ["raise", "warn"] if PANDAS2 else [None]


@pytest.mark.parametrize("chained", HOSTS)
def test_worksheets_on_eight_threads_give_the_serial_results_and_leave_the_host_alone(tmp_path, chained):
    saved_option = pd.get_option("mode.chained_assignment") if PANDAS2 else None
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        if PANDAS2:
            pd.set_option("mode.chained_assignment", chained)
        try:
            wc = WrangleC()
            (tmp_path / "serial").mkdir()
            serial = [worksheet(i, wc, str(tmp_path / "serial")) for i in range(THREADS)]
            for r in serial:
                assert r["failed"] == [] and r["saved"][0] == "success" and r["opened"][0] == "success"
            before, environ = host_state(), dict(os.environ)

            # A watcher samples pandas' options while the threads run. (The
            # warnings filters are compared afterwards only: pandas' own
            # functions save and restore them around some of their calls.)
            changed, stop = [], threading.Event()

            def watch():
                while not stop.is_set():
                    now = host_state()[1]
                    if now != before[1] and len(changed) < 5:
                        changed.append(now)
                    stop.wait(0.0005)

            got, errors = {}, []
            start = threading.Barrier(THREADS, timeout=30)

            def run(i):
                try:
                    for r in range(ROUNDS):
                        start.wait()
                        got[i, r] = worksheet(i, wc, str(tmp_path))
                except BaseException as e:  # reported by the main thread
                    errors.append((i, repr(e)))
                    start.abort()

            watcher = threading.Thread(target=watch, daemon=True)
            workers = [threading.Thread(target=run, args=(i,), daemon=True) for i in range(THREADS)]
            # Threads take turns often, so a step that saves and restores
            # process-wide state is caught in the middle of it.
            interval = sys.getswitchinterval()
            sys.setswitchinterval(1e-5)
            try:
                watcher.start()
                for t in workers:
                    t.start()
                for t in workers:
                    t.join(timeout=45)
            finally:
                sys.setswitchinterval(interval)
                stop.set()
                watcher.join(timeout=5)
            assert not any(t.is_alive() for t in workers), "a worksheet thread did not finish"
            assert errors == []
            after = host_state()
        finally:
            if PANDAS2:
                pd.set_option("mode.chained_assignment", saved_option)

    assert changed == [] and after == before
    assert dict(os.environ) == environ
    for (i, r), res in got.items():
        want = serial[i]
        assert res["failed"] == [] and res["saved"] == want["saved"] and res["opened"] == want["opened"]
        pd.testing.assert_frame_equal(res["df"], want["df"])
        pd.testing.assert_frame_equal(res["reopened"], want["reopened"])
        assert res["steps"] == want["steps"] == len(STEPS)
        assert res["one"] == want["one"] or (pd.isna(res["one"]) and pd.isna(want["one"]))
    assert len(got) == THREADS * ROUNDS
    assert sorted(os.listdir(tmp_path)) == sorted(["serial"] + [f"w{i}.mvl" for i in range(THREADS)])


# The custom code step sets no pandas option: the user's code runs under the
# host's. Its own assignment into the frame it is given (rows a filter kept,
# while the frame they came from lives on) never warns; an assignment into a
# slice of its own warns or raises as the host's option says.
OWN_SLICE = "def pick(df):\n    top = df[df['a'] > 2]\n    top['b'] = 0\n    return top\n"
INTO_FRAME = "def pick(df):\n    df['b'] = 0\n    return df\n"


@pytest.mark.skipif(not PANDAS2, reason="pandas 3 has no chained-assignment option (it copies on write)")
@pytest.mark.parametrize(
    "chained, code, expect",
    [
        ("raise", INTO_FRAME, None),
        ("warn", INTO_FRAME, None),
        ("raise", OWN_SLICE, getattr(pd.errors, "SettingWithCopyError", None)),
        ("warn", OWN_SLICE, getattr(pd.errors, "SettingWithCopyWarning", None)),
        (None, OWN_SLICE, None),
    ],
)
def test_code_step_runs_under_the_hosts_chained_assignment_setting(chained, code, expect):
    wc = WrangleC()
    source = pd.DataFrame({"a": [1, 2, 3, 4], "b": [5, 6, 7, 8]})
    kept = wc.run_step(source, mk("RUN_FILTER", FILTER_EXPRESSION="col[a] > 1"))
    saved = pd.get_option("mode.chained_assignment")
    pd.set_option("mode.chained_assignment", chained)
    try:
        run = lambda: wc.run_step(kept, mk("RUN_CODE", CODE_BLOCK=code, CODE_BLOCK_IS_ENCODED=False))  # noqa: E731
        if expect is pd.errors.SettingWithCopyError:  # the host's own setting reaches the code
            with pytest.raises(expect):
                run()
        elif expect is not None:
            with pytest.warns(expect):
                out = run()
        else:
            out = run()
        assert pd.get_option("mode.chained_assignment") == chained
    finally:
        pd.set_option("mode.chained_assignment", saved)
    if expect is not pd.errors.SettingWithCopyError:
        assert out["b"].tolist() == [0] * len(out)


@pytest.mark.skipif(not PANDAS2, reason="pandas 3 has no chained-assignment option (it copies on write)")
@pytest.mark.parametrize(
    "first",
    [mk("RUN_FILTER", FILTER_EXPRESSION="col[a] > 1"),
     mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete", COLUMN_LIST=["c"])],
    ids=["filter", "delete-missing"],
)
def test_rows_kept_by_a_step_take_later_columns_under_raise(first):
    # The frame the rows came from is alive, so pandas 2 would see a copy.
    wc = WrangleC()
    source = pd.DataFrame({"a": [1, 2, 3, 4], "c": [None, 1.0, None, 3.0], "t": ["x", None, "y", None]})
    saved = pd.get_option("mode.chained_assignment")
    pd.set_option("mode.chained_assignment", "raise")
    try:
        out = wc.run_step(source, first)
        for s in [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["t", "c"],
                     HANDLE_MISSING_CUSTOM_VALUE="0"),
                  mk("RUN_FORMULA", NEW_COLUMN_NAME="d", FORMULA_EXPRESSION="col[a] + 1"),
                  mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["c"])]:
            out = wc.run_step(out, s)
    finally:
        pd.set_option("mode.chained_assignment", saved)
    assert out["d"].tolist() == (out["a"] + 1).tolist()
    assert not out.isna().any().any()
    assert source["c"].isna().sum() == 2  # the host's frame keeps its cells
