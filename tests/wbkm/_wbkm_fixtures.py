"""Shared pieces of the worksheet manager tests: a manager, step builders, a
private home folder."""
import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wbkm import WorksheetManager

SP, ST = StepParam, StepType


def step(kind, **params):
    return Step.create_from_dict({"step_type": kind, "step_params": params, "run_on_node": False})


def sort_step(col, asc=True):
    return step("SORT", COLUMN_LIST=[col], ASCENDING_LIST=[asc])


def filter_step(expr):
    return step("RUN_FILTER", FILTER_EXPRESSION=expr)


def rename_step(old, new):
    return step("RENAME_COLUMN", FROM_COLUMN_NAME=old, TO_COLUMN_NAME=new)


def delete_step(*cols):
    return step("DELETE_COLUMNS", COLUMN_LIST=list(cols))


@pytest.fixture
def mgr():
    return WorksheetManager()


@pytest.fixture
def frame():
    return pd.DataFrame({"a": [3, 1, 2], "b": ["x", "y", "z"], "c": [1.5, 2.5, None]})


@pytest.fixture
def loaded(mgr, frame):
    mgr.load_df(frame)
    mgr.reset_col_view_stat_list()
    return mgr


@pytest.fixture
def home(tmp_path, monkeypatch):
    """A home folder of its own, /.../user, with a sibling /.../user2."""
    h = tmp_path / "user"
    h.mkdir()
    (tmp_path / "user2").mkdir()
    monkeypatch.setenv("HOME", str(h))
    return h
