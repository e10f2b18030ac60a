"""One table of awkward values through every export, read back with the
readers a user has: json and pandas' read_json, the csv module and read_csv,
openpyxl and read_excel. Each value comes back as the frame held it, or as
the README says that format holds it."""
import csv
import datetime
import io
import json
import math
import os
import random
import struct

import numpy as np
import openpyxl
import pandas as pd
import pytest

from moravelcore.wbk import ActivityState
from moravelcore.wbkm import WorksheetManager

FLOATS = [0.30000000000000004, 1 / 3, 1e-300, -0.0, math.inf, -math.inf, math.nan, 1.234e-12, 5e-324,
          1.7976931348623157e308]
INTS = [2**53 + 1, -(2**63), 2**63 - 1, 0, 1, -1, 10**15, 123456789, 7, 8]
TEXTS = ["a\rb", "c\r\nd", "_x0041_", "né ☃ 😀 \u2028", "=1+1", None, 'q"uote, comma', "\r", "tab\tend",
         "/slash\\"]
DATES = ["1899-12-31", "1850-06-01 12:00", None, "1900-02-28", "1900-03-01", "2024-01-01 10:30:00.123456",
         "1969-12-31 23:59:59.9995", "1677-09-22", "2262-04-11", "2000-02-29"]
LABELS = [f"row {i}/é" for i in range(len(FLOATS))]


def awkward():
    return pd.DataFrame({
        "f": FLOATS,
        "i": np.array(INTS, dtype="int64"),
        "t": np.array(TEXTS, dtype=object),
        "date": pd.to_datetime(DATES, format="ISO8601"),
    }, index=LABELS)


def exported(tmp_path, kind, df=None, **kwargs):
    m = WorksheetManager()
    m.load_df(awkward() if df is None else df)
    target = tmp_path / f"out.{kind}"
    r = getattr(m, f"export_to_{kind}")(str(target), **kwargs)
    assert r.status == "success", r.msg
    assert os.listdir(tmp_path) == [target.name]
    return target


def texts_of(column):
    return [None if pd.isna(v) else v for v in column]


def bits(x):
    return struct.pack("<d", x)


def epoch_ms(ts):
    """pandas' epoch form: whole milliseconds, cut toward zero."""
    if ts is pd.NaT:
        return None
    whole = abs(ts.value) // 10**6
    return whole if ts.value >= 0 else -whole


# ---- JSON ----

def test_json_gives_back_every_value(tmp_path):
    df = awkward()
    text = exported(tmp_path, "json").read_text(encoding="ascii")  # escaped to ASCII, as pandas writes
    data = json.loads(text)
    assert list(data) == ["f", "i", "t", "date"]
    assert [list(col) for col in data.values()] == [LABELS] * 4
    for label, want in zip(LABELS, FLOATS):
        got = data["f"][label]
        if math.isfinite(want):
            assert type(got) is float and bits(got) == bits(want), label
        else:
            assert got is None  # JSON has no infinity: the README lists it
    assert [data["i"][k] for k in LABELS] == INTS
    assert [data["t"][k] for k in LABELS] == TEXTS
    assert [data["date"][k] for k in LABELS] == [epoch_ms(ts) for ts in df["date"]]

    # the shortest form that reads back, as repr writes it
    keys = [json.dumps(k).replace("/", "\\/") for k in LABELS]
    floats = ",".join(f"{k}:{repr(v) if math.isfinite(v) else 'null'}" for k, v in zip(keys, FLOATS))
    assert f'"f":{{{floats}}}' in text

    # everything but the floats and the dates is pandas' own text
    m = WorksheetManager()
    m.load_df(df[["i", "t"]])
    assert m.export_to_json(str(tmp_path / "it.json")).success
    assert (tmp_path / "it.json").read_text() == df[["i", "t"]].to_json()


def test_json_read_by_pandas(tmp_path):
    """read_json(precise_float=True) reads the floats back exactly but
    refuses subnormal ones (the README says so): the table without 5e-324."""
    df = awkward()
    df = df[df["f"] != 5e-324]
    back = pd.read_json(exported(tmp_path, "json", df), precise_float=True)
    assert list(back.index) == list(df.index)
    for label, want in df["f"].items():
        got = back.at[label, "f"]
        assert bits(got) == bits(want) if math.isfinite(want) else math.isnan(got)
    assert back["i"].tolist() == df["i"].tolist()
    assert texts_of(back["t"]) == texts_of(df["t"])
    # dates before 1970 keep read_json from reading the numbers as dates
    assert [None if math.isnan(v) else int(v) for v in back["date"]] == [epoch_ms(ts) for ts in df["date"]]


FRAMES = {
    "objects": pd.DataFrame({"o": [None, np.nan, pd.NA, pd.NaT, 1, True, 1.5, np.int64(3), np.bool_(True),
                                   2**64, -(2**70), pd.Timestamp("2020-01-01"),
                                   datetime.timedelta(milliseconds=1500)]},
                            dtype=object),
    "texts": pd.DataFrame({"s": ["a/b", "é", "\x00\x01\x1f\x7f\x80", "\u2028", "😀", '"\\', "\b\f\n\r\t", None]},
                          dtype=object),
    "nullable": pd.DataFrame({"I": pd.array([1, None], dtype="Int64"), "B": pd.array([True, None], dtype="boolean"),
                              "S": pd.array(["x", None], dtype="string"), "u8": np.array([1, 255], dtype="uint8"),
                              "i8": np.array([-1, 5], dtype="int8"), "b": [True, False],
                              "u64": np.array([0, 2**64 - 1], dtype="uint64")}),
    "categorical": pd.DataFrame({"c": pd.Categorical(["x", None, "y"])}),
    "intervals and complex": pd.DataFrame({"p": pd.interval_range(0, 2), "c": [1 + 2j, -1j]}),
    "float labels": pd.DataFrame({"a": [1, 2]}, index=[1.5, 0.1 + 0.2]),
    "mixed labels": pd.DataFrame({"a": [1, 2, 3]}, index=[1, "1", None]),
    "number names": pd.DataFrame([[1, 2]], columns=[1, 2.5]),
    "tuple names": pd.DataFrame([[1, 2]], columns=pd.MultiIndex.from_tuples([("a", "b"), ("a", "c")])),
    "odd labels": pd.DataFrame({"a/é\n": [1, 2], None: [3, 4]}, index=["x/\u00e9", "😀"]),
    "truths as labels": pd.DataFrame({"a": [1, 2]}, index=[True, False]),
    "categorical labels": pd.DataFrame({"a": [1, 2]}, index=pd.CategoricalIndex(["x", "y"])),
    "big labels": pd.DataFrame({"a": [1]}, index=pd.Index([2**63], dtype="uint64")),
    "descending range": pd.DataFrame({"a": [1, 2, 3]}, index=pd.RangeIndex(10, 4, -2)),
    "empty": pd.DataFrame(),
    "no rows": pd.DataFrame({"a": []}),
    "no columns": pd.DataFrame(index=[1, 2]),
}


@pytest.mark.parametrize("name", FRAMES)
def test_json_writes_pandas_text_for_every_other_value(tmp_path, name):
    df = FRAMES[name]
    assert exported(tmp_path, "json", df).read_text() == df.to_json()


def test_json_dates_as_labels_and_single_floats(tmp_path):
    df = pd.DataFrame({"f": np.array([0.1, 1 / 3, -0.0], dtype="float32"),
                       "z": pd.to_datetime(["2021-01-01 10:00", None, "1800-01-01"], format="ISO8601").tz_localize("Europe/Paris"),
                       "s": pd.to_datetime(["2020-01-01 00:00:01", None, "1800-01-01"], format="ISO8601").astype("datetime64[s]")},
                      index=pd.to_datetime(["2020-01-01", None, "1900-01-01"]))
    data = json.loads(exported(tmp_path, "json", df).read_text())
    keys = ["1577836800000", "null", "-2208988800000"]
    assert [list(col) for col in data.values()] == [keys] * 3
    # single floats in their own shortest digits, which read back as the same single float
    assert [data["f"][k] for k in keys] == [0.1, 0.33333334, -0.0]
    assert np.array([data["f"][k] for k in keys], dtype="float32").tobytes() == df["f"].to_numpy().tobytes()
    # zoned dates in UTC; dates held in seconds at their true times
    assert [data["z"][k] for k in keys] == [epoch_ms(ts) for ts in df["z"]]
    assert data["z"][keys[0]] == 1609491600000
    assert [data["s"][k] for k in keys] == [1577836801000, None, -5364662400000]


@pytest.mark.parametrize("df, error", [
    (pd.DataFrame({"a": [1, 2]}, index=[1, 1]),
     "ValueError occurred: DataFrame index must be unique for orient='columns'."),
    (pd.DataFrame([[1, 2]], columns=["a", "a"]),
     "ValueError occurred: DataFrame columns must be unique for orient='columns'."),
    (pd.DataFrame({"s": ["ok", "\ud800"]}, dtype=object), "UnicodeEncodeError occurred: "),
    (pd.DataFrame({"p": pd.period_range("2020-01", periods=2, freq="M")}), " occurred: "),  # pandas' own refusal
])
def test_json_refusals_are_pandas_own(tmp_path, df, error):
    m = WorksheetManager()
    m.load_df(df)
    r = m.export_to_json(str(tmp_path / "out.json"))
    assert r.status == "error" and r.msg.startswith("Could not save to json\n\n") and error in r.msg
    assert os.listdir(tmp_path) == []
    assert m.wbk.activity_log_list[-1].activity_state == ActivityState.SUCCESSFUL


# ---- CSV ----

def writer_quotes_cr():
    buf = io.StringIO()
    csv.writer(buf, lineterminator="\n").writerow(["a\rb"])
    return buf.getvalue() == '"a\rb"\n'


def test_csv_keeps_one_record_per_row(tmp_path):
    df = awkward()
    target = exported(tmp_path, "csv")
    with open(target, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    assert rows[0] == ["f", "i", "t", "date"]
    assert len(rows) == len(df) + 1 and {len(r) for r in rows} == {4}
    assert [r[2] for r in rows[1:]] == ["" if t is None else t for t in TEXTS]

    # pandas 3 reads round-trip digits by default and deprecates the choice
    exact = {} if int(pd.__version__.split(".")[0]) >= 3 else {"float_precision": "round_trip"}
    back = pd.read_csv(target, keep_default_na=False, na_values=[""], **exact)
    for got, want in zip(back["f"], FLOATS):
        assert bits(got) == bits(want) if not math.isnan(want) else math.isnan(got)
    assert back["i"].tolist() == INTS
    assert texts_of(back["t"]) == TEXTS
    assert pd.to_datetime(back["date"]).tolist() == df["date"].tolist()

    # pandas' bytes, but for the bare fields holding "\r" that CPython before 3.13 writes
    want = df.to_csv(index=False)
    if not writer_quotes_cr():
        for bare in ("a\rb", "\r"):
            assert f",{bare}," in want
            want = want.replace(f",{bare},", f',"{bare}",')
    assert target.read_bytes() == want.encode("utf-8")


def test_csv_quoting_of_texts_matches_the_newer_writer(tmp_path):
    """Texts only: each row as CPython 3.13's writer quotes it, which is the
    older writer's quoting for rows ending in "\r\n" (it quotes what the line
    end holds)."""
    rng = random.Random(72)
    pieces = ["a", ",", '"', "\r", "\n", " ", "é", "\r\n", '""', "x"]
    cols = {f"c{j}\r": ["".join(rng.choice(pieces) for _ in range(rng.randint(0, 4))) for _ in range(400)]
            for j in range(4)}
    cols["c1\r"][::7] = [None] * len(cols["c1\r"][::7])
    df = pd.DataFrame(cols, dtype=object)
    model = io.StringIO()
    rows = [list(df.columns)] + [["" if v is None else v for v in row] for row in df.itertuples(index=False)]
    for row in rows:
        one = io.StringIO()
        csv.writer(one, lineterminator="\r\n").writerow(row)
        model.write(one.getvalue()[:-2] + "\n")
    got = exported(tmp_path, "csv", df).read_bytes().decode("utf-8")
    assert got == model.getvalue()
    if writer_quotes_cr():
        assert got == df.to_csv(index=False)


def test_csv_text_without_utf8_form_fails_as_pandas_does(tmp_path):
    m = WorksheetManager()
    m.load_df(pd.DataFrame({"s": ["a\rb", "\udc80"]}, dtype=object))
    r = m.export_to_csv(str(tmp_path / "out.csv"))
    assert r.status == "error" and "UnicodeEncodeError occurred: " in r.msg
    assert os.listdir(tmp_path) == []


# ---- Excel ----

def as_sixteen_digits(x):
    """A number as the workbook holds it: 16 significant digits, the largest
    doubles as the largest such number (their 16 digits would overflow)."""
    held = float("%.16g" % x)
    return math.copysign(1.797693134862315e308, x) if math.isinf(held) else held


@pytest.mark.parametrize("prep", [True, False])
def test_excel_holds_what_a_workbook_can(tmp_path, prep):
    df = awkward()
    m = WorksheetManager()
    m.load_df(df)
    target = tmp_path / "out.xlsx"
    r = m.export_to_xl(str(target), for_xl_prep=prep)
    assert r.status == "success", r.msg
    wb = openpyxl.load_workbook(target)
    sheets = ["Data", "__Original_Data"] if prep else ["Data"]
    for name in sheets:
        rows = [[c.value for c in row] for row in wb[name].iter_rows()]
        cells = [row[1:] if prep else row for row in rows[1:]]
        assert len(cells) == len(df)
        for (f, i, t, d), want_f, want_i, want_t, want_d in zip(cells, FLOATS, INTS, TEXTS, df["date"]):
            if math.isnan(want_f):
                assert f is None  # a missing value stays an empty cell
            elif math.isinf(want_f):
                assert f == ("inf" if want_f > 0 else "-inf")
            else:
                assert f == as_sixteen_digits(want_f)
            assert i == as_sixteen_digits(want_i)
            # XML reads a carriage return as a line feed; "_x0041_" stays itself in openpyxl
            assert t == (None if want_t is None else want_t.replace("\r\n", "\n").replace("\r", "\n"))
            if want_d is pd.NaT:
                assert d is None
            elif want_d >= pd.Timestamp("1900-03-01"):
                assert abs(pd.Timestamp(d) - want_d) <= datetime.timedelta(microseconds=500)
        formula_like = list(wb[name].iter_rows(min_row=2))[TEXTS.index("=1+1")][-2]
        assert formula_like.value == "=1+1" and formula_like.data_type == "s"  # kept a text

    # the numbers, infinities and missing values as pandas' own to_excel writes
    # them, but for the largest double, which it writes as 16 digits that overflow
    theirs = tmp_path / "theirs.xlsx"
    df[["f", "i"]].to_excel(theirs, index=False)
    their_rows = [[c.value for c in row] for row in openpyxl.load_workbook(theirs).active.iter_rows()]
    ours = [[c.value for c in row] for row in wb["Data"].iter_rows()]
    assert [row[1:3] if prep else row[:2] for row in ours][:-1] == their_rows[:-1]
    assert their_rows[-1][0] == math.inf and ours[-1][-4] == 1.797693134862315e308

    back = pd.read_excel(target, engine="openpyxl", sheet_name="Data")
    f = back["f"].tolist()  # pandas' reader reads the texts "inf" and "-inf" as infinities
    assert f[4:6] == [math.inf, -math.inf] and math.isnan(f[6])
    assert f[-1] == 1.797693134862315e308


@pytest.mark.parametrize("df, column, zone", [
    (pd.DataFrame({"n": [1, 2], "when": pd.to_datetime(["2020-01-01", None]).tz_localize("Europe/Paris")}),
     "when", "Europe/Paris"),
    (pd.DataFrame({"o": [None, pd.Timestamp("2020-01-01", tz="UTC")]}, dtype=object), "o", "UTC"),
])
@pytest.mark.parametrize("prep", [True, False])
def test_excel_refuses_zoned_dates_naming_the_column(tmp_path, df, column, zone, prep):
    m = WorksheetManager()
    m.load_df(df)
    r = m.export_to_xl(str(tmp_path / "out.xlsx"), for_xl_prep=prep)
    assert r.status == "error"
    assert r.msg == (f'Excel Export Failed failed (column "{column}" holds dates with a time zone ({zone}), which '
                     "an Excel cell cannot hold; remove the zone first (tz_localize(None) keeps the local times))")
    assert m.wbk.activity_log_list[-1].activity_state == ActivityState.ERROR
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("columns, head", [
    (pd.Index([("a", "x"), pd.Timestamp("2020-01-02 03:00"), pd.Timestamp("2020-01-01", tz="Europe/Oslo"), True,
               2.5, pd.NaT, "t"], dtype=object),
     [("('a', 'x')", "General"), (datetime.datetime(2020, 1, 2, 3), "yyyy-mm-dd h:mm:ss"),
      ("2020-01-01 00:00:00+01:00", "General"), (True, "General"), (2.5, "General"), (None, None), ("t", "General")]),
    (pd.MultiIndex.from_tuples([("a", "x"), ("a", "y")]), [("('a', 'x')", "General"), ("('a', 'y')", "General")]),
], ids=["one level", "two levels"])
@pytest.mark.parametrize("prep", [True, False])
def test_excel_header_holds_every_label_a_cell_can_or_its_text(tmp_path, columns, head, prep):
    # A tuple or a zoned date failed the export; a date showed as its serial number.
    m = WorksheetManager()
    m.load_df(pd.DataFrame([[1.0, None] * (len(columns) // 2) + [None] * (len(columns) % 2)], columns=columns))
    target = str(tmp_path / "out.xlsx")
    assert m.export_to_xl(target, for_xl_prep=prep).success
    row = next(openpyxl.load_workbook(target)["Data"].iter_rows())
    got = [(c.value, c.number_format if c.value is not None else None) for c in row]
    assert got == ([("index", "General")] if prep else []) + head
