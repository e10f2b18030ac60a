"""Steps run on the worksheet's own data frame: one step, a list of them, the
reset to the data as loaded, and the step dictionaries."""
import logging

import pandas as pd
import pytest

from tests.wbkm._wbkm_helpers import SP, ST, delete_step, filter_step, rename_step, sort_step, step
from moravelcore import wbkm
from moravelcore.req_base import InMemoryConnConf
from moravelcore.steps import Step
from moravelcore.wbk import ActivityState, ColViewStat
from moravelcore.wrangle import WrangleC


class CountingWrangle(WrangleC):
    made = 0

    def __init__(self):
        CountingWrangle.made += 1
        super().__init__()


@pytest.fixture
def counting(monkeypatch):
    CountingWrangle.made = 0
    monkeypatch.setattr(wbkm, "WrangleC", CountingWrangle)
    return CountingWrangle


def test_run_step_success(loaded, counting):
    df0 = loaded.wbk.df
    r = loaded.run_step(sort_step("a"))
    assert counting.made == 1
    assert loaded.wbk.df["a"].tolist() == [1, 2, 3] and loaded.wbk.df is not df0
    assert loaded.wbk.step_list[-1].step_type == ST.SORT
    assert r.success and r.details is None
    assert r.msg.startswith("Sort a Ascending completed in ") and r.msg.endswith(" seconds")
    last = loaded.wbk.activity_log_list[-1]
    assert (last.activity_state, last.activity_text) == (ActivityState.SUCCESSFUL, r.msg)


def test_run_step_with_executor_and_without_recording(loaded, counting):
    dpc = counting()
    r = loaded.run_step(sort_step("a"), dpc, record_step=False)
    assert counting.made == 1 and r.success and loaded.wbk.step_list == []
    assert loaded.wbk.df["a"].tolist() == [1, 2, 3]


@pytest.mark.parametrize("bad, error", [
    (step("NODE_RUN_SQL", CODE_BLOCK="select 1", TABLE_NAME="t"), "Node steps need to be run in the child class at the Node"),
    (Step(ST.LOAD, step_params={SP.CONN_CONF: InMemoryConnConf(df=pd.DataFrame())}), "Unknown step LOAD"),
])
def test_run_step_refused(loaded, bad, error):
    df0 = loaded.wbk.df
    r = loaded.run_step(bad)
    assert r.error and r.msg == f"{bad.get_friendly_name()} failed ({error})"
    assert error in r.details  # the trace text of the error
    assert loaded.wbk.df is df0 and loaded.wbk.step_list == []
    last = loaded.wbk.activity_log_list[-1]
    assert last.activity_state == ActivityState.ERROR
    assert last.activity_text == r.msg + "\nDetails: " + r.details


def test_error_without_text(loaded, monkeypatch):
    class Silent(WrangleC):
        def run_step(self, df, s):
            raise ValueError()
    r = loaded.run_step(sort_step("a"), Silent())
    assert r.msg == "Sort a Ascending failed ()"


def test_interrupts_pass_through(loaded):
    class Stop(WrangleC):
        def run_step(self, df, s):
            raise KeyboardInterrupt
    with pytest.raises(KeyboardInterrupt):
        loaded.run_step(sort_step("a"), Stop())
    with pytest.raises(KeyboardInterrupt):
        loaded.run_step_list([sort_step("a")], Stop())


def test_list_ok_fail_ok(loaded, counting):
    results = loaded.run_step_list([filter_step("col[a] > 1"), sort_step("nope"), sort_step("a")])
    assert [r.status for r in results] == ["success", "error", "success"]
    assert counting.made == 3  # no executor given: one per step
    assert loaded.wbk.df["a"].tolist() == [2, 3]
    assert [s.step_type for s in loaded.wbk.step_list] == [ST.RUN_FILTER, ST.SORT]
    assert loaded.wbk.step_list[1].step_params["COLUMN_LIST"] == ["a"]


def test_list_refreshes_the_view_after_each_step(loaded):
    seen = []

    class Spy(WrangleC):
        def run_step(self, df, s):
            seen.append([c.col_name for c in loaded.wbk.col_view_stat_list])
            return super().run_step(df, s)
    results = loaded.run_step_list([rename_step("a", "z"), sort_step("nope"), delete_step("b")], Spy())
    assert [r.status for r in results] == ["success", "error", "success"]
    assert seen == [["a", "b", "c"], ["z", "b", "c"], ["z", "b", "c"]]
    assert [(c.col_name, c.view_index) for c in loaded.wbk.col_view_stat_list] == [("z", 0), ("c", 1)]


def test_empty_list(loaded):
    lst = loaded.wbk.col_view_stat_list
    lst[0].is_hidden = True
    assert loaded.run_step_list([]) == []
    assert loaded.wbk.col_view_stat_list is lst and lst[0].is_hidden


def test_reset_then_empty_list(loaded, frame):
    load = Step(ST.LOAD, step_params={SP.CONN_CONF: InMemoryConnConf(df=frame)})
    loaded.wbk.step_list = [load, sort_step("a")]
    loaded.wbk.df = loaded.wbk.df.drop(columns=["a"])
    loaded.wbk.col_view_stat_list = [ColViewStat(col_name="b", view_index=4)]
    assert loaded.run_step_list([], reset_steps=True) == []
    assert loaded.wbk.df.equals(frame) and loaded.wbk.df is not loaded.wbk.original_df
    assert loaded.wbk.step_list == [load]
    assert [(c.col_name, c.view_index) for c in loaded.wbk.col_view_stat_list] == [("a", 0), ("b", 1), ("c", 2)]


def test_reset_with_recording_rebuilds_the_step_list(loaded, frame):
    load = Step(ST.LOAD, step_params={SP.CONN_CONF: InMemoryConnConf(df=frame)})
    loaded.wbk.step_list = [load, delete_step("b")]
    results = loaded.run_step_list([sort_step("a", False), sort_step("nope"), delete_step("c")], reset_steps=True)
    assert [r.status for r in results] == ["success", "error", "success"]
    assert [s.step_type for s in loaded.wbk.step_list] == [ST.LOAD, ST.SORT, ST.DELETE_COLUMNS]
    assert list(loaded.wbk.df.columns) == ["a", "b"] and loaded.wbk.df["a"].tolist() == [3, 2, 1]


@pytest.mark.parametrize("reset", [False, True])
def test_own_step_list_runs_each_step_once(loaded, frame, reset):
    load = Step(ST.LOAD, step_params={SP.CONN_CONF: InMemoryConnConf(df=frame)})
    loaded.wbk.step_list = [load, sort_step("a", False), rename_step("b", "bb")]
    loaded.wbk.df = frame.copy()
    results = loaded.run_step_list(loaded.wbk.step_list, WrangleC(), reset_steps=reset)
    assert [r.status for r in results] == ["error", "success", "success"]
    kinds = [s.step_type for s in loaded.wbk.step_list]
    assert kinds == ([ST.LOAD, ST.SORT, ST.RENAME_COLUMN] if reset
                     else [ST.LOAD, ST.SORT, ST.RENAME_COLUMN, ST.SORT, ST.RENAME_COLUMN])


@pytest.mark.parametrize("steps, n_ok", [(None, 0), ([sort_step("a"), None, sort_step("b")], 1)])
def test_walk_ends_on_an_error_outside_the_steps(loaded, moravel_records, steps, n_ok):
    results = loaded.run_step_list(steps)
    assert [r.status for r in results] == ["success"] * n_ok + ["error"]
    last = results[-1]
    assert last.msg == "Could not run steps"
    assert last.details.startswith(("TypeError: ", "AttributeError: ")) and "\n" in last.details
    errors = [r for r in moravel_records if r.levelno == logging.ERROR]
    assert [r.getMessage() for r in errors] == ["Could not run steps"] and errors[0].exc_info
    # the failure itself adds no activity entry
    assert len(loaded.wbk.activity_log_list) == n_ok


def test_reset_refused_without_an_original(frame):
    from moravelcore.wbk import Worksheet
    m = wbkm.WorksheetManager(Worksheet(keep_original_df=False))
    m.load_df(frame)
    steps = list(m.wbk.step_list)
    with pytest.raises(ValueError, match="keeps no original data"):
        m.reset_steps()
    assert m.wbk.df is frame and m.wbk.step_list == steps
    results = m.run_step_list([sort_step("a")], reset_steps=True)
    assert [r.msg for r in results] == ["Could not run steps"] and m.wbk.df is frame


def test_has_node_only_step():
    WM = wbkm.WorksheetManager
    assert WM.has_node_only_step([]) is False
    assert WM.has_node_only_step([sort_step("a")]) is False
    assert WM.has_node_only_step([sort_step("a"), step("NODE_RUN_SQL", CODE_BLOCK="x", TABLE_NAME="t")]) is True


def test_steps_dict_round_trip(loaded, moravel_records):
    assert loaded.get_steps_dict() == []
    loaded.wbk.step_list = [sort_step("a"), filter_step("col[a] > 1")]
    dicts = loaded.get_steps_dict()
    assert dicts[0] is vars(loaded.wbk.step_list[0])
    dicts[0]["run_on_node"] = True
    assert loaded.wbk.step_list[0].run_on_node is True
    assert loaded.get_steps_from_dict(None) == []
    back = loaded.get_steps_from_dict([dicts[1], "not a dict", {"step_type": "SORT", "step_params": {}}, dicts[0]])
    assert [s.step_type for s in back] == [ST.RUN_FILTER, ST.SORT]
    assert [r.getMessage() for r in moravel_records if r.levelno == logging.ERROR] == \
        ["Could not load step from dict"] * 2
