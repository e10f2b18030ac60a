"""The pandas-on-Spark branches, in local mode (one session for the run)."""
import os

import pandas as pd
import pytest

from moravelcore.base_def import MVLEng
from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf

from tests.wrangle.wrangle_helpers import mk, people, wc  # noqa: F401

pytestmark = pytest.mark.slow


@pytest.fixture
def ps(spark):
    import pyspark.pandas

    return pyspark.pandas


@pytest.fixture
def sdf(ps, people):
    return ps.from_pandas(people)


def local(frame):
    return frame.to_pandas().sort_index()


def test_engine_sort_and_group_by(wc, sdf):
    assert wc.get_eng(sdf) == MVLEng.SPARK
    got = wc.run_step(sdf, mk("SORT", COLUMN_LIST=["city", "age"], ASCENDING_LIST=[True, False])).to_pandas()
    assert got.index.tolist() == [0, 3, 1, 4, 2]
    grouped = wc.run_step(sdf, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"age": ["sum", "mean"]}))
    g = grouped.to_pandas().sort_values("city")
    assert list(g.columns) == ["city", "age_sum", "age_mean"] and g.values.tolist() == [["Oslo", 50, 25.0], ["Rome", 50, 25.0]]


@pytest.mark.parametrize("expr", [
    "col[age] > 20 and col[city] == 'Oslo'",
    "col[city] != BLANK and col[age] > 20",
    "col[city] == BLANK or col[score] ==  BLANK",
    "col[name].startswith('A')",
    "col[name].contains('o') or not (col[score] > 2)",
    "col[city] != 'Oslo'",  # a missing city is no Oslo, as pandas has it
    "col[age] > 100",
])
def test_filter_keeps_the_rows_pandas_keeps(wc, sdf, people, expr):
    step = mk("RUN_FILTER", FILTER_EXPRESSION=expr)
    got = local(wc.run_step(sdf, step))
    pd.testing.assert_frame_equal(got, wc.run_step(people, step))


def test_filter(wc, sdf):
    with pytest.raises(ValueError, match="does not give a truth value for each row"):
        wc.run_step(sdf, mk("RUN_FILTER", FILTER_EXPRESSION="col[age] + 1"))
    # An unknown column fails when the step runs, as on pandas; a reference
    # is a column's name, never a variable.
    for name in ("nope", "__pd_eval_local_SECRET"):
        with pytest.raises(KeyError, match=name):
            wc.run_step(sdf, mk("RUN_FILTER", FILTER_EXPRESSION=f"col[{name}] > 1"))
    for expr in ("col[age] == __pd_eval_local_SECRET", "__x > 1"):
        with pytest.raises(ValueError, match='names beginning with "__" are reserved'):
            wc.run_step(sdf, mk("RUN_FILTER", FILTER_EXPRESSION=expr))


def test_join_has_no_summary_column(wc, ps, sdf, capsys):
    right = ps.from_pandas(pd.DataFrame({"c": ["Oslo"], "cc": ["NO"]}))
    step = mk("JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME="city", RIGHT_KEY_COLUMN_NAME="c",
              JOIN_TECHNIQUE="Inner", JOIN_SUFFIX_FOR_OVERLAP="_r", JOIN_SUMMARY_COLUMN=True)
    got = wc.run_step(sdf, step).to_pandas()
    assert sorted(got["age"]) == [19, 31] and "_join_summary" not in got and "_merge" not in got
    assert capsys.readouterr().out == ""


def test_one_hot_and_categorical_map(wc, sdf, capsys):
    got = local(wc.run_step(sdf, mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX="c")))
    assert got["c_Oslo"].tolist() == [1, 0, 0, 1, 0] and got["c_Rome"].tolist() == [0, 1, 0, 0, 1]
    assert list(got.columns)[:4] == ["city", "age", "name", "score"]
    mapped = wc.run_step(sdf, mk("CATEGORICAL_MAP", COLUMN_NAME="name", COLUMN_SUFFIX="id"))
    assert mapped is sdf
    assert capsys.readouterr().out.startswith("Categorical mapping used: \n{")
    ids = local(mapped)["name_id"].tolist()
    assert sorted(ids[:2] + ids[3:]) == [1, 2, 3, 4]  # numbers; the missing name gets no code on Spark


def test_split_without_limit_expands_every_segment(wc, ps):
    sdf = ps.from_pandas(pd.DataFrame({"name": ["a,b,c", "d", None]}))
    got = local(wc.run_step(sdf, mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=",")))
    assert list(got.columns) == ["name", "name_1", "name_2", "name_3"]
    assert got.loc[0, ["name_1", "name_2", "name_3"]].tolist() == ["a", "b", "c"] and got.loc[1, "name_1"] == "d"
    one = local(wc.run_step(sdf, mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=",", NUMBER_OF_SPLITS=1)))
    assert one.loc[0, "name_2"] == "b,c"


def test_column_edits_and_missing_values(wc, sdf):
    wc.run_step(sdf, mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="maximum", COLUMN_LIST=["score"]))
    assert local(sdf)["score"].tolist() == [1.5, 4.5, 3.0, 4.5, 4.5]
    wc.run_step(sdf, mk("UPDATE_VALUES", COLUMN_NAME="age", OLD_VALUE="25", NEW_VALUE="26"))
    assert local(sdf)["age"].tolist() == [31, 26, 47, 19, 26]
    wc.run_step(sdf, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="age", COLUMN_TYPE="Text"))
    assert local(sdf)["age"].tolist()[0] == "31"
    wc.run_step(sdf, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="age", COLUMN_TYPE="Double"))
    assert local(sdf)["age"].tolist()[0] == 31.0
    renamed = wc.run_step(sdf, mk("RENAME_COLUMN", FROM_COLUMN_NAME="age", TO_COLUMN_NAME="years"))
    assert "years" in renamed.columns and "age" in sdf.columns


def test_save_writes_one_csv_file(wc, sdf, tmp_path):
    target = tmp_path / "s.csv"
    target.write_text("old\n")
    wc.run_step(sdf, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(target))))
    assert os.listdir(tmp_path) == ["s.csv"]
    back = pd.read_csv(target)
    assert list(back.columns) == ["city", "age", "name", "score"] and sorted(back["age"]) == [19, 25, 25, 31, 47]
