"""Loading: the way chosen by configuration and file name, the LOAD step and
the activity entry of each outcome, and the errors that reach the caller."""
import os

import pandas as pd
import pytest

from tests.wbkm._wbkm_helpers import SP, ST
from moravelcore import wbkm
from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf, PandasEngConf, S3ConnConf
from moravelcore.wbk import ActivityState
from moravelcore.wbkm import WorksheetManager


class Recording:
    """The manager's file reader, recording which reader a path went to."""

    def __init__(self, real):
        self.real, self.calls = real, []

    def load_csv(self, **kw):
        self.calls.append(("csv", kw))
        return self.real.load_csv(**kw)

    def load_non_csv(self, path):
        self.calls.append(("non_csv", path))
        return self.real.load_non_csv(path)


@pytest.fixture
def files(tmp_path, frame):
    frame.to_csv(tmp_path / "d.csv", index=False)
    frame.to_csv(tmp_path / "D.CSV", index=False)
    frame.to_csv(tmp_path / "d.part", index=False)
    frame.to_csv(tmp_path / "d.MVL", index=False)
    m = WorksheetManager()
    m.load_df(frame)
    m.save_wbk(DiskFileConnConf(file_path=str(tmp_path / "w.mvl")))
    return tmp_path


@pytest.mark.parametrize("name, reader", [("d.csv", "csv"), ("d.part", "csv"), ("D.CSV", "non_csv"),
                                          ("d.MVL", "non_csv")])
def test_local_routing(mgr, files, frame, name, reader):
    mgr.disk_file = Recording(mgr.disk_file)
    conf = DiskFileConnConf(file_path=str(files / name), sampling_method="TOP", sample_size=2)
    r = mgr.load(conf, encoding="latin-1", estimated_row_count=7)
    (kind, arg), = mgr.disk_file.calls
    assert kind == reader
    if name == "d.MVL":  # not taken for a worksheet file; the reader knows no such format
        assert r.error and "Unsupported file type: .mvl" in r.msg and mgr.wbk.step_list == []
        return
    assert r.success, r.msgs
    if reader == "csv":
        assert arg == dict(file_path=str(files / name), encoding="latin-1", sampling="TOP", samples=2,
                           estimated_row_count=7)
        assert len(mgr.wbk.df) == 2
    else:
        assert arg == str(files / name)
        pd.testing.assert_frame_equal(mgr.wbk.df, frame)
    (s,) = mgr.wbk.step_list
    assert s.step_type == ST.LOAD and s.step_params == {SP.CONN_CONF: conf}
    assert r.msg == f"{s.get_friendly_name()} completed in {r.msg.split(' in ')[-1]}"
    last = mgr.wbk.activity_log_list[-1]
    assert (last.activity_state, last.activity_text) == (ActivityState.SUCCESSFUL, r.msg)
    assert mgr.wbk.original_df.equals(mgr.wbk.df)


def test_worksheet_file_way(mgr, files):
    old = mgr.wbk
    r = mgr.load(DiskFileConnConf(file_path=str(files / "w.mvl")))
    assert r.success and r.msg.startswith("Worksheet load completed in ") and r.msg.endswith(" seconds")
    assert mgr.wbk is not old and mgr.wbk.step_list == []
    assert mgr.wbk.activity_log_list[-1].activity_text == r.msg
    r = mgr.load(DiskFileConnConf(file_path=str(files / "nothing.mvl")))
    assert r.error and mgr.wbk.activity_log_list[-1].activity_text == r.msg
    assert r.msg.startswith("Could not load Worksheet")


def test_home_expansion_of_the_first_tilde_only(mgr, home, frame):
    (home / "a~b.csv").write_text(frame.to_csv(index=False))
    conf = DiskFileConnConf(file_path="~/a~b.csv")
    assert mgr.load(conf).success
    assert conf.file_path == f"{home}/a~b.csv"
    assert mgr.wbk.step_list[0].step_params[SP.CONN_CONF].file_path == f"{home}/a~b.csv"
    # the earlier "~2" form of a sibling folder is the home folder followed by "2"
    os.makedirs(f"{home}2", exist_ok=True)
    (home.parent / "user2" / "x.csv").write_text(frame.to_csv(index=False))
    assert mgr.load(DiskFileConnConf(file_path="~2/x.csv")).success


def test_local_failure_is_recorded(mgr, tmp_path):
    conf = DiskFileConnConf(file_path=str(tmp_path / "gone.csv"))
    r = mgr.load(conf)
    assert r.error and r.msg.startswith("Error while loading file\n\nFileNotFoundError occurred: ")
    assert mgr.wbk.step_list == []
    last = mgr.wbk.activity_log_list[-1]
    assert last.activity_state == ActivityState.ERROR
    assert last.activity_text.startswith(f"Loading Local Files {conf.file_path}. Error while loading file")


def test_in_memory_way(mgr, frame):
    eng = PandasEngConf()
    conf = InMemoryConnConf(df=frame)
    r = mgr.load(conf, node_eng_conf=eng, encoding=5, estimated_row_count="x", pool="whatever")
    assert r.success and mgr.wbk.df is frame
    assert mgr.wbk.step_list[0].step_params == {SP.CONN_CONF: conf, SP.NODE_ENG_CONF: eng}
    assert mgr.load(InMemoryConnConf(df=frame.head(1))).success
    assert len(mgr.wbk.step_list) == 2 and len(mgr.wbk.df) == 1


def test_errors_that_reach_the_caller(mgr, tmp_path, frame):
    frame.to_csv(tmp_path / "d.csv", index=False)
    with pytest.raises(TypeError, match="encoding"):
        mgr.load(DiskFileConnConf(file_path=str(tmp_path / "d.csv")), encoding=5)
    with pytest.raises(AssertionError, match="^Dataframe to load = None$"):
        mgr.load(InMemoryConnConf(df=None))
    assert mgr.wbk.step_list == [] and mgr.wbk.activity_log_list == []


def test_node_way_without_a_node(mgr):
    mgr.timer.start()
    before = mgr.timer.seconds_passed()
    with pytest.raises(SystemError, match="^Need a Worker Node for connection: Amazon S3 s3://b/k.csv$"):
        mgr.load(S3ConnConf(s3_bucket="b", s3_key="k.csv"))
    assert mgr.wbk.step_list == [] and mgr.wbk.activity_log_list == []
    assert mgr.timer.seconds_passed() >= before  # not restarted


def test_load_from_local_refuses_a_conf_of_another_kind(mgr):
    from moravelcore.steps import Step
    s = Step(ST.LOAD, step_params={SP.CONN_CONF: S3ConnConf(s3_bucket="b", s3_key="k")})
    r = mgr._load_from_local(s, "utf-8", 0)
    assert r.error and r.msg.startswith("Error while loading file\n\nAssertionError occurred")
