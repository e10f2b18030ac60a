"""DATE, TIME, NOW, TODAY, DATEVALUE, TIMEVALUE in both forms."""
import datetime as dt

import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle2 import WrangleC2 as W

D = dt.datetime


@pytest.mark.parametrize(
    "method, args, expected",
    [
        ("mvl_date", (2021, 3, 5), D(2021, 3, 5)),
        ("mvl_date", (2021, 12, 31), D(2021, 12, 31)),
        ("mvl_date", (2021.9, "3", 5.2), D(2021, 3, 5)),  # int() of each part
        ("mvl_date", (2024, 2, 29), D(2024, 2, 29)),
        ("mvl_date", (999, 1, 1), D(999, 1, 1)),
        ("mvl_time", (4, 30, 0), D(2000, 1, 1, 4, 30)),
        ("mvl_time", (23, 59, 59.9), D(2000, 1, 1, 23, 59, 59)),
        ("mvl_datevalue", ("2000-01-01 00:00:00",), 36526),
        ("mvl_datevalue", ("2000-01-01 18:00:00",), 36526),
        ("mvl_datevalue", ("1900-01-01 00:00:00",), 2),
        ("mvl_datevalue", ("1900-03-01 00:00:00",), 61),
        ("mvl_datevalue", ("1899-12-31 12:00:00",), 1),
        ("mvl_datevalue", ("2000-01-01", "%Y-%m-%d"), 36526),
        # The default format also takes a date alone, and TIMEVALUE a time without seconds: the catalogue's
        # own examples, as the spreadsheet function takes them.
        ("mvl_datevalue", ("2000-01-01",), 36526),
        ("mvl_datevalue", ("2000-01-01", "%Y-%m-%d %H:%M:%S"), 36526),
        ("mvl_timevalue", ("04:30",), 0.1875),
        ("mvl_timevalue", ("4:5",), (4 * 3600 + 5 * 60) / 86400),
        ("mvl_timevalue", ("04:30:00",), 0.1875),
        ("mvl_timevalue", ("12:00:00",), 0.5),
        ("mvl_timevalue", ("00:00:00",), 0.0),
        ("mvl_timevalue", ("23:59:59",), 86399 / 86400),
        ("mvl_timevalue", ("4:5:6",), (4 * 3600 + 5 * 60 + 6) / 86400),
    ],
)
def test_row_values(method, args, expected):
    got = getattr(W, method)(*args)
    assert got == expected and type(got) is type(expected)


@pytest.mark.parametrize(
    "method, args, exc",
    [
        ("mvl_date", (2021, 13, 1), ValueError),
        ("mvl_date", (2021, 4, 31), ValueError),
        ("mvl_date", (2021, 2, 29), ValueError),
        ("mvl_date", (None, 1, 1), TypeError),
        ("mvl_date", ("x", 1, 1), ValueError),
        ("mvl_time", (24, 0, 0), ValueError),
        ("mvl_time", (0, 60, 0), ValueError),
        ("mvl_datevalue", ("2000-01-01", "%Y-%m-%d %H"), ValueError),  # a format given is the one read
        ("mvl_datevalue", ("2000-01-01 00:00",), ValueError),
        ("mvl_datevalue", ("01/02/2000",), ValueError),
        ("mvl_datevalue", ("2000-01-01 00:00:00 ",), ValueError),
                ("mvl_datevalue", (36526,), TypeError),
        ("mvl_timevalue", ("04",), ValueError),
        ("mvl_timevalue", ("04:30:00 x",), ValueError),
                ("mvl_timevalue", (4.5,), TypeError),
    ],
)
def test_row_errors(method, args, exc):
    with pytest.raises(exc):
        getattr(W, method)(*args)


def test_text_parameters_refuse_other_types_by_name():
    with pytest.raises(TypeError, match=r"Argument 's' has incorrect type \(expected str, got int\)"):
        W.mvl_datevalue(1)
    with pytest.raises(TypeError, match=r"Argument 'date_format' has incorrect type"):
        W.mvl_datevalue("2000-01-01", 5)


@pytest.mark.parametrize(
    "method, args, expected",
    [
        ("mvl_date_fast", (2021, 3, 5), ["2021-03-05"] * 3),
        ("mvl_date_fast", (pd.Series([2020, 2024, 2021]), pd.Series([2, 2, 12]), 29), ["2020-02-29", "2024-02-29", "2021-12-29"]),
        # float columns are read as whole numbers, as int() reads them row-wise
        ("mvl_date_fast", (pd.Series([2021.0, 2022.0, 2023.0]), 3.0, pd.Series([5.0, 6.7, 7.0])), ["2021-03-05", "2022-03-06", "2023-03-07"]),
        ("mvl_time_fast", (4, 30, 0), ["2000-01-01 04:30:00"] * 3),
        ("mvl_time_fast", (pd.Series([0, 12, 23]), pd.Series([0, 5, 59]), 59), ["2000-01-01 00:00:59", "2000-01-01 12:05:59", "2000-01-01 23:59:59"]),
    ],
)
def test_column_values(method, args, expected):
    got = getattr(W, method)("PANDAS", 3, *args)
    assert str(got.dtype) == "datetime64[ns]"
    assert got.tolist() == [pd.Timestamp(e) for e in expected]


def test_forms_agree_on_dates_and_times():
    years, months, days = [1970, 2000, 2020, 2262, 1678], [1, 2, 2, 4, 12], [1, 29, 29, 11, 31]
    fast = W.mvl_date_fast("PANDAS", 5, pd.Series(years), pd.Series(months), pd.Series(days))
    assert fast.tolist() == [W.mvl_date(*p) for p in zip(years, months, days)]
    hours, mins, secs = [0, 4, 23], [0, 30, 59], [0, 0, 59]
    fast = W.mvl_time_fast("PANDAS", 3, pd.Series(hours), pd.Series(mins), pd.Series(secs))
    assert fast.tolist() == [W.mvl_time(*p) for p in zip(hours, mins, secs)]


def test_column_missing_parts_give_missing_dates():
    got = W.mvl_date_fast("PANDAS", 3, pd.Series([2021, None, 2021]), 1, pd.Series([1, 2, None]))
    assert got.tolist()[0] == pd.Timestamp("2021-01-01") and got.isna().tolist() == [False, True, True]


@pytest.mark.parametrize(
    "method, args, exc",
    [
        ("mvl_date_fast", (2021, pd.Series([1, 13, 1]), 1), ValueError),
        ("mvl_date_fast", (2021, 4, pd.Series([30, 31, 1])), ValueError),
        ("mvl_date_fast", (2263, 1, 1), pd.errors.OutOfBoundsDatetime),
        ("mvl_time_fast", (pd.Series([1, 24, 0]), 0, 0), ValueError),
        ("mvl_time_fast", (0, 0, pd.Series([1, 60, 0])), ValueError),
    ],
)
def test_column_errors(method, args, exc):
    with pytest.raises(exc):
        getattr(W, method)("PANDAS", 3, *args)


def test_column_scalars_stand_for_every_row_of_a_relabelled_frame():
    years = pd.Series([2020, 2021], index=[10, 11])
    got = W.mvl_date_fast("PANDAS", 2, years, 6, 15)
    assert got.index.tolist() == [10, 11]
    assert got.tolist() == [pd.Timestamp("2020-06-15"), pd.Timestamp("2021-06-15")]


@pytest.mark.parametrize("fast", [False, True])
def test_now_is_local_time_between_two_readings(fast):
    before = D.now()
    got = W.mvl_now_fast("PANDAS", 3) if fast else W.mvl_now()
    after = D.now()
    assert isinstance(got, D) and got.tzinfo is None
    assert before <= got <= after


@pytest.mark.parametrize("fast", [False, True])
def test_today_is_midnight_of_the_local_day(fast):
    before = D.now()
    got = W.mvl_today_fast("PANDAS", 3) if fast else W.mvl_today()
    after = D.now()
    assert isinstance(got, D) and got.tzinfo is None
    assert got.time() == dt.time(0, 0)
    assert before.date() <= got.date() <= after.date()


def test_now_reads_the_module_datetime_at_call_time(monkeypatch):
    import moravelcore.wrangle2 as mod

    class Frozen(dt.datetime):
        @classmethod
        def now(cls, tz=None):
            return cls(2030, 5, 6, 7, 8, 9, 10)

    monkeypatch.setattr(mod, "datetime", Frozen)
    assert W.mvl_now() == D(2030, 5, 6, 7, 8, 9, 10)
    assert W.mvl_today_fast("PANDAS", 1) == D(2030, 5, 6)


def test_now_assigned_to_a_frame_gives_every_row_the_same_moment():
    df = pd.DataFrame({"a": [1, 2, 3]})
    df["n"] = W.mvl_now_fast("PANDAS", len(df))
    assert df["n"].nunique() == 1 and df["n"].notna().all()


def test_column_parts_with_different_labels_pair_label_by_label():
    years = pd.Series([2020, 2021], index=[0, 1])
    months = pd.Series([3, 4], index=[1, 2])
    got = W.mvl_date_fast("PANDAS", 2, years, months, 1)
    assert got.index.tolist() == [0, 1, 2]
    assert got.isna().tolist() == [True, False, True] and got[1] == pd.Timestamp("2021-03-01")


def test_column_parts_of_text_and_nullable_integers():
    got = W.mvl_date_fast("PANDAS", 2, pd.Series(["2021", "2022"]), pd.Series([1, None], dtype="Int64"), 5)
    assert got[0] == pd.Timestamp("2021-01-05") and pd.isna(got[1])
