"""Node-only steps: has_node_only_step, analyze_node_sync_steps, the local refusal of inference."""
import pandas as pd
import pytest

from moravelcore import wrangle
from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf

from tests.wrangle.wrangle_helpers import mk

W = wrangle.WrangleC


def predict():
    return mk("NODE_PREDICT", NODE_MODEL_CONF_PATH="m.json", NEW_COLUMN_NAME="p", COLUMN_LIST=["a"])


def join(conf):
    return mk("JOIN", CONN_CONF=conf, LEFT_KEY_COLUMN_NAME="k", RIGHT_KEY_COLUMN_NAME="k",
              JOIN_TECHNIQUE="left", JOIN_SUFFIX_FOR_OVERLAP="_r", JOIN_SUMMARY_COLUMN=False)


A = mk("SORT", COLUMN_LIST=["a"])
B = mk("DELETE_COLUMNS", COLUMN_LIST=["b"])
C = mk("DELETE_COLUMNS", COLUMN_LIST=["c"])


def test_has_node_only_step():
    assert W.has_node_only_step([]) is False
    assert W.has_node_only_step((A, B)) is False
    p, later = predict(), join(DiskFileConnConf(file_path="x.csv"))
    assert W.has_node_only_step([p, later]) is True
    assert p.run_on_node is True  # marked while scanned
    marked = mk("SORT", COLUMN_LIST=["a"])
    marked.run_on_node = True
    assert W.has_node_only_step([marked]) is True
    assert W.has_node_only_step([join(InMemoryConnConf(df=pd.DataFrame()))]) is False
    assert W.has_node_only_step([join(DiskFileConnConf(file_path="x.csv"))]) is True
    assert W.has_node_only_step([join({"conn_type": "S3", "s3_bucket": "b", "s3_key": "k"})]) is True


def test_scan_stops_at_first_node_only_step():
    broken = mk("SORT", COLUMN_LIST=["a"])
    del broken.step_type  # reading it would fail
    assert W.has_node_only_step([predict(), broken]) is True
    with pytest.raises(AttributeError):
        W.has_node_only_step([A, broken])


disk_join = join(DiskFileConnConf(file_path="x.csv"))


@pytest.mark.parametrize(
    "current, new, expected",
    [
        ([], [], (False, False, False)),
        ([A, B], [A, B, "P"], (True, True, False)),
        ([A], [A, disk_join], (True, False, False)),
        ([A, B], [A, C], (False, False, True)),
        ([A, B], [A, C, "P"], (True, True, True)),
        ([A, B, C], [A, B], (False, False, True)),
        ([A, B], [A, B], (False, False, False)),
        ([A, disk_join], [A, disk_join], (True, False, False)),
    ],
)
def test_analyze_node_sync_steps(current, new, expected):
    new = [predict() if s == "P" else s for s in new]
    assert W.analyze_node_sync_steps(current, new) == expected
    assert W.analyze_node_sync_steps(current_steps_list=current, new_steps_list=new) == expected


def test_analyze_marks_new_steps_before_comparing():
    p1, p2 = predict(), predict()
    assert vars(p1) == vars(p2)
    assert W.analyze_node_sync_steps([p1], [p2]) == (True, True, True)


def test_analyze_argument_errors():
    with pytest.raises(TypeError):
        W.analyze_node_sync_steps(iter([A]), [A])
    with pytest.raises(TypeError):
        W.analyze_node_sync_steps([A])


def test_local_inference_needs_a_worker_node():
    with pytest.raises(SystemError, match="^Handling missing values using AI \\(infer\\) requires a Worker Node$"):
        W._step_node_handle_missing_infer(pd.DataFrame(), mk("NODE_HANDLE_MISSING_INFER"))
