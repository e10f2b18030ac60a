"""Dispatch of the RAPIDS and Dask-on-RAPIDS branches, through stand-in frames."""
import sys

import pandas as pd
import pytest

from moravelcore.base_def import MVLEng
from moravelcore.req_base import DiskFileConnConf

import tests.wrangle.cudf_standins as cs
from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401

ENGINES = [(cs.CudfStandInDataFrame, MVLEng.RAPIDS), (cs.DaskCudfStandInDataFrame, MVLEng.RAPIDS_DASK)]


@pytest.fixture(autouse=True)
def calls(monkeypatch):
    cs.CALLS.clear()
    monkeypatch.setitem(sys.modules, "cudf", cs.EngineModuleStandIn("cudf"))
    monkeypatch.setitem(sys.modules, "dask_cudf", cs.EngineModuleStandIn("dask_cudf"))
    return cs.CALLS


@pytest.fixture(params=ENGINES, ids=["rapids", "rapids_dask"])
def frame(request):
    cls, eng = request.param
    df = cls({"Age": [31, 25, 47], "city": ["b", "a", "b"], "x": [1.0, 2.0, 1.0], "s": ["a,b", "c", "d,e,f"]})
    return df, eng


def test_engine_names(wc, frame):
    df, eng = frame
    assert wc.get_eng(df) == eng


def test_filter_uses_bare_column_names(wc, frame, calls):
    df, _ = frame
    got = wc.run_step(df, mk("RUN_FILTER", FILTER_EXPRESSION="col[Age] > 30"))
    assert calls == [("query", "Age > 30", {})] and got.index.tolist() == [0, 2]
    calls.clear()
    # the python engine only for the text tests
    wc.run_step(df, mk("RUN_FILTER", FILTER_EXPRESSION="col[city] != BLANK"))
    wc.run_step(df, mk("RUN_FILTER", FILTER_EXPRESSION="col[city].startswith('a')"))
    assert calls == [("query", "city .notnull()", {}),
                     ("query", "city.str.startswith(na=False, pat='a')", {"engine": "python"})]


def test_one_hot_uses_the_frames_own_encoder(wc, frame, calls):
    df, _ = frame
    got = wc.run_step(df, mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX="c"))
    assert calls == [("one_hot_encoding", "city", "c", ["b", "a"])]
    assert got["c_a"].tolist() == [0, 1, 0]


def test_one_hot_without_the_frames_encoder_uses_get_dummies(wc, calls):
    df = cs.EncoderlessCudfStandInDataFrame({"city": ["b", "a", "b"]})
    got = wc.run_step(df, mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX="c"))
    assert calls == [("cudf.get_dummies", {"prefix": "c"})]
    assert list(got.columns) == ["city", "c_a", "c_b"]


def test_categorical_map_brings_distinct_values_to_the_host(wc, frame, capsys):
    df, _ = frame
    wc.run_step(df, mk("CATEGORICAL_MAP", COLUMN_NAME="city", COLUMN_SUFFIX="id"))
    assert capsys.readouterr().out == "Categorical mapping used: \n{'b': 1, 'a': 2}\n"
    assert df["city_id"].tolist() == [1, 2, 1]


def test_update_to_missing_uses_the_host_null(wc, frame, calls):
    df, _ = frame
    wc.run_step(df, mk("UPDATE_VALUES", COLUMN_NAME="x", OLD_VALUE="1", NEW_VALUE=None))
    assert calls == [("replace", (1.0, None))]


def test_change_type_uses_the_engine_module(wc, frame, calls):
    df, eng = frame
    name = "cudf" if eng == MVLEng.RAPIDS else "dask_cudf"
    wc.run_step(df, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="Age", COLUMN_TYPE="Decimal"))
    # The texts are no dates: pandas, under the stand-in, says it parses each on its own.
    with pytest.warns(UserWarning, match="^Could not infer format"):
        wc.run_step(df, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="city", COLUMN_TYPE="DateTime"))
    assert calls == [(name + ".to_numeric", {}), (name + ".to_datetime", {"errors": "coerce"})]


def test_split_limit(wc, frame, calls):
    df, eng = frame
    wc.run_step(df, mk("SPLIT_COLUMN", COLUMN_NAME="s", SPLIT_USING=","))
    expected = 10 if eng == MVLEng.RAPIDS_DASK else -1
    assert calls == [("str.split", {"pat": ",", "n": expected, "expand": True})]


def test_sort_runs_on_both(wc, frame, capsys):
    df, _ = frame
    assert wc.run_step(df, mk("SORT", COLUMN_LIST=["Age"]))["Age"].tolist() == [25, 31, 47]
    assert capsys.readouterr().out == ""


def test_save_asks_dask_on_cudf_for_one_file(wc, frame, calls, tmp_path):
    df, eng = frame
    wc.run_step(df, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / "r.csv"))))
    kw = calls[0][1]
    assert kw.get("single_file") is (True if eng == MVLEng.RAPIDS_DASK else None)
    assert (tmp_path / "r.csv").read_text().startswith("Age,city,x,s\n")
