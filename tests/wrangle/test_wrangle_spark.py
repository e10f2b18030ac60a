"""The pandas-on-Spark branches, in local mode (one session for the run)."""
import datetime
import os
import re

import numpy as np
import pandas as pd
import pytest

from moravelcore.base_def import MVLEng
from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf

from tests.wrangle.wrangle_helpers import (  # noqa: F401
    TRUTH_LABEL_CASES, mk, people, truth_label_reference, truth_labelled, wc)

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


def test_group_by_sums_a_group_of_missing_cells_to_zero(wc, ps):
    # Spark SQL's sum of nulls is null, pandas' 0
    frame = pd.DataFrame({"g": ["p", "p", "q"], "n": [None, None, 1.5], "i": [1, 2, 3]})
    step = mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={"n": ["sum", "mean", "count"], "i": ["sum"]})
    got = wc.run_step(ps.from_pandas(frame), step).to_pandas().sort_values("g").reset_index(drop=True)
    pd.testing.assert_frame_equal(got, wc.run_step(frame, step))


def test_group_by_any_all_and_sums_of_truths_and_numbers_with_blanks(wc, ps):
    # Spark has no `all`, its `any` takes truths only (a truth column reached it
    # as 0/1 integers), and its sum of truths held beside a blank (objects)
    # failed; the missing cells are compared as missing, the types as Spark's
    frame = pd.DataFrame({"g": ["p", "p", "q", "r", "r"], "n": [2.0, 0.0, np.nan, 0.0, np.nan],
                          "i": [1, 0, 0, 3, 4], "b": [True, False, None, False, False],
                          "c": [True, False, True, False, False]})

    def cells(res):
        res = res.astype(object)
        return res.where(res.notna(), None).values.tolist()

    for col in ("n", "i", "b", "c"):
        step = mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={col: ["any", "all", "sum", "mean", "max"]})
        got = wc.run_step(ps.from_pandas(frame), step).to_pandas().sort_values("g").reset_index(drop=True)
        assert cells(got) == cells(wc.run_step(frame, step)), col


# Groups of several rows, of one, of all-missing cells; ties; truths.
NAMED = pd.DataFrame({"g": ["p", "p", "p", "q", "r", "r", "s"], "i": [3, 1, 1, 4, 2, 2, 5],
                      "f": [1.5, np.nan, -2.0, 4.0, np.nan, np.nan, 0.5],
                      "b": [True, False, True, True, False, False, True], "t": list("abcdefg")})


@pytest.mark.parametrize("agg", [
    {"i": ["prod", "sum"], "f": ["sem", "quantile"], "b": ["prod", "first"]},
    {"f": ["prod", "skew"]},  # no aggregation by Spark SQL
])
def test_group_by_names_spark_has_no_function_of_give_pandas_values(wc, ps, agg):
    # Spark has no prod, sem or skew (pandas-on-Spark's groups do), and its
    # quantile is approximate: pandas' quantile of a group is its median
    step = mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT=agg)
    got = wc.run_step(ps.from_pandas(NAMED), step).to_pandas().sort_values("g").reset_index(drop=True)
    pd.testing.assert_frame_equal(got, wc.run_step(NAMED, step))


@pytest.mark.parametrize("agg, kind, words", [
    ({"f": ["sum", "kurt"]}, ValueError, "the aggregation 'kurt' of the column 'f', which Spark has no function for"),
    ({"i": ["idxmin"]}, ValueError, "the aggregation 'idxmin' of the column 'i', which Spark has no function for"),
    ({"b": ["idxmax"]}, ValueError, "the aggregation 'idxmax' of the column 'b', which Spark has no function for"),
    ({"t": ["skew"]}, TypeError, "agg function failed [how->skew,dtype->object]"),
])
def test_group_by_names_spark_cannot_give_are_refused_in_the_steps_words(wc, ps, agg, kind, words):
    with pytest.raises(kind) as got:
        wc.run_step(ps.from_pandas(NAMED), mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT=agg))
    assert words in str(got.value) and "Cannot resolve" not in str(got.value)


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
    # refused as pandas and Dask refuse it
    with pytest.raises(KeyError, match=r"gives numbers \(int64\) for each row, not truths"):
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


def test_join_takes_a_pandas_right_hand_frame(wc, sdf, people):
    # pandas-on-Spark's merge said "'DataFrame' object has no attribute '_internal'"
    right = pd.DataFrame({"c": ["Oslo", "Rome"], "cc": ["NO", "IT"]},
                         index=pd.Index([("r", 1), ("r", 2)], dtype=object, tupleize_cols=False))
    step = mk("JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME="city", RIGHT_KEY_COLUMN_NAME="c",
              JOIN_TECHNIQUE="Left", JOIN_SUFFIX_FOR_OVERLAP="_r", JOIN_SUMMARY_COLUMN=False)
    got = wc.run_step(sdf, step).to_pandas().sort_values("name").reset_index(drop=True)
    want = wc.run_step(people.copy(), step).sort_values("name").reset_index(drop=True)
    assert_same(got, want)
    right.columns = pd.Index(["c", ("a", "x")], dtype=object, tupleize_cols=False)
    with pytest.raises(ValueError, match=r"^JOIN step parameter CONN_CONF holds a pandas frame whose column "
                                         r"\('a', 'x'\) is labelled by a tuple beside labels of one level"):
        wc.run_step(sdf, step)


def test_one_hot_and_categorical_map(wc, sdf, capsys):
    got = local(wc.run_step(sdf, mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX="c")))
    assert got["c_Oslo"].tolist() == [1, 0, 0, 1, 0] and got["c_Rome"].tolist() == [0, 1, 0, 0, 1]
    assert list(got.columns)[:4] == ["city", "age", "name", "score"]
    # pandas-on-Spark read the empty prefix as none (Oslo); pandas' get_dummies names the columns _Oslo
    bare = local(wc.run_step(sdf, mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX="")))
    assert list(bare.columns)[-2:] == ["_Oslo", "_Rome"] and bare["_Rome"].tolist() == got["c_Rome"].tolist()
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


def test_one_hot_and_split_of_a_categorical_read_its_categories(wc, ps):
    # pandas-on-Spark holds the codes: its get_dummies and str methods failed on them.
    frame = pd.DataFrame({"c": pd.Categorical(["x y", None, "z", "x y"], categories=["z", "x y", "w v"])})
    sdf = ps.from_pandas(frame)
    for prefix in ("p", "", None):
        step = mk("ONE_HOT", COLUMN_NAME="c", COLUMN_PREFIX=prefix)
        want, got = wc.run_step(frame.copy(), step), local(wc.run_step(sdf, step)).sort_index()
        assert list(got.columns) == list(want.columns)  # every category, in the categories' order
        assert got.iloc[:, 1:].astype(bool).equals(want.iloc[:, 1:]) and got.iloc[:, 1:].dtypes.eq("int8").all()
    step = mk("SPLIT_COLUMN", COLUMN_NAME="c", SPLIT_USING=" ")
    got, want = local(wc.run_step(sdf, step)).sort_index(), wc.run_step(frame.copy(), step)
    assert list(got.columns) == list(want.columns) == ["c", "c_1", "c_2"]
    assert got.iloc[:, 1:].fillna("-").values.tolist() == want.iloc[:, 1:].fillna("-").values.tolist()


@pytest.mark.parametrize("limit", [0, 1, 2.0, 5, -1], ids=["0", "1", "2.0", "5 over fewer", "-1"])
@pytest.mark.parametrize("texts", [["a,b,c", "d", None], ["a,b", "c"], ["a", None]], ids=["three", "two", "none"])
def test_split_makes_pandas_columns_for_its_limit(wc, ps, limit, texts):
    # pandas-on-Spark made as many columns as the limit gives (6 for 5 over
    # cells of one separator) and refused 0, pandas' every split.
    frame = pd.DataFrame({"name": texts})
    step = mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=",", NUMBER_OF_SPLITS=limit)
    got, want = local(wc.run_step(ps.from_pandas(frame), step)), wc.run_step(frame.copy(), step)
    assert list(got.columns) == list(want.columns)
    assert got.astype(object).where(got.notna(), None).values.tolist() == \
        want.astype(object).where(want.notna(), None).values.tolist()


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


@pytest.mark.parametrize("value, column, said", [
    (pd.Timestamp("2020-01-01"), "score", "float64 column 'score' on the SPARK engine: a date fills only a date"),
    (np.datetime64("2020-01-01"), "name", "object column 'name' on the SPARK engine: a date fills only a date"),
    (pd.Timedelta(np.timedelta64(2, "h")), "score", "float64 column 'score' on the SPARK engine: a duration fills"),
    (np.timedelta64(5, "s"), "name", "object column 'name' on the SPARK engine: a duration fills only a duration"),
], ids=["Timestamp", "datetime64", "Timedelta", "timedelta64"])
def test_a_date_or_duration_fill_of_another_column_is_refused_in_the_steps_words(wc, sdf, value, column, said):
    # pandas-on-Spark's own fill said "Unsupported type Timestamp", naming neither the column nor the step.
    step = mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=[column],
              HANDLE_MISSING_CUSTOM_VALUE=value)
    with pytest.raises(ValueError, match=f"The fill value .* does not fit the {said}"):
        wc.run_step(sdf, step)


HOUR, TWO = pd.Timedelta(np.timedelta64(1, "h")), pd.Timedelta(np.timedelta64(2, "h"))


def check_pandas_values_or_refusal(wc, ps, step, refused):
    """The step on Spark gives pandas' frame, or (`refused`, a regular
    expression) fails in the step's words."""
    frame = pd.DataFrame({"d": pd.to_datetime(["2020-01-02", None]), "t": pd.to_timedelta(["1h", None]),
                          "s": ["a", None]})
    if refused:
        with pytest.raises(ValueError, match=refused):
            wc.run_step(ps.from_pandas(frame), step)
        return
    got = wc.run_step(ps.from_pandas(frame), step).to_pandas()
    pd.testing.assert_frame_equal(got, wc.run_step(frame.copy(), step))


@pytest.mark.parametrize("value, said", [
    (TWO, None),
    (datetime.timedelta(minutes=5), None),
    (np.timedelta64(5, "s"), None),
    ({"t": TWO, "s": "z"}, None),
    (5, "duration column 't' on the SPARK engine"),
    (pd.Timestamp("2020-01-01"), "duration column 't' on the SPARK engine"),
], ids=["Timedelta", "timedelta", "timedelta64", "by-column", "number", "date"])
def test_a_duration_column_takes_a_duration_fill_as_on_pandas(wc, ps, value, said):
    # Every fill of a duration column had been refused.
    cols = list(value) if isinstance(value, dict) else ["t"]
    step = mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=cols, HANDLE_MISSING_CUSTOM_VALUE=value)
    check_pandas_values_or_refusal(wc, ps, step, said and f"The fill value .* does not fit the {re.escape(said)}")


@pytest.mark.parametrize("column, old, new, said", [
    ("t", HOUR, TWO, None),
    ("t", None, np.timedelta64(5, "s"), None),
    ("t", HOUR, None, None),
    ("t", HOUR, 5, "timedelta64[ns] column 't' on the SPARK engine: the column there takes durations only"),
    ("s", "a", HOUR, "object column 's' on the SPARK engine: the column there takes no date or duration"),
    ("s", "a", pd.Timestamp("2020-01-01"), "object column 's' on the SPARK engine: the column there takes no date"),
    ("d", None, HOUR, "datetime64[ns] column 'd' on the SPARK engine: the column there takes dates only"),
], ids=["replace-duration", "fill-duration", "remove-duration", "number-in-durations", "duration-in-texts",
        "date-in-texts", "duration-in-dates"])
def test_update_values_of_durations_gives_pandas_values_or_is_refused(wc, ps, column, old, new, said):
    # pandas-on-Spark's own replace and fill refused durations in its own words, and
    # wrote a text cell replaced by a duration as "INTERVAL '0 01:00:00' DAY TO SECOND".
    step = mk("UPDATE_VALUES", COLUMN_NAME=column, OLD_VALUE=old, NEW_VALUE=new)
    check_pandas_values_or_refusal(wc, ps, step, said and f"The new value .* does not fit the {re.escape(said)}")


def test_save_writes_one_csv_file(wc, sdf, tmp_path, monkeypatch):
    import re
    import socket

    target = tmp_path / "s.csv"
    target.write_text("old\n")
    # the folder of parts a killed save left (its process gone: no pid is that high)
    host = re.sub(r"[^A-Za-z0-9-]", "", socket.gethostname())[:32] or "host"
    killed = tmp_path / f".s.csv.{host}-999999999-0a1b2c3d4e5f.tmp" / "csv"
    killed.mkdir(parents=True)
    (killed / "part-00000.csv").write_text("city\n")
    # Spark's part file is on the disk before it takes the target's name
    synced, real_fsync = [], os.fsync
    monkeypatch.setattr(os, "fsync", lambda fd: synced.append(os.fstat(fd).st_ino) or real_fsync(fd))
    wc.run_step(sdf, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(target))))
    assert os.listdir(tmp_path) == ["s.csv"] and os.stat(target).st_ino in synced
    back = pd.read_csv(target)
    assert list(back.columns) == ["city", "age", "name", "score"] and sorted(back["age"]) == [19, 25, 25, 31, 47]


def test_save_writes_texts_as_pandas_writes_them(wc, ps, tmp_path):
    # Spark's writer dropped a text's leading and trailing spaces (a name's
    # too) and wrote a quote after a backslash, which readers keep as text.
    frame = pd.DataFrame({"  say \"n\" ": ["  a ", 'say "hi"', "a,b", "new\nline", "back\\slash", "\ttab", None],
                          "n": range(7)})
    for name, f in (("p.csv", frame.copy()), ("s.csv", ps.from_pandas(frame))):
        wc.run_step(f, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / name))))
    got, want = (pd.read_csv(tmp_path / name, keep_default_na=False) for name in ("s.csv", "p.csv"))
    pd.testing.assert_frame_equal(got, want)


def test_save_into_a_missing_folder_names_that_folder(wc, sdf, tmp_path):
    # It named the temporary folder of Spark's parts.
    with pytest.raises(FileNotFoundError, match=re.escape(f"No such folder to write s.csv into: '{tmp_path / 'no'}'")):
        wc.run_step(sdf, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / "no" / "s.csv"))))
    assert os.listdir(tmp_path) == []


def test_save_writes_a_categorical_s_values_as_pandas_does(wc, ps, tmp_path):
    # Spark's writer wrote pandas-on-Spark's codes: 1, 0 and -1 for the blank.
    frame = pd.DataFrame({"band": pd.Categorical(["lo", None, "hi", "lo"]), 7: pd.Categorical([2.5, 1.0, None, 2.5]),
                          "d": pd.Categorical(pd.to_datetime(["2021-03-01", None, "2021-03-01", "2020-01-01"])),
                          "n": [1, 2, 3, 4]})
    for name, f in (("p.csv", frame.copy()), ("s.csv", ps.from_pandas(frame))):
        wc.run_step(f, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / name))))
    got, want = (pd.read_csv(tmp_path / name, parse_dates=["d"]) for name in ("s.csv", "p.csv"))
    # Spark's own texts of times ("2021-03-01T00:00:00.000Z"), read back as the same instants.
    got["d"] = got["d"].dt.tz_localize(None)
    pd.testing.assert_frame_equal(got, want)
    assert (tmp_path / "s.csv").read_text().splitlines()[:3] == ["band,7,d,n", "lo,2.5,2021-03-01T00:00:00.000Z,1",
                                                                 ",1.0,,2"]


def test_save_writes_a_header_line_for_each_level_as_pandas_does(wc, ps, tmp_path):
    # Spark's writer named each column by its parts in one text: "(a, x)"
    frame = pd.DataFrame([[1.0, None, "q,r"], [2.0, 3.0, None]],
                         columns=pd.MultiIndex.from_tuples([("a", "x"), ("a", "y"), ("b", 7)]))
    for name, f in (("p.csv", frame.copy()), ("s.csv", ps.from_pandas(frame))):
        wc.run_step(f, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / name))))
    assert (tmp_path / "s.csv").read_text() == (tmp_path / "p.csv").read_text() == 'a,a,b\nx,y,7\n1.0,,"q,r"\n2.0,3.0,\n'
    assert sorted(os.listdir(tmp_path)) == ["p.csv", "s.csv"]


# Where Spark would resolve the path otherwise than this process: a relative
# one against the folder its JVM started in, one without a scheme on the
# session's default file system. The file is written where the user is,
# and nothing is left where Spark would have put it.
@pytest.mark.parametrize("path, conf", [
    ("rel.csv", {}),
    (None, {"fs.defaultFS": "hdfs://127.0.0.1:1"}),
], ids=["relative, this process elsewhere", "absolute, another default file system"])
def test_save_writes_on_this_disk_where_the_user_is(wc, sdf, spark, tmp_path, monkeypatch, path, conf):
    started_in = spark.sparkContext._jvm.java.lang.System.getProperty("user.dir")
    monkeypatch.chdir(tmp_path)
    assert str(tmp_path) != started_in
    before = sorted(os.listdir(started_in))
    for key, value in conf.items():
        spark.conf.set(key, value)
    try:
        wc.run_step(sdf, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=path or str(tmp_path / "abs.csv"))))
    finally:
        for key in conf:
            spark.conf.unset(key)
    assert os.listdir(tmp_path) == [path or "abs.csv"]
    assert sorted(pd.read_csv(tmp_path / (path or "abs.csv"))["age"]) == [19, 25, 25, 31, 47]
    assert sorted(os.listdir(started_in)) == before


# Texts of dates, dates, numbers, truths and texts of numbers, with missing
# cells. Spark splits the rows into two batches: the second batch's first
# date text is in another format than the column's first (pandas reads the
# whole column in the format of its first text).
TYPED = pd.DataFrame({
    "day": ["2013-01-01", "2013-01-02 05:15", "01/05/2013", None, "2013-02-03", "no date"],
    "stamp": pd.to_datetime(["2013-01-01 10:00", None, "2013-03-01 00:00", "2013-04-01 08:30", None, "2013-06-01 00:00"]),
    "n": [1000, 2000, -3000, 4000, 5000, 6000],  # whole microseconds as nanoseconds
    "x": [1.5, None, 3.0, 4.25, None, 6.0],
    "t": ["1", "0", None, "2.5", "-1", "7"],
    "b": [True, False, True, False, False, True],
    "k": [1, 2, 3, 4, 5, 6],
})

TYPE_CHANGES = [
    ("day", "Date Time"), ("stamp", "DateTime"), ("n", "Date Time"),
    ("n", "Integer"), ("b", "Integer"),
    ("t", "Decimal"), ("n", "Double"),
    ("day", "Text"), ("n", "Text"), ("x", "String"),
    ("x", "Boolean"), ("b", "Boolean"),
]


def declared_is_computed(frame):
    computed = frame.to_pandas()
    assert frame.dtypes.tolist() == computed.dtypes.tolist()
    return computed.sort_index()


def nulls_as_none(frame):
    """Missing texts as None: Spark's nulls come back as None (or pd.NA in
    pandas' string type), pandas' as NaN."""
    out = frame.copy()
    for c in out.columns:
        if out[c].dtype == object or isinstance(out[c].dtype, pd.StringDtype):
            out[c] = out[c].astype(object).where(out[c].notna(), None)
    return out


def assert_same(got, want):
    pd.testing.assert_frame_equal(nulls_as_none(got), nulls_as_none(want))


@pytest.mark.parametrize("column, kind", TYPE_CHANGES)
@pytest.mark.filterwarnings("ignore::moravelcore.wrangle.StepChangeWarning")  # pandas' day texts of other forms
def test_type_change_declares_what_spark_computes_and_later_steps_run(wc, ps, column, kind):
    """The frame's declared types are the computed ones after every change of
    type, and a formula and a filter (which read the declared types to type
    Spark's batches) run after it and give pandas' rows."""
    steps = [mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=column, COLUMN_TYPE=kind),
             mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[k] * 2"),
             mk("RUN_FILTER", FILTER_EXPRESSION="col[twice] > 4")]
    want, got = TYPED.copy(), ps.from_pandas(TYPED)
    for step in steps:
        want, got = wc.run_step(want, step), wc.run_step(got, step)
    assert_same(declared_is_computed(got), want)


@pytest.mark.filterwarnings("ignore::moravelcore.wrangle.StepChangeWarning")  # pandas' mixed forms
def test_date_time_of_a_csv_read_by_spark(wc, ps, tmp_path):
    """The real-file form: Spark's reader makes dates of the date texts
    (day) and keeps the others as texts (mixed): each gives pandas' dates."""
    path = tmp_path / "d.csv"
    path.write_text("day,mixed,n\n2013-01-01,2013-01-01,1\n2013-01-02,05/01/2013,2\n,2013-01-03 10:00,3\n"
                    "2013-02-03,soon,4\n")
    want = pd.read_csv(path)
    got = ps.read_csv(str(path))
    for step in (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="day", COLUMN_TYPE="Date Time"),
                 mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="mixed", COLUMN_TYPE="Date Time"),
                 mk("RUN_FORMULA", NEW_COLUMN_NAME="y", FORMULA_EXPRESSION="EDATE_D(col[day], 1)")):
        want, got = wc.run_step(want, step), wc.run_step(got, step)
    got = declared_is_computed(got)
    for column in ("day", "mixed", "y"):
        pd.testing.assert_series_equal(got[column], want[column])


@pytest.mark.parametrize("cells, first", [
    (["2013-01-01T10:00:00Z", None, "2013-01-02T11:00:00Z"], "'2013-01-01T10:00:00Z'"),
    ([None, "", "2013-01-01 10:00+02:00", "2013-01-02"], "'2013-01-01 10:00+02:00'"),
])
@pytest.mark.filterwarnings("ignore::moravelcore.wrangle.StepChangeWarning")  # pandas' dates of another form
def test_dates_with_a_zone_are_refused_by_the_step_on_spark(wc, ps, cells, first):
    """pandas gives dates with a zone, which pandas-on-Spark has no type for:
    the step says so, and the column stays as it was."""
    frame = pd.DataFrame({"z": cells})
    step = mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="z", COLUMN_TYPE="Date Time")
    assert str(wc.run_step(frame.copy(), step)["z"].dtype).startswith("datetime64[ns, ")
    sdf = ps.from_pandas(frame)
    with pytest.raises(ValueError) as err:
        wc.run_step(sdf, step)
    assert str(err.value) == (
        f"CHANGE_COLUMN_TYPE to 'Date Time' of column 'z' on the Spark engine: the dates have a time zone "
        f"(the first is {first}), which the pandas API on Spark cannot hold; change the type on pandas or "
        "Dask, or take the zone out of the texts first")
    assert local(sdf)["z"].tolist() == [None if c is None else c for c in cells]


@pytest.mark.parametrize("cells, says", [
    # no format in the first text: pandas reads each text, the zoned one with its zone
    (["soon", "2013-01-01 10:00", "x", "2013-01-01T10:00:00Z"], "the dates have a time zone"),
    # numbers are nanoseconds since 1970
    ([1, 2, 3, 4], "the dates have nanoseconds"),
])
def test_dates_spark_cannot_hold_fail_the_compute_naming_the_step(wc, ps, cells, says):
    frame = ps.from_pandas(pd.DataFrame({"c": cells}))
    out = wc.run_step(frame, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Date Time"))
    with pytest.raises(Exception, match=f"CHANGE_COLUMN_TYPE to 'Date Time' of column 'c' on the Spark engine: {says}"):
        out.to_pandas()


FLIGHTS = pd.DataFrame({
    "carrier": ["UA", "AA", None, "UA", "B6", "aa"],
    "flight": [1545, 1714, 1141, 725, 507, 5708],
    "dep_delay": [2.0, 4.0, None, -1.0, 24.0, 3.0],
})


@pytest.fixture(params=["memory", "csv"])
def flights(request, ps, tmp_path):
    if request.param == "memory":
        return FLIGHTS.copy(), ps.from_pandas(FLIGHTS)
    path = tmp_path / "flights.csv"
    FLIGHTS.to_csv(path, index=False)
    # Spark's reader makes 32-bit integers of small whole numbers
    return pd.read_csv(path).astype({"flight": "int32"}), ps.read_csv(str(path))


@pytest.mark.parametrize("formula", ["LOWER(col[carrier])", 'CONCAT(col[carrier], "-", col[flight])'])
def test_text_tests_on_a_column_made_by_a_text_formula(wc, flights, formula):
    want, got = flights
    step = mk("RUN_FORMULA", NEW_COLUMN_NAME="o", FORMULA_EXPRESSION=formula)
    want, got = wc.run_step(want, step), wc.run_step(got, step)
    for expr in ("col[o].startswith('u') or col[o] == BLANK", "col[o].contains('a') and col[flight] > 1000",
                 "col[o].endswith('5') or col[o] != 'ua'"):
        step = mk("RUN_FILTER", FILTER_EXPRESSION=expr)
        kept = declared_is_computed(wc.run_step(got, step))
        assert_same(kept, wc.run_step(want, step))


def test_group_by_aggregates_truths_as_pandas_does(wc, flights):
    """Sums, averages and spreads of truths read them as 0 and 1 (a sum counts
    the trues); min and max stay truths; counts are counts."""
    want, got = flights
    names = ["sum", "mean", "std", "var", "median", "min", "max", "count", "nunique"]
    steps = [mk("RUN_FORMULA", NEW_COLUMN_NAME="late", FORMULA_EXPRESSION="col[dep_delay] > 2"),
             mk("RUN_FORMULA", NEW_COLUMN_NAME="long", FORMULA_EXPRESSION="col[flight] > 1000"),
             mk("GROUP_BY", COLUMN_LIST=["long"], GROUP_BY_AGG_DICT={"late": names, "dep_delay": ["sum"]})]
    for step in steps:
        want, got = wc.run_step(want, step), wc.run_step(got, step)
    assert_same(declared_is_computed(got).sort_values("long").reset_index(drop=True), want)


@pytest.mark.parametrize("kind, params", [
    pytest.param(kind, params, id=name) for name, kind, params in TRUTH_LABEL_CASES if kind == "HANDLE_MISSING"])
def test_a_fill_of_columns_labelled_true_and_false_fills_those_columns(wc, ps, kind, params):
    # pandas-on-Spark read [True] as a mask and set a frame under [True, "b"] into the wrong columns.
    got = wc.run_step(ps.from_pandas(truth_labelled()), mk(kind, **params))
    pd.testing.assert_frame_equal(local(got), truth_label_reference(kind, params))


# Spark jobs a step runs as it is applied, and with the frame's to_pandas
# after it: at most these. Each is a pass a user waits for. Spark's adaptive
# execution runs an aggregate's shuffle as a job of its own, so one aggregate
# (a fill's statistics of every column, a one-hot's or a map's distinct
# values, a split's most separators, with a limit too, the missing-cell
# check of a change to integer) is two jobs.
JOB_CASES = [
    ("fill-average", mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average",
                        COLUMN_LIST=["age", "score", "f", "city", "score"]), 2, 3),
    ("fill-minimum", mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="minimum", COLUMN_LIST=["age", "score"]), 2, 3),
    ("fill-custom", mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["score"],
                       HANDLE_MISSING_CUSTOM_VALUE="0"), 0, 1),
    ("delete-rows", mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete", COLUMN_LIST=["score"]), 0, 1),
    ("one-hot", mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX="c"), 2, 3),
    ("categorical-map", mk("CATEGORICAL_MAP", COLUMN_NAME="city", COLUMN_SUFFIX="code"), 2, 3),
    ("split-no-limit", mk("SPLIT_COLUMN", COLUMN_NAME="s", SPLIT_USING=","), 2, 3),
    ("split-limit", mk("SPLIT_COLUMN", COLUMN_NAME="s", SPLIT_USING=",", NUMBER_OF_SPLITS=1), 2, 3),
    ("integer-of-numbers", mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="f", COLUMN_TYPE="Integer"), 2, 3),
    ("integer-of-texts", mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="n", COLUMN_TYPE="Integer"), 0, 1),
    ("date-time-of-texts", mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="d", COLUMN_TYPE="Date Time"), 1, 2),
    ("decimal-of-texts", mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="n", COLUMN_TYPE="Decimal"), 0, 1),
    ("text", mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="age", COLUMN_TYPE="Text"), 0, 1),
    ("boolean", mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="age", COLUMN_TYPE="Boolean"), 0, 1),
    ("sort", mk("SORT", COLUMN_LIST=["city", "age"], ASCENDING_LIST=[True, False]), 0, 3),
    ("group-by", mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"age": ["sum", "mean"]}), 0, 2),
]


@pytest.mark.parametrize("step, applied, whole", [pytest.param(*c[1:], id=c[0]) for c in JOB_CASES])
def test_spark_jobs_a_step_runs(wc, ps, spark, people, capsys, step, applied, whole):
    """The values are the engine table's to check; here, what they cost."""
    frame = people.assign(n=["1", "2", None, "4", "5"], d=["2020-01-02", "bad", None, "2021-03-04", "2022-05-06"],
                          s=["a,b", "c", None, "d,e,f", "g"], f=[1.0, 2.0, 3.0, 4.0, 5.0])
    sdf = ps.from_pandas(frame)
    # Every job the context has started, in a job group or not (its status
    # tracker lists the newest thousand only, and those of one group).
    scheduler = spark.sparkContext._jsc.sc().dagScheduler()
    start = scheduler.numTotalJobs()
    out = wc.run_step(sdf, step)
    ran = scheduler.numTotalJobs() - start
    out.to_pandas()
    total = scheduler.numTotalJobs() - start
    assert ran <= applied and total <= whole, f"{ran} jobs as applied, {total} with to_pandas"
    capsys.readouterr()
