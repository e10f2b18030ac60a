"""Fixtures of the worksheet manager tests: a manager, a small frame loaded into it, a private home folder."""
import pandas as pd
import pytest

from moravelcore.wbkm import WorksheetManager
from tests.support.home import home_fixture

# A home folder of its own, /.../user, with a sibling /.../user2.
home = home_fixture("user", siblings=("user2",))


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
