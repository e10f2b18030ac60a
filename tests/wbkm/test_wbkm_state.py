"""The manager object: construction, changes under the busy flag, the column
view state (reset, refresh, reorder) and delete."""
import logging
import threading

import pandas as pd
import pytest

from tests.wbkm._wbkm_helpers import sort_step
from moravelcore.gateway_manager import GatewayManager
from moravelcore.sky_node import CloudManager
from moravelcore.wbk import ColViewStat, SamplingSettings, Worksheet
from moravelcore.wbkm import WorksheetManager

FIELDS = ["logger", "running_on_node", "wbk", "node", "gateway_manager", "sock_client", "disk_file", "timer",
          "_save_conn_conf", "worker_uuid", "tab_name"]


def test_construction_defaults():
    threads = threading.active_count()
    m = WorksheetManager()
    assert list(vars(m)) == FIELDS
    assert isinstance(m.wbk, Worksheet) and m.wbk.df.empty and m.wbk.step_list == [] and m.wbk.busy is False
    assert vars(m.wbk.sampling_settings) == vars(SamplingSettings.create_empty())
    assert m.running_on_node is False
    assert (m.node, m.sock_client, m.worker_uuid, m.tab_name, m._save_conn_conf) == (None,) * 5
    assert isinstance(m.gateway_manager, GatewayManager) and isinstance(m.gateway_manager.cloud_manager, CloudManager)
    assert m.logger.logger.name == "moravel"
    assert threading.active_count() == threads  # no connection, no thread


def test_construction_with_worksheet_and_settings():
    cm = CloudManager()
    w = Worksheet()
    w.sampling_settings = "old"
    settings = SamplingSettings.create_empty()
    m = WorksheetManager(w, "node", cm, True, settings)
    assert m.wbk is w and w.sampling_settings is settings and m.node == "node" and m.running_on_node is True
    assert m.gateway_manager.cloud_manager is cm
    w.sampling_settings = "old"
    WorksheetManager(wbk=w)
    assert isinstance(w.sampling_settings, SamplingSettings)
    assert WorksheetManager.create_worksheet().wbk_uuid != w.wbk_uuid


def test_current_username_is_read_at_each_access(mgr, monkeypatch):
    from moravelcore.base_conf import base_conf_glbl
    assert mgr._current_username == base_conf_glbl.current_username
    monkeypatch.setattr(type(base_conf_glbl), "current_username", property(lambda s: "someone"))
    assert mgr._current_username == "someone"


class WatchedWorksheet(Worksheet):
    """Records the busy flag as it stands while the change is made."""

    def load_df(self, df, load_step=None):
        self.seen = self.busy
        if df is not None and "boom" in df.columns:
            raise RuntimeError("boom")
        super().load_df(df, load_step)


@pytest.mark.parametrize("was_busy", [False, True])
@pytest.mark.parametrize("df, error", [(pd.DataFrame({"a": [1]}), None),
                                       (None, "Dataframe to load = None"),
                                       (pd.DataFrame({"boom": [1]}), "boom")])
def test_load_df_busy_flag(was_busy, df, error):
    w = WatchedWorksheet()
    m = WorksheetManager(w)
    w.busy = was_busy
    step = sort_step("a")
    if error:
        with pytest.raises((AssertionError, RuntimeError), match=error):
            m.load_df(df, load_step=step)
        assert w.step_list == []
    else:
        m.load_df(df, load_step=step)
        assert w.df is df and w.original_df.equals(df) and w.step_list == [step]
    assert w.seen is True
    assert w.busy is was_busy


@pytest.mark.parametrize("was_busy", [False, True])
def test_update_df_and_steps(mgr, frame, was_busy):
    mgr.wbk.busy = was_busy
    mgr.update_df(frame)
    assert mgr.wbk.df is frame and mgr.wbk.original_df.empty and mgr.wbk.busy is was_busy
    steps = [sort_step("a"), sort_step("b")]
    mgr.update_steps(steps)
    steps.append(sort_step("c"))
    assert len(mgr.wbk.step_list) == 2 and mgr.wbk.step_list[0] is steps[0] and mgr.wbk.busy is was_busy
    with pytest.raises(TypeError):
        mgr.update_steps(5)
    assert mgr.wbk.busy is was_busy and len(mgr.wbk.step_list) == 2


def test_update_df_none_never_touches_the_flag():
    class Strict(Worksheet):
        @property
        def busy(self):
            raise AssertionError("flag read")
    m = WorksheetManager(Strict())
    with pytest.raises(AssertionError, match="^Dataframe to update = None$"):
        m.update_df(None)


def view(m):
    return [(c.col_name, c.view_index) for c in m.wbk.col_view_stat_list]


def test_reset_col_view_stat_list_in_place(loaded):
    lst = loaded.wbk.col_view_stat_list
    loaded.wbk.col_view_stat_list.append(ColViewStat(col_name="gone", view_index=9))
    loaded.reset_col_view_stat_list()
    assert loaded.wbk.col_view_stat_list is lst
    assert view(loaded) == [("a", 0), ("b", 1), ("c", 2)]
    assert all((c.is_hidden, c.is_selected, c.width, c.select_order) == (False, False, -1, -1) for c in lst)


def test_view_state_is_left_alone_on_the_node(frame):
    m = WorksheetManager(running_on_node=True)
    m.load_df(frame)
    m.reset_col_view_stat_list()
    m.refresh_col_view_stat()
    assert m.wbk.col_view_stat_list == []


def test_refresh_keeps_what_was_set_and_adds_new_columns(loaded):
    b = ColViewStat(col_name="b", view_index=0)
    b.is_hidden = True
    a = ColViewStat(col_name="a", view_index=1)
    loaded.wbk.col_view_stat_list = [b, a]
    loaded.refresh_col_view_stat()
    lst = loaded.wbk.col_view_stat_list
    assert view(loaded) == [("a", 1), ("b", 0), ("c", 2)]
    assert lst[0] is a and lst[1] is b and b.is_hidden


def test_refresh_drops_gone_columns(loaded):
    loaded.wbk.df = loaded.wbk.df.drop(columns=["b"])
    before = loaded.wbk.col_view_stat_list
    loaded.refresh_col_view_stat()
    assert view(loaded) == [("a", 0), ("c", 1)] and loaded.wbk.col_view_stat_list is not before


def test_refresh_repeated_labels_take_one_entry_each(mgr, moravel_records):
    df = pd.DataFrame([[1, 2, 3]], columns=["a", "a", "b"])
    mgr.load_df(df)
    mgr.reset_col_view_stat_list()
    first, second, _ = mgr.wbk.col_view_stat_list
    mgr.refresh_col_view_stat()
    lst = mgr.wbk.col_view_stat_list
    assert lst[0] is first and lst[1] is second
    assert view(mgr) == [("a", 0), ("a", 1), ("b", 2)]
    assert not [r for r in moravel_records if r.getMessage() == "Could not exit loop.."]


def test_refresh_without_data_or_columns(mgr):
    mgr.wbk.df = None
    mgr.refresh_col_view_stat()
    mgr.wbk = None
    mgr.refresh_col_view_stat()
    m = WorksheetManager()
    m.load_df(pd.DataFrame())
    m.reset_col_view_stat_list()
    m.refresh_col_view_stat()
    assert m.wbk.col_view_stat_list == []


def test_reset_without_data_fails_after_emptying(mgr):
    mgr.wbk.col_view_stat_list.append(ColViewStat(col_name="a", view_index=0))
    mgr.wbk.df = None
    with pytest.raises(AttributeError):
        mgr.reset_col_view_stat_list()
    assert mgr.wbk.col_view_stat_list == []


@pytest.mark.parametrize("before, after", [
    ([5, 7], [0, 1]),
    ([1, 1, 1], [0, 1, 2]),
    ([0, 0], [0, 1]),
    ([0, 2, 1, 1], [0, 2, 1, 3]),
    ([-1, -1], [-1, 1]),
    ([2, 0, 1], [2, 0, 1]),
    ([10, 30, 20], [0, 2, 1]),
    ([], []),
])
def test_reorder_table(mgr, before, after):
    mgr.wbk.col_view_stat_list = [ColViewStat(col_name=f"c{i}", view_index=v) for i, v in enumerate(before)]
    mgr.reorder_col_view_index()
    assert [c.view_index for c in mgr.wbk.col_view_stat_list] == after
    assert all(type(c.view_index) is int for c in mgr.wbk.col_view_stat_list)


def test_reorder_gives_up_on_an_entry_listed_twice(mgr, moravel_records):
    e = ColViewStat(col_name="a", view_index=0)
    other = ColViewStat(col_name="b", view_index=1)
    mgr.wbk.col_view_stat_list = [e, e, other]
    mgr.reorder_col_view_index()
    assert [r.getMessage() for r in moravel_records if r.levelno == logging.DEBUG].count("Could not exit loop..") == 1


def test_delete_releases_both_frames(loaded):
    loaded.delete()
    assert getattr(loaded.wbk, "df", None) is None and getattr(loaded.wbk, "original_df", None) is None


def reorder_as_described(values):
    """The attempt loop, step by step, on plain numbers (distinct entries)."""
    v = list(values)
    n = len(v)
    for i in range(n):
        for _ in range(10000):
            at = [k for k in range(n) if v[k] == i]
            if not at:
                above = [k for k in range(n) if v[k] > i]
                k = min(above, key=lambda k: (v[k], k)) if above else n - 1
                v[k] = i
                continue
            if len(at) >= 2:
                for k in at[1:]:
                    v[k] = i + 1
                continue
            break
    return v


def test_reorder_matches_the_attempt_loop_on_random_indexes(mgr):
    import random
    rng = random.Random(11)
    for _ in range(400):
        n = rng.randint(1, 12)
        values = [rng.choice([rng.randint(-3, 15), rng.randint(0, 3)]) for _ in range(n)]
        if rng.random() < 0.2:
            values = [float(x) + rng.choice([0, 0.5]) for x in values]
        mgr.wbk.col_view_stat_list = [ColViewStat(col_name=f"c{i}", view_index=x) for i, x in enumerate(values)]
        mgr.reorder_col_view_index()
        assert [c.view_index for c in mgr.wbk.col_view_stat_list] == reorder_as_described(values), values
