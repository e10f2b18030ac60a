"""Sort and group-by steps."""
import pandas as pd
import pytest

from tests.wrangle.wrangle_helpers import mk, people, wc  # noqa: F401


def test_sort_mixed_directions_keeps_labels(wc, people):
    got = wc.run_step(people, mk("SORT", COLUMN_LIST=["city", "age"], ASCENDING_LIST=[True, False]))
    assert got.index.tolist() == [0, 3, 1, 4, 2]
    assert people.index.tolist() == [0, 1, 2, 3, 4]


@pytest.mark.parametrize("params", [{}, {"ASCENDING_LIST": []}])
def test_sort_ascending_by_default(wc, people, params):
    got = wc.run_step(people, mk("SORT", COLUMN_LIST=["age", "name"], **params))
    assert got["age"].tolist() == [19, 25, 25, 31, 47] and got.index.tolist() == [3, 1, 4, 0, 2]


def test_sort_errors(wc, people):
    with pytest.raises(ValueError):
        wc.run_step(people, mk("SORT", COLUMN_LIST=["age", "name"], ASCENDING_LIST=[True]))
    with pytest.raises(KeyError):
        wc.run_step(people, mk("SORT", COLUMN_LIST=["nope"]))


def test_group_by_flattens_names(wc, people):
    agg = {"age": ["sum", "mean"], "score": ["max"]}
    got = wc.run_step(people, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT=agg))
    assert list(got.columns) == ["city", "age_sum", "age_mean", "score_max"]
    assert got.index.tolist() == [0, 1]
    assert got[["city", "age_sum", "age_mean"]].values.tolist() == [["Oslo", 50, 25.0], ["Rome", 50, 25.0]]
    assert got["score_max"].iloc[0] == 4.5 and pd.isna(got["score_max"].iloc[1])


def test_group_by_two_keys(wc, people):
    got = wc.run_step(people, mk("GROUP_BY", COLUMN_LIST=["city", "age"], GROUP_BY_AGG_DICT={"name": ["count"]}))
    assert list(got.columns) == ["city", "age", "name_count"]
    assert got[["city", "age"]].values.tolist() == [["Oslo", 19], ["Oslo", 31], ["Rome", 25]]


def test_group_by_single_text_instead_of_list(wc, people):
    with pytest.raises(ValueError, match="Length mismatch"):
        wc.run_step(people, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"age": "sum"}))
