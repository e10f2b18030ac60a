"""CHANGE_COLUMN_TYPE gives one type on every engine: a Dask column is
computed in the type it declares, and holds the pandas engine's values in it,
for the frame as Dask holds it; the pandas engine gives pandas' own idiom."""
import warnings

import dask.dataframe as dd
import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC


def mk(kind, **params):
    return Step(StepType[kind], {StepParam[k]: v for k, v in params.items()})


def change(df, kind):
    with warnings.catch_warnings():
        # The notice that truths are no dates is the step's, and not what is tested.
        warnings.simplefilter("ignore")
        return WrangleC().run_step(df, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE=kind))


TRUTHS = {
    "bool": [True, False, True, False],
    "boolean": [True, None, False, True],
    "bool[pyarrow]": [True, None, False, True],
}
IDIOMS = {
    "Decimal": pd.to_numeric,
    "Date Time": lambda c: pd.to_datetime(c, errors="coerce"),
}


def same_column(got, want):
    assert str(got.dtype) == str(want.dtype)
    assert got.reset_index(drop=True).equals(want.reset_index(drop=True)), (got.tolist(), want.tolist())


@pytest.mark.parametrize("target", sorted(IDIOMS))
@pytest.mark.parametrize("dtype", sorted(TRUTHS))
def test_truths_change_to_numbers_and_dates_alike_on_pandas_and_dask(dtype, target):
    # pandas keeps truths under to_numeric and makes no dates of them: Dask
    # declared Arrow's integers for Arrow's truths, and refused to make dates.
    # Each type's frame has cells of its own: Dask (with pandas 2.2) names
    # frames that differ only in their truths' type alike, and from_pandas
    # would give back an earlier test's frame.
    start = 10 * sorted(TRUTHS).index(dtype)
    df = pd.DataFrame({"c": pd.Series(TRUTHS[dtype], dtype=dtype), "n": range(start, start + 4)})
    want = IDIOMS[target](df["c"])
    same_column(change(df.copy(), target)["c"], want)
    res = change(dd.from_pandas(df, npartitions=2), target)
    got = res.compute()["c"]
    assert str(res["c"].dtype) == str(got.dtype)
    same_column(got, want)


def cells(column):
    return column.astype(object).where(column.notna(), None).tolist()


# Three rows in two partitions, the last alone in the second: a cell that
# pandas writes in another form beside the first two (a midnight beside a
# time, a whole day beside a fraction, a whole number beside a missing one).
ACROSS_PARTITIONS = {
    "dates": lambda: pd.Series(pd.to_datetime(["2020-01-02 03:04:05.123456789", None, "2021-03-04"],
                                              format="ISO8601")),
    "dates in a zone": lambda: pd.Series(pd.to_datetime(["2020-01-02 03:04:05.5", None, "2021-03-04"],
                                                        format="ISO8601")).dt.tz_localize("Europe/Paris"),
    "durations": lambda: pd.Series(pd.to_timedelta(["1 days 02:00:00.5", None, "2 days"])),
    "Arrow integers": lambda: pd.Series([1, None, 3], dtype="int64[pyarrow]"),
    "categories of whole numbers": lambda: pd.Series([1, None, 3], dtype="category"),
}
CASES = [(name, "Text") for name in ACROSS_PARTITIONS] + [
    ("durations", "Decimal"),
    ("categories of whole numbers", "Date Time"),
    ("categories of texts", "Boolean"),
]
ACROSS_PARTITIONS["categories of texts"] = lambda: pd.Series(["a", None, ""], dtype="category")


def across_partitions(name):
    start = 10 * sorted(ACROSS_PARTITIONS).index(name)
    return pd.DataFrame({"c": ACROSS_PARTITIONS[name](), "n": range(start, start + 3)})


def same_as_pandas(res, got, df, target):
    want = change(df.copy(), target)["c"]
    assert str(res["c"].dtype) == str(got.dtype)
    assert cells(got) == cells(want)
    # Dask's texts are Arrow strings; other types are pandas' own.
    if target != "Text":
        assert str(got.dtype) == str(want.dtype)


@pytest.mark.parametrize("name, target", CASES)
def test_dask_writes_each_partition_as_pandas_writes_the_whole_column(name, target):
    # pandas chooses how to write dates, durations and (before pandas 3)
    # Arrow's integers from the whole column: a Dask partition wrote its
    # midnight as a date alone, its whole day as days alone, its 3 as "3"
    # beside pandas' "3.0". A categorical's truths kept a missing cell among
    # objects where Dask declared truths, and its whole numbers were read as
    # dates in microseconds (on pandas 3), which cut their nanoseconds.
    # "Decimal" of durations gave the smallest integer for a missing one
    # (pandas' own), and floats on Dask.
    df = across_partitions(name)
    res = change(dd.from_pandas(df, npartitions=2), target)
    same_as_pandas(res, res.compute()["c"], df, target)


def test_a_missing_duration_is_no_integer():
    # pandas gives NaT the smallest integer (-9223372036854775808), as it
    # refuses to for dates; Dask gave floats, which cut nanoseconds past 2**53.
    df = across_partitions("durations")
    with pytest.raises(ValueError, match="1 cell is missing, and an Integer column holds no missing cell"):
        change(df.copy(), "Integer")
    with pytest.raises(ValueError, match="Cannot convert NaT values to integer"):
        change(dd.from_pandas(df, npartitions=2), "Integer").compute()


def test_dask_texts_of_the_whole_column_on_worker_processes(dask_client):
    for name in ["dates", "durations", "Arrow integers"]:
        df = across_partitions(name)
        res = change(dd.from_pandas(df, npartitions=2), "Text")
        same_as_pandas(res, dask_client.compute(res).result()["c"], df, "Text")


@pytest.mark.slow
def test_dates_on_spark_are_pandas_nanoseconds_in_the_sessions_zone(ps, spark):
    # Spark cast the instant to seconds (and "Integer" to whole seconds):
    # pandas counts the nanoseconds of the date it shows, which Spark shows
    # in the session's zone.
    dates = pd.to_datetime(pd.Series(["2020-01-02 03:04:05.123456", None, "2021-07-04 00:00:00"]),
                           format="ISO8601")
    zone = spark.conf.get("spark.sql.session.timeZone")
    spark.conf.set("spark.sql.session.timeZone", "America/New_York")
    try:
        df = pd.DataFrame({"c": dates, "n": range(3)})
        got = change(ps.from_pandas(df), "Decimal")["c"].to_pandas()
        same_column(got, change(df.copy(), "Decimal")["c"])
        whole = df.iloc[[0, 2]]
        got = change(ps.from_pandas(whole), "Integer")["c"].to_pandas()
        same_column(got, change(whole.copy(), "Integer")["c"])
        # A missing date is refused under "Integer", as pandas refuses it,
        # when the frame computes.
        with pytest.raises(Exception, match="a date is missing, and an Integer column holds no missing cell"):
            change(ps.from_pandas(df), "Integer").to_pandas()
    finally:
        spark.conf.set("spark.sql.session.timeZone", zone)


@pytest.mark.slow
def test_a_spark_fill_of_truths_with_another_value_keeps_or_refuses(ps):
    # Spark's own fill failed in its analysis for a truth column, blank or
    # not: pandas leaves a column without a blank as it is, and makes one
    # with a blank objects, which Spark's truths cannot hold.
    def fill(df, technique, cols, value=None):
        params = {"HANDLE_MISSING_TECHNIQUE": technique, "COLUMN_LIST": cols}
        if value is not None:
            params["HANDLE_MISSING_CUSTOM_VALUE"] = value
        return WrangleC().run_step(df, mk("HANDLE_MISSING", **params))

    kept = pd.DataFrame({"b": [True, True, False], "x": [1.5, None, 3.0]})
    for technique, cols, value in [("custom", ["b", "x"], "0"), ("custom", [], "0"), ("average", ["b", "x"], None)]:
        got = fill(ps.from_pandas(kept), technique, cols, value).to_pandas()
        want = fill(kept.copy(), technique, cols, value)
        assert got.equals(want), (technique, got, want)
    blank = pd.DataFrame({"b": [True, None, False], "x": [1.5, None, 3.0]})
    for technique, value in [("custom", "0"), ("maximum", None)]:
        with pytest.raises(ValueError, match="does not fit the column 'b' on the SPARK engine"):
            fill(ps.from_pandas(blank), technique, ["b", "x"], value)


@pytest.mark.slow
def test_spark_reads_categories_by_their_values_and_dates_and_durations_as_pandas(ps):
    # pandas-on-Spark holds a categorical's codes: "Decimal" gave the codes,
    # "Text" wrote a missing cell as "None", "Boolean" read it as false.
    # "Boolean" of dates and durations kept them, "Integer" of durations gave
    # Spark's seconds and "Decimal" failed; pandas gives nanoseconds and truths.
    df = pd.DataFrame({"c": pd.Series(["1", None, "3", ""], dtype="category"),
                       "d": pd.to_datetime(["1970-01-01", None, "2021-03-04", "2020-01-02 03:04:05"], format="ISO8601"),
                       "t": pd.to_timedelta(["1 days 02:00:00.5", "0s", "-1 days +00:00:00.000001", "2 days"]),
                       "n": range(4)})
    for target in ["Integer", "Decimal", "Boolean"]:
        step = mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="t", COLUMN_TYPE=target)
        got = WrangleC().run_step(ps.from_pandas(df), step)["t"].to_pandas()
        want = WrangleC().run_step(df.copy(), step)["t"]
        assert got.tolist() == want.tolist(), target
    assert str(got.dtype) == "bool"
    got = {t: change(ps.from_pandas(df), t)["c"].to_pandas() for t in ["Text", "Decimal", "Boolean"]}
    assert cells(got["Text"]) == cells(change(df.copy(), "Text")["c"]) == ["1", None, "3", ""]
    assert cells(got["Decimal"]) == [1.0, None, 3.0, None] and str(got["Decimal"].dtype) == "float64"
    # pandas keeps the missing cell among objects; Spark in pandas' nullable truths.
    assert cells(got["Boolean"]) == cells(change(df.copy(), "Boolean")["c"]) == [True, None, True, False]
    assert str(got["Boolean"].dtype) == "boolean"
    truths = WrangleC().run_step(ps.from_pandas(df), mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="d",
                                                        COLUMN_TYPE="Boolean"))["d"].to_pandas()
    want = WrangleC().run_step(df.copy(), mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="d", COLUMN_TYPE="Boolean"))["d"]
    assert truths.tolist() == want.tolist() == [False, True, True, True] and str(truths.dtype) == "bool"
