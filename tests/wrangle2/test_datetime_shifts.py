"""EDATE_M, EDATE_Y, EDATE_D and DAYS in both forms."""
import datetime as dt
import math

import pandas as pd
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

D = dt.datetime
UTC = dt.timezone.utc


def fast(name, dates, count):
    s = pd.Series(dates) if isinstance(dates, list) else dates
    return getattr(W, "mvl_" + name + "_fast")("PANDAS", len(s), s, count)


# (function, start, count, expected): the same value in both forms
CASES = [
    ("edate_m", D(2020, 1, 31, 10, 15), 1, D(2020, 2, 29, 10, 15)),
    ("edate_m", D(2021, 1, 31), 1, D(2021, 2, 28)),
    ("edate_m", D(2020, 11, 15), 1, D(2020, 12, 15)),
    ("edate_m", D(2020, 12, 10), 13, D(2022, 1, 10)),
    ("edate_m", D(2020, 6, 30), 12, D(2021, 6, 30)),
    ("edate_m", D(2020, 3, 31, 8), -1, D(2020, 2, 29, 8)),
    ("edate_m", D(2020, 3, 31, 8), 0, D(2020, 3, 31, 8)),
    ("edate_m", D(2020, 3, 31, 8), -13, D(2019, 2, 28, 8)),
    ("edate_m", D(2020, 1, 15), 2.7, D(2020, 3, 15)),  # whole months, toward zero
    ("edate_m", D(2020, 5, 15), -2.7, D(2020, 3, 15)),
    ("edate_m", D(2020, 5, 31), -3, D(2020, 2, 29)),
    ("edate_y", D(2020, 2, 29, 14), 1, D(2021, 2, 28, 14)),
    ("edate_y", D(2020, 2, 29), 4, D(2024, 2, 29)),
    ("edate_y", D(2020, 2, 29), -1, D(2019, 2, 28)),
    ("edate_y", D(2020, 7, 4, 1, 2, 3), 3.0, D(2023, 7, 4, 1, 2, 3)),
    ("edate_d", D(2020, 1, 1), 1.5, D(2020, 1, 2, 12)),
    ("edate_d", D(2020, 1, 1), -1, D(2019, 12, 31)),
    ("edate_d", D(2020, 2, 28, 6), 1, D(2020, 2, 29, 6)),
    ("edate_d", D(2020, 1, 1), 1 / 3, D(2020, 1, 1, 8)),  # rounded as timedelta rounds
]


@pytest.mark.parametrize("name, start, count, expected", CASES)
def test_both_forms(name, start, count, expected):
    got = getattr(W, "mvl_" + name)(start, count)
    assert got == expected and isinstance(got, D)
    assert fast(name, [start, start], count).tolist() == [pd.Timestamp(expected)] * 2
    counts = pd.Series([count, count])
    assert fast(name, [start, start], counts).tolist() == [pd.Timestamp(expected)] * 2


@pytest.mark.parametrize(
    "name, start, count, expected",
    [
        ("edate_m", "2020-01-31", 1, D(2020, 2, 29)),
        ("edate_y", "2020-02-29 14:00", 1, D(2021, 2, 28, 14)),
        ("edate_d", "2020-01-30", 2, D(2020, 2, 1)),
    ],
)
def test_text_start_dates_in_both_forms(name, start, count, expected):
    assert getattr(W, "mvl_" + name)(start, count) == expected
    assert fast(name, [start], count).tolist() == [pd.Timestamp(expected)]


@pytest.mark.parametrize("name", ["edate_m", "edate_y", "edate_d"])
def test_shift_of_a_missing_date_stays_missing_in_both_forms(name):
    assert getattr(W, "mvl_" + name)(pd.NaT, 1) is pd.NaT
    assert fast(name, [D(2020, 1, 1), pd.NaT], 1).isna().tolist() == [False, True]


def test_row_shift_of_huge_counts_fails():
    with pytest.raises(Exception):
        W.mvl_edate_m(D(2020, 1, 1), 10**15)
    with pytest.raises(OverflowError):
        W.mvl_edate_d(D(2020, 1, 1), 10**12)


def test_row_results_keep_the_start_kind():
    assert W.mvl_edate_m(dt.date(2020, 1, 31), 1) == D(2020, 2, 29)
    assert type(W.mvl_edate_m(pd.Timestamp("2020-01-31 10:00"), 1)) is D
    got = W.mvl_edate_y(pd.Timestamp("2020-02-29"), 1)
    assert isinstance(got, pd.Timestamp) and got == pd.Timestamp("2021-02-28")
    aware = D(2020, 1, 31, 10, tzinfo=UTC)
    assert W.mvl_edate_m(aware, 1) == D(2020, 2, 29, 10, tzinfo=UTC)
    assert W.mvl_edate_d(aware, 1) == D(2020, 2, 1, 10, tzinfo=UTC)


@pytest.mark.parametrize(
    "name, start, count, exc",
    [
        ("edate_y", D(2020, 1, 1), 2.5, ValueError),
        ("edate_m", D(2020, 1, 1), "x", ValueError),
        ("edate_m", D(2020, 1, 1), None, TypeError),
        ("edate_m", "not a date", 1, ValueError),
        ("edate_d", "not a date", 1, ValueError),
        ("edate_d", None, 1, TypeError),
        ("edate_d", D(9999, 12, 31), 1, OverflowError),
        ("edate_y", D(9999, 1, 1), 1, ValueError),
        ("edate_m", D(9999, 12, 1), 1, ValueError),
        ("edate_m", D(1, 1, 1), -1, ValueError),
    ],
)
def test_row_errors(name, start, count, exc):
    with pytest.raises(exc):
        getattr(W, "mvl_" + name)(start, count)


@pytest.mark.parametrize(
    "name, count, exc",
    [
        ("edate_y", 2.5, ValueError),
        ("edate_y", pd.Series([1.0, 0.5]), ValueError),
        ("edate_m", float("inf"), OverflowError),
        ("edate_m", 12 * 300, pd.errors.OutOfBoundsDatetime),
        ("edate_m", -12 * 400, pd.errors.OutOfBoundsDatetime),
        ("edate_m", 10**12, pd.errors.OutOfBoundsDatetime),
        ("edate_d", 10**6, pd.errors.OutOfBoundsDatetime),
        ("edate_d", 10**10, OverflowError),
    ],
)
def test_column_errors(name, count, exc):
    with pytest.raises(exc):
        fast(name, [D(2020, 1, 1), D(2020, 6, 1)], count)


def test_column_month_shift_is_calendar_months_per_row():
    got = fast("edate_m", [D(2020, 1, 31), D(2020, 2, 29), D(2020, 12, 31, 23, 59)], 1)
    assert got.tolist() == [pd.Timestamp("2020-02-29"), pd.Timestamp("2020-03-29"), pd.Timestamp("2021-01-31 23:59")]


def test_column_counts_per_row_and_missing_values():
    starts = [D(2020, 1, 31), None, D(2020, 3, 1), D(2020, 3, 1)]
    got = fast("edate_m", starts, pd.Series([1, 1, None, -1]))
    assert got.tolist()[0] == pd.Timestamp("2020-02-29") and got.tolist()[3] == pd.Timestamp("2020-02-01")
    assert got.isna().tolist() == [False, True, True, False]
    got = fast("edate_d", [D(2020, 1, 1, 6)] * 3, pd.Series([1, 2, -3]))
    assert got.tolist() == [pd.Timestamp("2020-01-02 06:00"), pd.Timestamp("2020-01-03 06:00"), pd.Timestamp("2019-12-29 06:00")]


def test_column_forms_agree_with_row_forms_over_many_dates():
    starts = list(pd.date_range("2019-12-28", "2021-03-05", freq="29h").to_pydatetime())
    for name, counts in [("edate_m", [-25, -1, 0, 1, 11, 14]), ("edate_y", [-4, -1, 1, 3]), ("edate_d", [-1.25, 0.5, 40])]:
        for c in counts:
            expected = [pd.Timestamp(getattr(W, "mvl_" + name)(s, c)) for s in starts]
            assert fast(name, starts, c).tolist() == expected, (name, c)


def test_column_zone_aware_dates_shift_in_local_time():
    s = pd.Series(pd.to_datetime(["2020-01-31 10:00"]).tz_localize("Europe/Berlin"))
    got = fast("edate_m", s, 1)
    assert str(got.dtype) == "datetime64[ns, Europe/Berlin]"
    assert got.tolist() == [pd.Timestamp("2020-02-29 10:00", tz="Europe/Berlin")]


def test_column_scalar_start_with_relabelled_counts():
    counts = pd.Series([1, 2], index=[7, 8])
    got = W.mvl_edate_m_fast("PANDAS", 2, "2020-01-31", counts)
    assert got.index.tolist() == [7, 8]
    assert got.tolist() == [pd.Timestamp("2020-02-29"), pd.Timestamp("2020-03-31")]


@pytest.mark.parametrize(
    "end, start, expected",
    [
        (D(2020, 3, 1), D(2020, 2, 1), 29),
        (D(2020, 2, 1), D(2020, 3, 1), -29),
        (D(2020, 1, 1), D(2020, 1, 1, 1), -1),
        (D(2020, 1, 2, 12), D(2020, 1, 1), 1),
        ("2020-03-01", "2020-02-01", 29),
        (D(2021, 3, 1), "2020-03-01", 365),
    ],
)
def test_days_both_forms(end, start, expected):
    assert W.mvl_days(end, start) == expected
    got = W.mvl_days_fast("PANDAS", 2, pd.Series([end, end]), pd.Series([start, start]))
    assert got.tolist() == [expected, expected]


def test_days_errors_and_missing():
    with pytest.raises(ValueError):
        W.mvl_days("not a date", D(2020, 1, 1))
    with pytest.raises(TypeError):
        W.mvl_days(5, D(2020, 1, 1))
    with pytest.raises(TypeError, match="offset-naive and offset-aware"):
        W.mvl_days(D(2020, 1, 1, tzinfo=UTC), D(2020, 1, 1))
    assert math.isnan(W.mvl_days(pd.NaT, D(2020, 1, 1)))
    got = W.mvl_days_fast("PANDAS", 2, pd.Series([D(2020, 3, 1), None]), D(2020, 2, 1))
    assert got.tolist()[0] == 29 and math.isnan(got.tolist()[1])


def test_wrong_argument_counts():
    with pytest.raises(TypeError):
        W.mvl_edate_m(D(2020, 1, 1))
    with pytest.raises(TypeError):
        W.mvl_days_fast("PANDAS", 1, D(2020, 1, 1))


@pytest.mark.parametrize("unit", ["s", "ms", "us"])
def test_column_shifts_of_coarser_date_columns(unit):
    s = pd.Series(pd.to_datetime(["2020-01-31 10:00", "2020-02-29 00:00"]).astype(f"datetime64[{unit}]"))
    assert fast("edate_m", s, 1).tolist() == [pd.Timestamp("2020-02-29 10:00"), pd.Timestamp("2020-03-29")]
    assert fast("edate_d", s, 1).tolist() == [pd.Timestamp("2020-02-01 10:00"), pd.Timestamp("2020-03-01")]
    assert W.mvl_day_name_fast("PANDAS", 2, s).tolist() == ["Friday", "Saturday"]
