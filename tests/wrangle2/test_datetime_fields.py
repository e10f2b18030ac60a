"""YEAR to MILLISECOND and the calendar properties, row-wise and column-wise."""
import datetime as dt
import math

import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

D = dt.datetime


def row(name, value):
    return getattr(W, "mvl_" + name)(value)


def col(name, values, n=None):
    return getattr(W, "mvl_" + name + "_fast")("PANDAS", len(values) if n is None else n, pd.Series(values))


# (function, value, expected); each case is checked in both forms unless the
# value is one only the row-wise parser reads.
CASES = [
    ("year", D(2021, 7, 4, 10, 20, 30, 500000), 2021),
    ("month", D(2021, 7, 4), 7),
    ("day", D(2021, 7, 4), 4),
    ("hour", D(2021, 7, 4, 10, 20, 30), 10),
    ("minute", D(2021, 7, 4, 10, 20, 30), 20),
    ("second", D(2021, 7, 4, 10, 20, 30), 30),
    ("millisecond", D(2021, 7, 4, 10, 20, 30, 250000), 250),
    ("millisecond", D(2021, 7, 4, 10, 20, 30, 999999), 999),
    ("year", "2021-07-04 10:20:30.5", 2021),
    ("millisecond", "2021-07-04 10:20:30.5", 500),
    ("month", "01/02/2021", 1),  # month first
    ("day", "01/02/2021", 2),
    ("hour", "2021-07-04", 0),
    # 1 January 2021 is a Friday in ISO week 53 of 2020
    ("day_of_year", D(2021, 1, 1), 1),
    ("day_of_week", D(2021, 1, 1), 4),
    ("week_of_year", D(2021, 1, 1), 53),
    ("days_in_month", D(2021, 1, 1), 31),
    ("is_leap_year", D(2021, 1, 1), False),
    ("month_name", D(2021, 1, 1), "January"),
    ("day_name", D(2021, 1, 1), "Friday"),
    ("week_of_year", D(2019, 12, 30), 1),
    ("day_of_week", D(2019, 12, 30), 0),
    ("day_of_year", D(2020, 12, 31), 366),
    ("week_of_year", D(2020, 12, 31), 53),
    ("week_of_year", D(2026, 12, 31), 53),
    ("week_of_year", D(2027, 1, 3), 53),
    ("week_of_year", D(2027, 1, 4), 1),
    ("days_in_month", D(2024, 2, 10), 29),
    ("days_in_month", D(1900, 2, 10), 28),
    ("days_in_month", D(2000, 2, 10), 29),
    ("is_leap_year", D(2000, 6, 1), True),
    ("is_leap_year", D(2024, 6, 1), True),
    ("is_leap_year", D(1900, 6, 1), False),
    ("day_of_year", D(2024, 2, 29), 60),
    ("day_of_year", "2021-03-04", 63),
    ("day_of_week", "03/04/2021", 3),
    ("month_name", D(2021, 12, 25), "December"),
    ("day_name", D(2021, 12, 26), "Sunday"),
]


@pytest.mark.parametrize("name, value, expected", CASES)
def test_both_forms(name, value, expected):
    got = row(name, value)
    assert got == expected and type(got) is type(expected)
    fast = col(name, [value, value])
    assert fast.tolist() == [expected, expected]


@pytest.mark.parametrize(
    "name, value, expected",
    [
        ("year", dt.date(2021, 7, 4), 2021),
        ("day_of_week", dt.date(2021, 1, 1), 4),
        ("days_in_month", dt.date(2024, 2, 1), 29),
        ("year", pd.Timestamp("2021-07-04 10:00"), 2021),
        ("week_of_year", pd.Timestamp("2021-01-01"), 53),
        ("hour", "10:30", 10),
        ("minute", "10:30", 30),
        ("year", "10:30", lambda today: today.year),
        ("day", "10:30", lambda today: today.day),
        ("day_of_year", "10:30", lambda today: today.timetuple().tm_yday),
    ],
)
def test_row_values_without_parsing_or_with_defaults(name, value, expected):
    if not callable(expected):
        assert row(name, value) == expected
        return
    # A time alone takes today's date, read as the test runs; the day may turn between the reads.
    before = dt.date.today()
    got = row(name, value)
    after = dt.date.today()
    assert got in {expected(before), expected(after)}


@pytest.mark.parametrize(
    "name, value, exc",
    [
        ("year", "not a date", ValueError),
        ("year", None, TypeError),
        ("year", 2021, TypeError),
        ("is_leap_year", 2024, TypeError),
        ("hour", dt.date(2021, 7, 4), AttributeError),  # a date is not parsed again
        ("day_name", "nonsense", ValueError),
    ],
)
def test_row_errors(name, value, exc):
    with pytest.raises(exc):
        row(name, value)


def test_a_blank_cell_gives_a_missing_result():
    assert math.isnan(row("month", float("nan")))


def test_row_parse_error_carries_the_first_failure():
    with pytest.raises(ValueError) as info:
        W.mvl_year("not a date")
    assert isinstance(info.value.__context__, AttributeError)


# A missing date-time is missing in both forms, so a formula does not fail
# or compute by the path it takes.
@pytest.mark.parametrize("name", ["year", "month", "day", "hour", "minute", "second", "millisecond", "day_of_week",
                                  "day_of_year", "week_of_year", "days_in_month", "month_name", "day_name"])
def test_missing_date_is_missing_in_both_forms(name):
    got = row(name, pd.NaT)
    if name.endswith("_name"):
        assert got is None  # a name is a text or None
    else:
        assert isinstance(got, float) and math.isnan(got)
    assert pd.isna(col(name, [D(2021, 1, 1), pd.NaT]).iloc[1])


def test_row_missing_date_is_not_a_leap_year():
    assert W.mvl_is_leap_year(pd.NaT) is False
    assert col("is_leap_year", [pd.NaT]).tolist() == [False]


FIELDS = [("year", "year"), ("month", "month"), ("day", "day"), ("hour", "hour"), ("minute", "minute"),
          ("second", "second"), ("day_of_year", "day_of_year"), ("day_of_week", "day_of_week"),
          ("days_in_month", "days_in_month")]


def _edge_dates():
    rng = np.random.default_rng(3)
    stamps = rng.integers(pd.Timestamp("1677-09-22").value, pd.Timestamp("2262-04-11").value, 4000)
    edges = ["1969-12-31 23:59:59.999999999", "1970-01-01", "1900-02-28 23:59:59", "2000-02-29 12:00",
             "2100-03-01", "1677-09-21 00:12:43.145224193", "2262-04-11 23:47:16.854775807"]
    values = list(pd.to_datetime(stamps)) + [pd.Timestamp(e) for e in edges]
    return pd.Series(values, index=range(10, 10 + len(values)), name="when")


@pytest.mark.parametrize("missing", [False, True])
def test_column_fields_are_the_accessors_values(missing):
    s = _edge_dates()
    if missing:
        s.iloc[::5] = pd.NaT
    for name, attr in FIELDS:
        got = W.__dict__["mvl_%s_fast" % name]("PANDAS", len(s), s)
        pd.testing.assert_series_equal(got, getattr(s.dt, attr), obj=name)
    pd.testing.assert_series_equal(W.mvl_millisecond_fast("PANDAS", len(s), s), s.dt.microsecond // 1000)


@pytest.mark.parametrize("series", [
    pd.Series(pd.to_datetime(["2021-03-04 05:06:07", None])).astype("datetime64[s]"),
    pd.Series(pd.to_datetime(["2021-03-04 23:30"])).dt.tz_localize("America/New_York"),
    pd.Series(["2021-03-04 05:06:07", "1999-12-31 23:59:59"]),
])
def test_column_fields_of_other_units_zones_and_texts(series):
    as_dates = pd.to_datetime(series)
    for name, attr in FIELDS:
        got = W.__dict__["mvl_%s_fast" % name]("PANDAS", len(series), series)
        pd.testing.assert_series_equal(got, getattr(as_dates.dt, attr), obj=name)


@pytest.mark.parametrize(
    "name, expected",
    [
        ("year", [2021.0, None]),
        ("millisecond", [250.0, None]),
        ("day_of_year", [1.0, None]),
        ("day_of_week", [4.0, None]),
        ("days_in_month", [31.0, None]),
        ("week_of_year", [53.0, None]),
        ("is_leap_year", [False, False]),
        ("month_name", ["January", None]),
        ("day_name", ["Friday", None]),
    ],
)
def test_column_missing_dates_stay_missing(name, expected):
    got = col(name, [D(2021, 1, 1, 0, 0, 0, 250000), None])
    values = [None if (isinstance(v, float) and math.isnan(v)) else v for v in got.tolist()]
    assert values == expected


@pytest.mark.parametrize("values", [[], [None, None], [D(2021, 1, 1), None]], ids=["no rows", "all missing", "some"])
def test_names_take_the_accessors_type(values):
    # A Dask partition declares the type of its empty one.
    s = pd.Series(values, dtype="datetime64[ns]", name="d")
    for name, attr in (("month_name", "month_name"), ("day_name", "day_name")):
        got = W.__dict__["mvl_%s_fast" % name]("PANDAS", len(s), s)
        pd.testing.assert_series_equal(got, getattr(s.dt, attr)(), obj=name)


def test_column_week_is_integer_without_missing_dates():
    got = col("week_of_year", [D(2021, 1, 1), D(2021, 6, 1)])
    assert got.dtype == np.int64 and got.tolist() == [53, 22]


def test_column_text_dates_are_parsed_by_pandas():
    got = col("day_name", ["2021-01-01", "2021-01-02"])
    assert got.tolist() == ["Friday", "Saturday"]


def test_column_scalar_gives_constant_column():
    got = W.mvl_year_fast("PANDAS", 3, "2021-07-04")
    assert got.tolist() == [2021] * 3 and got.index.tolist() == [0, 1, 2]
    got = W.mvl_month_name_fast("PANDAS", 2, D(2020, 3, 1))
    assert got.tolist() == ["March", "March"]


def test_names_keep_the_index_and_cover_every_day_and_month():
    days = pd.Series(pd.date_range("1969-12-01", periods=400, freq="D"), index=range(100, 500))
    got = W.mvl_day_name_fast("PANDAS", 400, days)
    assert got.index.equals(days.index)
    assert got.tolist() == days.dt.day_name().tolist()
    assert W.mvl_month_name_fast("PANDAS", 400, days).tolist() == days.dt.month_name().tolist()


def test_names_of_zone_aware_columns_use_local_days():
    s = pd.Series(pd.to_datetime(["2021-01-01 23:30"]).tz_localize("America/New_York"))
    assert W.mvl_day_name_fast("PANDAS", 1, s).tolist() == ["Friday"]


def test_forms_agree_over_a_range_of_dates():
    days = pd.date_range("1999-12-25", "2001-01-10", freq="13h")
    for name in ["year", "month", "day", "hour", "day_of_year", "day_of_week", "week_of_year",
                 "days_in_month", "is_leap_year", "month_name", "day_name"]:
        fast = col(name, list(days)).tolist()
        assert fast == [row(name, d) for d in days.to_pydatetime()], name


def test_wrong_argument_counts():
    with pytest.raises(TypeError):
        W.mvl_year()
    with pytest.raises(TypeError):
        W.mvl_year_fast("PANDAS", 1)


# Through a formula step: column-wise, and row by row (FACT has no twin, so a
# formula using it is evaluated a row at a time); a missing date-time gives a
# missing value on both paths instead of failing on one of them.
@pytest.mark.parametrize("formula", ["DAYS_IN_MONTH(col[d])", "DAY_OF_YEAR(col[d])", "WEEK_OF_YEAR(col[d])",
                                     "MONTH_NAME(col[d])", "DAY_NAME(col[d])", "EDATE_Y(col[d], 1)"])
def test_formula_steps_with_a_missing_date_on_both_paths(formula):
    from moravelcore.steps import Step, StepParam, StepType
    from moravelcore.wrangle import WrangleC

    frame = pd.DataFrame({"d": pd.to_datetime(["2021-01-01", None])})
    results = []
    for text in (formula, "IF(FACT(1) > 0, %s, None)" % formula):
        step = Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: text})
        out = WrangleC().run_step(frame.copy(), step)["out"]
        assert pd.isna(out.iloc[1]) and not pd.isna(out.iloc[0]), text
        results.append(out.iloc[0])
    assert results[0] == results[1]
