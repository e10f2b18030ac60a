"""Dates and durations given as a step's value (a value to replace or to fill
with, a column named by a date) saved in a worksheet file, opened again and
replayed: the replay gives what the live step gave, on pandas, Dask and Spark;
files saved before, which hold such dates as POSIX seconds, read as they always
did."""
import datetime as dt
import json
import zipfile

import numpy as np
import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf
from moravelcore.steps import Step, StepParam as SP, StepType as ST
from moravelcore.wbk import Worksheet
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC

OSLO = "Europe/Oslo"


def span(count, unit, as_unit="ns"):
    """A pandas Timedelta made without a text: pandas 2.3's parse of one warns
    beside numpy 2.5."""
    return pd.Timedelta(np.timedelta64(count, unit)).as_unit(as_unit)


def frame():
    return pd.DataFrame({
        "d": pd.to_datetime(["2020-01-01 00:00", None, "2021-06-30 12:00"], format="%Y-%m-%d %H:%M"),
        "z": pd.to_datetime(["2020-01-01 00:00", None, "2021-06-30 12:00"], format="%Y-%m-%d %H:%M").tz_localize(OSLO),
        "n": [1, 2, 3],
        "t": pd.to_timedelta(["2h", None, "1 day"]),
    })


def update(col, old, new):
    return Step(ST.UPDATE_VALUES, {SP.COLUMN_NAME: col, SP.OLD_VALUE: old, SP.NEW_VALUE: new})


def fill(col, value):
    return Step(ST.HANDLE_MISSING, {SP.HANDLE_MISSING_TECHNIQUE: "custom", SP.COLUMN_LIST: [col],
                                    SP.HANDLE_MISSING_CUSTOM_VALUE: value})


NEW = pd.Timestamp("1999-09-09")
DATES = {
    "datetime": dt.datetime(2020, 1, 1),
    "Timestamp": pd.Timestamp("2020-01-01"),
    "date": dt.date(2020, 1, 1),
    "datetime64": np.datetime64("2020-01-01T00:00:00.000000000"),
}
STEPS = {f"{what}-{kind}": make(v) for kind, v in DATES.items() for what, make in [
    ("old", lambda v: update("d", v, NEW)),
    ("new", lambda v: update("d", pd.Timestamp("2021-06-30 12:00"), v)),
    ("fill", lambda v: fill("d", v)),
]}
STEPS["old-zoned"] = update("z", pd.Timestamp("2020-01-01", tz=OSLO), pd.Timestamp("1999-09-09", tz=OSLO))
STEPS["fill-zoned"] = fill("z", pd.Timestamp("2020-03-29 03:30", tz=OSLO))
# pandas' replace finds no plain date among date-times: the live step changes nothing.
UNCHANGED = {"old-date"}
STEPS["fill-utc"] = fill("d", dt.datetime(2020, 1, 1, tzinfo=dt.timezone.utc).replace(tzinfo=None))
# Each duration is two hours, as the first row holds.
DURATIONS = {
    "Timedelta": span(2, "h"),
    "timedelta": dt.timedelta(hours=2),
    "timedelta64": np.timedelta64(2 * 3600 * 10**9, "ns"),
}
STEPS.update({f"{what}-{kind}": make(v) for kind, v in DURATIONS.items() for what, make in [
    ("old", lambda v: update("t", v, span(9, "m"))),
    ("new", lambda v: update("t", span(1, "D"), v)),
    ("fill", lambda v: fill("t", v)),
]})

# A fill by column: the mapping's values are kept as dates and durations too.
STEPS["fill-by-column"] = Step(ST.HANDLE_MISSING, {
    SP.HANDLE_MISSING_TECHNIQUE: "custom", SP.COLUMN_LIST: ["d", "t"],
    SP.HANDLE_MISSING_CUSTOM_VALUE: {"d": np.datetime64("2020-01-01T00:00:00.000000000"), "t": span(2, "h")}})


def saved_and_opened(steps, tmp_path):
    """The steps as another worksheet manager reads them from the saved file."""
    mgr = WorksheetManager()
    mgr.load_df(frame())
    mgr.wbk.step_list = list(steps)
    path = tmp_path / "dates.mvl"
    assert mgr.save_wbk(DiskFileConnConf(file_path=str(path))).success
    other = WorksheetManager()
    r = other.load_wbk(DiskFileConnConf(file_path=str(path)))
    assert r.success and not r.msg, r.msg
    return other.wbk.step_list


def run(engine, step, request):
    df = frame()
    if engine == "dask":
        import dask.dataframe as dd

        return WrangleC().run_step(dd.from_pandas(df, npartitions=2), step).compute()
    if engine == "spark":
        request.getfixturevalue("spark")
        import pyspark.pandas as ps

        # pandas-on-Spark holds no dates with a zone.
        return WrangleC().run_step(ps.from_pandas(df.drop(columns=["z", "t"])), step).to_pandas()
    return WrangleC().run_step(df, step)


def check_replay(engine, name, tmp_path, request):
    step = STEPS[name]
    (back,) = saved_and_opened([step], tmp_path)
    live = run(engine, step, request)
    # The live step changes the frame: a replay that did nothing would show.
    unchanged = run(engine, Step(ST.DELETE_COLUMNS, {SP.COLUMN_LIST: []}), request)
    assert live.equals(unchanged) == (name in UNCHANGED)
    pd.testing.assert_frame_equal(run(engine, back, request), live)
    return live


@pytest.mark.parametrize("name", sorted(STEPS))
def test_replayed_date_step_gives_the_live_result_on_pandas(name, tmp_path, request):
    check_replay("pandas", name, tmp_path, request)


@pytest.mark.parametrize("name", sorted(n for n in STEPS if "zoned" not in n))
def test_replayed_date_step_gives_the_live_result_on_dask(name, tmp_path, request):
    check_replay("dask", name, tmp_path, request)


@pytest.mark.slow
@pytest.mark.parametrize("name", ["old-Timestamp", "new-datetime", "fill-date", "fill-datetime64", "old-datetime64"])
def test_replayed_date_step_gives_the_live_result_on_spark(name, tmp_path, request):
    """pandas-on-Spark's own fillna and replace take no date: the step sets
    a date column's cells with Spark's literal of the date, which gives
    pandas' values; a plain date (no time) is a date-time of midnight
    there, where pandas holds it as an object among the date-times."""
    live = check_replay("spark", name, tmp_path, request)
    on_pandas = WrangleC().run_step(frame().drop(columns=["z", "t"]), STEPS[name])
    if name == "fill-date":
        on_pandas["d"] = pd.to_datetime(on_pandas["d"])
    pd.testing.assert_frame_equal(live, on_pandas)


@pytest.mark.parametrize("value", [
    pd.Timestamp("2020-01-01 00:00:00.000000001"),
    pd.Timestamp("2020-01-01").as_unit("s"),
    pd.Timestamp("2020-03-29 03:30", tz=OSLO),
    pd.Timestamp("2020-01-01 01:00", tz=dt.timezone(dt.timedelta(hours=-5))),
    pd.NaT,
    dt.datetime(2020, 1, 1, 12, 30, 15, 123456),
    dt.datetime(2020, 1, 1, tzinfo=dt.timezone.utc),
    dt.date(1066, 10, 14),
    np.datetime64("2020-01-01"),
    np.datetime64("2020-01-01T10:20", "10m"),
    np.datetime64("NaT", "ns"),
    pd.Timedelta(1),
    pd.Timedelta.min,
    span(1, "h", "s"),
    dt.timedelta.min,
    dt.timedelta(days=-1, microseconds=3),
    np.timedelta64(5, "10m"),
    np.timedelta64(3, "M"),
    np.timedelta64("NaT", "ns"),
], ids=repr)
def test_a_saved_date_or_duration_reads_back_as_the_same_value(value, tmp_path):
    step = Step(ST.UPDATE_VALUES, {SP.COLUMN_NAME: "d", SP.OLD_VALUE: [value, "x", 3], SP.NEW_VALUE: value})
    (back,) = saved_and_opened([step], tmp_path)
    for got in (back.step_params[SP.NEW_VALUE], back.step_params[SP.OLD_VALUE][0]):
        assert type(got) is type(value)
        assert repr(got) == repr(value)
        if hasattr(value, "tzinfo") and value.tzinfo is not None:
            assert str(got.tzinfo) == str(value.tzinfo)
    assert back.step_params[SP.OLD_VALUE][1:] == ["x", 3]


def test_dates_naming_columns_replay(tmp_path):
    days = pd.date_range("2020-01-01", periods=3)
    df = pd.DataFrame([[1, 2, 3]], columns=days)
    step = Step(ST.DELETE_COLUMNS, {SP.COLUMN_LIST: [days[1]]})
    (back,) = saved_and_opened([step], tmp_path)
    assert list(WrangleC().run_step(df, back).columns) == [days[0], days[2]]


def test_the_file_holds_the_date_and_the_worksheet_keeps_its_own(tmp_path):
    value = pd.Timestamp("2020-01-01", tz=OSLO)
    step = fill("d", value)
    mgr = WorksheetManager()
    mgr.load_df(frame())
    mgr.run_step(step)
    path = tmp_path / "w.mvl"
    assert mgr.save_wbk(DiskFileConnConf(file_path=str(path))).success
    with zipfile.ZipFile(path) as z:
        saved = json.loads(z.read("worksheet.json"))
    assert saved["step_list"][-1]["step_params"]["HANDLE_MISSING_CUSTOM_VALUE"] == {
        "saved_date": "2020-01-01T00:00:00+01:00", "date_type": "pandas.Timestamp", "unit": value.unit, "zone": OSLO}
    # Other date-times of the file stay the numbers they were.
    assert all(isinstance(e["log_time"], float) for e in saved["activity_log_list"])
    assert mgr.wbk.step_list[-1].step_params[SP.HANDLE_MISSING_CUSTOM_VALUE] == pd.Timestamp("2020-01-01", tz=OSLO)


@pytest.mark.parametrize("value,form", [
    (span(1, "h"), {"saved_duration": str(3600 * 10**9), "duration_type": "pandas.Timedelta", "unit": "ns"}),
    (span(1, "h", "s"), {"saved_duration": "3600", "duration_type": "pandas.Timedelta", "unit": "s"}),
    (dt.timedelta(minutes=-1), {"saved_duration": "-60000000", "duration_type": "datetime.timedelta", "unit": "us"}),
    (np.timedelta64(90, "s"), {"saved_duration": "90", "duration_type": "numpy.timedelta64", "unit": "s"}),
    (np.timedelta64("NaT", "ns"), {"saved_duration": "NaT", "duration_type": "numpy.timedelta64", "unit": "ns"}),
], ids=repr)
def test_the_file_holds_a_duration_as_a_count_of_its_unit(value, form, tmp_path):
    mgr = WorksheetManager()
    mgr.load_df(frame())
    mgr.wbk.step_list = [fill("t", value)]
    path = tmp_path / "w.mvl"
    assert mgr.save_wbk(DiskFileConnConf(file_path=str(path))).success
    with zipfile.ZipFile(path) as z:
        saved = json.loads(z.read("worksheet.json"))
    assert saved["step_list"][-1]["step_params"]["HANDLE_MISSING_CUSTOM_VALUE"] == form


LABELS = {
    "Timestamp": pd.date_range("2020-01-01", periods=2),
    "zoned": pd.date_range("2020-01-01", periods=2, tz=OSLO),
    "datetime64": pd.Index([np.datetime64("2020-01-01"), np.datetime64("2020-01-02T10:00", "m")], dtype=object),
    "Timedelta": pd.to_timedelta(["1h", "2h"]),
    "timedelta64": pd.Index([np.timedelta64(5, "s"), np.timedelta64("NaT", "ns")], dtype=object),
    "date": pd.Index([dt.date(2020, 1, 1), dt.date(2020, 1, 2)], dtype=object),
    # A tuple is written as a JSON list, which had come back as a list: no column's label.
    "two levels": pd.MultiIndex.from_tuples([("a", pd.Timestamp("2020-01-01")), ("a", "y")]),
}


@pytest.mark.parametrize("name", sorted(LABELS))
def test_columns_labelled_by_dates_keep_their_view_state(name, tmp_path):
    # The view state names each column by its label: numpy's were written as
    # counts (a date as nanoseconds) or failed the save, pandas' dates as POSIX
    # seconds, which name no column.
    labels = LABELS[name]
    mgr = WorksheetManager()
    mgr.load_df(pd.DataFrame([[1, 2]], columns=labels))
    mgr.reset_col_view_stat_list()
    mgr.wbk.col_view_stat_list[1].is_hidden = True
    path = tmp_path / "w.mvl"
    assert mgr.save_wbk(DiskFileConnConf(file_path=str(path))).success
    with zipfile.ZipFile(path) as z:
        saved = json.loads(z.read("worksheet.json"))
    assert all(isinstance(c["col_name"], dict if name != "two levels" else list) for c in saved["col_view_stat_list"])
    back = Worksheet.create_from_dict(saved).col_view_stat_list
    assert [(type(c.col_name), repr(c.col_name), c.is_hidden) for c in back] == \
        [(type(c), repr(c), k == 1) for k, c in enumerate(labels)]


# The data part keeps each label as the text of its CSV header, which for a
# date depends on the whole label index.
DATA_LABELS = {
    **{k: v for k, v in LABELS.items() if k != "two levels"},
    "objects": pd.Index([pd.Timestamp("2020-01-01"), "b"], dtype=object),
    "nanoseconds": pd.DatetimeIndex(["2020-01-01", "2020-01-03 00:00:00.000000001"]),
    "NaT": pd.DatetimeIndex(["2020-01-01", None]),
    "numbers": pd.Index([1, 2.5], dtype=object),
    "truths": pd.Index([True, False]),
}


def saved_with_data(labels, tmp_path, columns=None):
    mgr = WorksheetManager()
    mgr.load_df(pd.DataFrame([[1, None]], columns=labels))
    mgr.reset_col_view_stat_list()
    mgr.wbk.col_view_stat_list[0].width = 77
    mgr.wbk.col_view_stat_list[1].is_hidden = True
    if columns is not None:
        mgr.wbk.df = pd.DataFrame([range(len(columns))], columns=columns)
    path = tmp_path / "w.mvl"
    assert mgr.save_wbk(DiskFileConnConf(file_path=str(path)), include_data=True).success
    other = WorksheetManager()
    return other, other.load_wbk(DiskFileConnConf(file_path=str(path)))


@pytest.mark.parametrize("name", sorted(DATA_LABELS))
def test_column_views_keep_their_columns_in_the_data_saved_with_the_worksheet(name, tmp_path):
    other, r = saved_with_data(DATA_LABELS[name], tmp_path)
    assert r.success and not r.msg, r.msg
    other.refresh_col_view_stat()
    views = other.wbk.col_view_stat_list
    assert [c.col_name for c in views] == list(other.wbk.df.columns)
    assert [(c.width, c.is_hidden) for c in views] == [(77, False), (-1, True)]


def test_views_that_name_no_column_of_the_saved_data_are_said_and_start_afresh(tmp_path):
    # Views of two columns beside data of three: which view is whose cannot be told.
    other, r = saved_with_data(LABELS["Timestamp"], tmp_path, pd.date_range("2020-01-01", periods=3))
    assert r.success and r.msg.startswith(
        "The column views of Timestamp('2020-01-01 00:00:00'), Timestamp('2020-01-02 00:00:00') cannot be matched")
    other.refresh_col_view_stat()
    assert [(c.col_name, c.width, c.is_hidden) for c in other.wbk.col_view_stat_list] == \
        [(f"2020-01-0{i}", -1, False) for i in (1, 2, 3)]


@pytest.mark.parametrize("label, text", [
    (pd.Timestamp("2020-01-01"), "2020-01-01 00:00:00"), (pd.Timestamp("2020-01-01 12:00"), "2020-01-01 12:00:00"),
    (7, "7"), (True, "True")])
def test_a_step_naming_a_label_of_the_data_saved_with_it_is_told_its_columns_text(label, text, tmp_path):
    # The data part names its columns by header texts: pandas said "[Timestamp(...)] not found in axis".
    mgr = WorksheetManager()
    mgr.load_df(pd.DataFrame([[1.0, None]], columns=pd.Index([label, "b"], dtype=object)))
    step = Step(ST.DELETE_COLUMNS, {SP.COLUMN_LIST: [label]})
    assert mgr.run_step(step).success
    path = tmp_path / "w.mvl"
    assert mgr.save_wbk(DiskFileConnConf(file_path=str(path)), include_data=True).success
    other = WorksheetManager()
    assert other.load_wbk(DiskFileConnConf(file_path=str(path))).success
    assert list(other.wbk.original_df.columns) == [text, "b"]
    (r,) = other.run_step_list(other.wbk.step_list, reset_steps=True)
    assert not r.success and r.msg.endswith(
        f"(\"no column {label!r}; the columns are '{text}', 'b'; the column '{text}' holds that label's text, as the "
        "columns of a worksheet opened with its data are named: name that column instead\")")
    assert list(other.wbk.df.columns) == [text, "b"]


def test_a_file_saved_before_reads_its_number_as_a_number():
    old = {"step_list": [{"step_type": "HANDLE_MISSING", "run_on_node": None, "step_params": {
        "HANDLE_MISSING_TECHNIQUE": "custom", "COLUMN_LIST": ["d"], "HANDLE_MISSING_CUSTOM_VALUE": 1577836800.0}}]}
    (step,) = Worksheet.create_from_dict(old).step_list
    assert step.step_params["HANDLE_MISSING_CUSTOM_VALUE"] == 1577836800.0


@pytest.mark.parametrize("form,said", [
    ({"saved_date": "2020-13-01", "date_type": "datetime.date"}, "'2020-13-01' as datetime.date (ValueError"),
    ({"saved_date": "2020-01-01", "date_type": "calendar.day"}, "no date type is named 'calendar.day'"),
    ({"saved_date": "2020-01-01", "date_type": "numpy.datetime64"}, 'it has no "unit"'),
    ({"saved_date": 3, "date_type": "datetime.date"}, '"saved_date" is int, not text'),
    ({"saved_date": "2020-01-01T00:00:00+00:00", "date_type": "pandas.Timestamp", "zone": "Mars/Olympus"},
     "Mars/Olympus"),
    ({"saved_duration": "1.5", "duration_type": "pandas.Timedelta", "unit": "ns"},
     "'1.5' as pandas.Timedelta (ValueError"),
    ({"saved_duration": "1", "duration_type": "pandas.Period", "unit": "ns"}, "no duration type is named 'pandas.Period'"),
    ({"saved_duration": "1", "duration_type": "numpy.timedelta64"}, 'it has no "unit"'),
    ({"saved_duration": "1", "duration_type": "pandas.Timedelta", "unit": "fortnight"}, "as pandas.Timedelta ("),
    ({"saved_duration": str(10**30), "duration_type": "numpy.timedelta64", "unit": "ns"}, "(OverflowError"),
    ({"saved_duration": "1", "duration_type": "datetime.timedelta", "unit": "ns"}, "not of microseconds"),
    ({"saved_duration": 1, "duration_type": "datetime.timedelta", "unit": "us"}, '"saved_duration" is int, not text'),
])
def test_a_saved_value_that_cannot_be_read_keeps_its_step_unreplayed(form, said, tmp_path, caplog):
    step = {"step_type": "UPDATE_VALUES", "run_on_node": None,
            "step_params": {"COLUMN_NAME": "d", "OLD_VALUE": form, "NEW_VALUE": "x"}}
    w = Worksheet.create_from_dict({"step_list": [step]})
    assert w.step_list == []
    noun = "duration" if "saved_duration" in form else "date"
    assert said in caplog.text and f"Step parameter OLD_VALUE holds a saved {noun} that" in caplog.text
    # Saved again, the step goes back as it was read.
    again = json.loads(json.dumps(w.get_trimmed_wbk_for_json(), default=Worksheet.json_converter))
    assert again["step_list"] == [step]
