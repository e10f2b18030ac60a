"""Column statistics with their histogram, distinct values and their count."""
import logging

import numpy as np
import pandas as pd
import pytest

from moravelcore.wbk import ColStats


@pytest.fixture
def stats_mgr(mgr):
    mgr.load_df(pd.DataFrame({
        "num": [1.0, None, 3.0, 4.0, 10.0],
        "flag": [True, False, True, True, False],
        "text": list("abcde"),
        "empty": [np.nan] * 5,
        "inf": [1.0, np.inf, 2.0, 3.0, 4.0],
    }))
    return mgr


def test_numeric_column_with_missing_values(stats_mgr):
    s = stats_mgr.get_col_stats("num")
    assert isinstance(s, ColStats) and s.col_name == "num" and s.is_boolean_field is False
    assert s.stats["count"] == 4 and s.stats["max"] == 10
    assert s.hist_values.sum() == 4 and len(s.hist_values) == 10
    assert s.bin_edges[0] == 1.0 and s.bin_edges[-1] == 10.0 and len(s.bin_edges) == 11
    assert stats_mgr.wbk.df["num"].dtype == float  # read only


def test_boolean_column(stats_mgr):
    df = stats_mgr.wbk.df
    s = stats_mgr.get_col_stats("flag")
    assert s.is_boolean_field is True and s.stats["mean"] == pytest.approx(0.6)
    assert (s.bin_edges[0], s.bin_edges[-1]) == (0, 1) and s.hist_values.sum() == 5
    assert df["flag"].dtype == bool and stats_mgr.wbk.df is df


@pytest.mark.parametrize("dtype", ["boolean", "bool[pyarrow]"])
def test_boolean_column_with_a_missing_cell(mgr, dtype):
    # Kept as truths: statistics of another kind and numpy's warning on a
    # histogram of truths (boolean), no statistics at all (Arrow's).
    mgr.load_df(pd.DataFrame({"flag": pd.array([True, None, False, True], dtype=dtype)}))
    s = mgr.get_col_stats("flag")
    assert s.is_boolean_field is True and s.stats["count"] == 3 and s.stats["mean"] == pytest.approx(2 / 3)
    assert (s.bin_edges[0], s.bin_edges[-1]) == (0, 1) and s.hist_values.sum() == 3
    assert mgr.wbk.df["flag"].dtype == dtype


def test_all_missing_gives_the_empty_histogram(stats_mgr):
    s = stats_mgr.get_col_stats("empty")
    assert s.hist_values.tolist() == [0] * 10 and (s.bin_edges[0], s.bin_edges[-1]) == (0, 1)


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
@pytest.mark.parametrize("col", ["text", "inf", "nope", None])
def test_columns_without_statistics(stats_mgr, moravel_records, col):
    assert stats_mgr.get_col_stats(col) is None
    (rec,) = [r for r in moravel_records if r.levelno == logging.DEBUG]
    assert rec.getMessage() == f"Could not generate histogram for column {col}" and rec.exc_info


def test_no_data_frame(mgr):
    mgr.wbk.df = None
    assert mgr.get_col_stats("a") is None


def test_unique_values(mgr):
    mgr.load_df(pd.DataFrame({"v": [1, None, 1, 2]}))
    got = mgr.get_unique_values("v", 10)
    assert got[0] == 1 and np.isnan(got[1]) and got[2] == 2 and len(got) == 3
    assert len(mgr.get_unique_values("v", None)) == 3
    assert len(mgr.get_unique_values("v", 0)) == 0
    assert mgr.get_unique_values("v", -1).tolist()[-1] != 2
    assert mgr.get_unique_values_count("v") == 2
    with pytest.raises(KeyError):
        mgr.get_unique_values("nope", 3)
    with pytest.raises(KeyError):
        mgr.get_unique_values_count("nope")
    with pytest.raises(TypeError, match="col_name"):
        mgr.get_unique_values_count(5)
    with pytest.raises(TypeError):
        mgr.get_unique_values("v")  # rows_to_return has no default
