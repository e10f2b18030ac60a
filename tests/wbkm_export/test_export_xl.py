"""The Excel export read back with openpyxl: sheets, states, panes, filter,
header style, the type sheet, missing values of every kind, sampling, the
plain form, text that looks like a formula, and failures as results."""
import os
import sys

import numpy as np
import openpyxl
import pandas as pd
import pytest

from moravelcore.wbk import ActivityState
from moravelcore.wbkm import WorksheetManager


def manager(df):
    m = WorksheetManager()
    m.load_df(df)
    return m


def values(ws):
    return [[c.value for c in row] for row in ws.iter_rows()]


def export(m, tmp_path, *args, **kwargs):
    target = str(tmp_path / "out.xlsx")
    r = m.export_to_xl(target, *args, **kwargs)
    return r, target


@pytest.fixture
def small():
    return pd.DataFrame({"a": range(10), "b": [f"t{i}" for i in range(10)], "c": np.arange(10) / 4})


def test_prepared_form(small, tmp_path):
    m = manager(small)
    r, target = export(m, tmp_path)
    assert r.status == "success" and r.details is None
    assert r.msg.startswith("Excel export completed in ") and r.msg.endswith(f" seconds. File: {target}")
    assert m.wbk.activity_log_list[-1].activity_state == ActivityState.SUCCESSFUL
    assert m.wbk.activity_log_list[-1].activity_text == r.msg
    assert os.listdir(tmp_path) == ["out.xlsx"]

    wb = openpyxl.load_workbook(target)
    assert wb.sheetnames == ["Data", "__Original_Data", "__Data_Types"]
    assert [ws.sheet_state for ws in wb] == ["visible", "veryHidden", "veryHidden"]
    data = wb["Data"]
    assert data.freeze_panes == "A2"
    assert data.column_dimensions["A"].hidden
    assert data.auto_filter.ref == "A1:D12"
    want = [["index", "a", "b", "c"]] + [[i, i, f"t{i}", i / 4] for i in range(10)]
    assert values(data) == want
    assert values(wb["__Original_Data"]) == want
    assert values(wb["__Data_Types"]) == [["index", "Integer"], ["b", "String"], ["c", "Float"]]
    # only the header of "Data" carries the named style
    assert [c.style for c in data[1]] == ["Pandas"] * 4
    assert {c.style for row in data.iter_rows(min_row=2) for c in row} == {"Normal"}
    assert {c.style for row in wb["__Original_Data"].iter_rows() for c in row} == {"Normal"}
    assert "Pandas" in wb.named_styles


def test_one_column_table_has_the_index_type_row_alone(tmp_path):
    r, target = export(manager(pd.DataFrame({"x": [1, 2]})), tmp_path)
    assert r.success
    assert values(openpyxl.load_workbook(target)["__Data_Types"]) == [["index", "Integer"]]


def test_dtype_table_and_missing_values_of_each_kind(tmp_path):
    ts = pd.Timestamp("2024-03-01 12:30:00")
    df = pd.DataFrame({
        "first": [1, 2],
        "i64": np.array([1, 2], dtype="int64"),
        "u8": np.array([3, 4], dtype="uint8"),
        "f64": [1.5, np.nan],
        "b": [True, False],
        "bn": pd.array([True, pd.NA], dtype="boolean"),
        "obj": ["x", None],
        "dt": [ts, pd.NaT],
        "cat": pd.Categorical(["k", None]),
        "I64": pd.array([7, pd.NA], dtype="Int64"),
        "F64": pd.array([2.5, pd.NA], dtype="Float64"),
        "s": pd.array(["y", pd.NA], dtype="string"),
    })
    r, target = export(manager(df), tmp_path)
    assert r.success, r.msg
    wb = openpyxl.load_workbook(target)
    assert values(wb["__Data_Types"]) == [
        ["index", "Integer"], ["i64", "Integer"], ["u8", "Integer"], ["f64", "Float"], ["b", "Bool"],
        ["bn", "Bool"], ["obj", "String"], ["dt", "String"], ["cat", "String"], ["I64", "String"],
        ["F64", "String"], ["s", "String"]]
    rows = values(wb["Data"])
    assert rows[1] == [0, 1, 1, 3, 1.5, True, True, "x", ts.to_pydatetime(), "k", 7, 2.5, "y"]
    assert rows[2] == [1, 2, 2, 4, None, False, None, None, None, None, None, None, None]
    assert values(wb["__Original_Data"])[1:] == rows[1:]


def test_plain_form_keeps_all_missing_rows_as_empty_rows(tmp_path):
    df = pd.DataFrame({"a": [1.0, np.nan, 3.0], "b": ["x", None, "z"]})
    r, target = export(manager(df), tmp_path, for_xl_prep=False)
    assert r.success
    wb = openpyxl.load_workbook(target)
    assert wb.sheetnames == ["Data"]
    data = wb["Data"]
    assert data.freeze_panes == "A2" and data.auto_filter.ref is None
    assert not data.column_dimensions["A"].hidden
    assert [c.style for c in data[1]] == ["Pandas", "Pandas"]
    assert values(data) == [["a", "b"], [1, "x"], [None, None], [3, "z"]]


@pytest.mark.parametrize("method, size, want", [
    ("TOP", 3, [0, 1, 2]), ("top", 3, [0, 1, 2]), ("Top", 3, [0, 1, 2]),
    ("bottom", 2, [8, 9]), ("TOP", 50, list(range(10))), ("BOTTOM", 50, list(range(10))),
    ("FIRST", 2, list(range(10))), ("", 2, list(range(10))), ("ALL", 2, list(range(10))),
])
def test_sampling_words(small, tmp_path, method, size, want):
    r, target = export(manager(small), tmp_path, method, size)
    assert r.success
    rows = values(openpyxl.load_workbook(target)["Data"])[1:]
    assert [row[1] for row in rows] == want
    assert [row[0] for row in rows] == list(range(len(want)))  # renumbered


def test_random_sampling(small, tmp_path):
    m = manager(small)
    r, target = export(m, tmp_path, "random", 4)
    picked = [row[1] for row in values(openpyxl.load_workbook(target)["Data"])[1:]]
    assert r.success and len(picked) == 4 and len(set(picked)) == 4
    # more rows asked than the table holds: the whole table, drawn in some order
    r, target = export(m, tmp_path, "RANDOM", 500)
    picked = [row[1] for row in values(openpyxl.load_workbook(target)["Data"])[1:]]
    assert r.success and sorted(picked) == list(range(10))


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("method, size", [("TOP", "3"), ("BOTTOM", 2.5), ("RANDOM", "4"), ("TOP", -1), ("BOTTOM", -2),
                                          ("TOP", True)])
def test_a_sample_size_that_is_no_count_of_rows_fails_in_the_exports_words(small, tmp_path, engine, method, size):
    # pandas refused a text or a fraction in words about positional indexers,
    # and a negative size gave all but the last rows on pandas, none on Dask
    if engine == "dask":
        import dask.dataframe as dd

        small = dd.from_pandas(small, npartitions=2)
    m = manager(small)
    r, _ = export(m, tmp_path, method, size)
    assert failed(m, r) == (f"Excel Export Failed failed (sample_size must be a whole number of rows, 0 or more, "
                            f"such as 50000; got {size!r} ({type(size).__name__}))")
    assert os.listdir(tmp_path) == []
    r, target = export(m, tmp_path, method, np.int64(3))
    assert r.success and len(values(openpyxl.load_workbook(target)["Data"])) == 4


def test_text_starting_with_equals_stays_text(tmp_path):
    df = pd.DataFrame({"=h": ["=SUM(A1:A2)", "plain"], "n": ["=1+1", None]})
    for prep in (True, False):
        r, target = export(manager(df), tmp_path, for_xl_prep=prep)
        assert r.success, r.msg
        wb = openpyxl.load_workbook(target)
        for name in wb.sheetnames:
            for row in wb[name].iter_rows():
                for c in row:
                    if isinstance(c.value, str) and c.value.startswith("="):
                        assert c.data_type == "s", (name, c.coordinate)
        rows = values(wb["Data"])
        off = 1 if prep else 0
        assert rows[0][off:] == ["=h", "n"]
        assert [r[off:] for r in rows[1:]] == [["=SUM(A1:A2)", "=1+1"], ["plain", None]]
        if prep:
            assert values(wb["__Data_Types"])[1] == ["n", "String"]
            assert values(wb["__Original_Data"]) == rows


def test_texts_longer_than_a_cell_are_cut_and_told(tmp_path, moravel_records):
    cap = 32767
    df = pd.DataFrame({"long": ["x" * (cap + 1), "y" * cap, "é" * (cap + 5)], "n": [1, 2, 3],
                       "also": [None, "z" * 40000, "short"]})
    m = manager(df)
    r, target = export(m, tmp_path)
    # the result is the plain success; the cut is told in the log and the activity entry
    assert r.status == "success" and r.details is None and r.msg.endswith(f" seconds. File: {target}")
    note = ("Excel export cut texts longer than 32767 characters, the most a worksheet cell holds: "
            'column "long": 2 cells, column "also": 1 cell')
    assert m.wbk.activity_log_list[-1].activity_state == ActivityState.SUCCESSFUL
    assert m.wbk.activity_log_list[-1].activity_text == r.msg + "\n" + note
    assert [rec.getMessage() for rec in moravel_records if rec.levelname == "WARNING"] == [note]
    wb = openpyxl.load_workbook(target)
    for sheet in ("Data", "__Original_Data"):
        rows = values(wb[sheet])
        assert [len(row[1]) for row in rows[1:]] == [cap, cap, cap]
        assert rows[3][1] == "é" * cap and rows[2][3] == "z" * cap

    # nothing cut, nothing told
    moravel_records.clear()
    m = manager(df.assign(long="x" * cap, also="a"))
    r, _ = export(m, tmp_path)
    assert r.success and m.wbk.activity_log_list[-1].activity_text == r.msg
    assert not [rec for rec in moravel_records if rec.levelname == "WARNING"]


def failed(m, r):
    assert r.status == "error" and r.msg.startswith("Excel Export Failed failed (") and r.msg.endswith(")")
    entry = m.wbk.activity_log_list[-1]
    assert entry.activity_state == ActivityState.ERROR
    assert entry.activity_text == r.msg + "\nDetails: " + r.details
    return r.msg


@pytest.mark.parametrize("df", [
    pd.DataFrame({"a": ["bad\x01text"]}),
    pd.DataFrame({"bad\x02name": [1]}),
])
def test_control_characters_fail_without_leaving_files(tmp_path, df):
    m = manager(df)
    r, _ = export(m, tmp_path)
    assert "IllegalCharacterError" in r.details or "cannot be used in worksheets" in r.msg
    failed(m, r)
    assert os.listdir(tmp_path) == []


def test_tables_beyond_a_sheet_fail_before_writing(tmp_path):
    wide = pd.DataFrame(np.zeros((1, 16384), dtype="int8"))
    m = manager(wide)
    r, _ = export(m, tmp_path)
    assert "does not fit a sheet" in failed(m, r)
    assert os.listdir(tmp_path) == []
    tall = pd.DataFrame({"a": np.zeros(1048576, dtype="int8")})
    m = manager(tall)
    r, _ = export(m, tmp_path, for_xl_prep=False)
    assert "does not fit a sheet" in failed(m, r)
    assert os.listdir(tmp_path) == []


def test_failures_as_results(small, tmp_path):
    m = manager(small)
    r = m.export_to_xl(str(tmp_path / "no" / "out.xlsx"))
    # The folder that is not there is named, not a temporary file.
    assert f"[Errno 2] No such folder to write out.xlsx into: '{tmp_path / 'no'}'" in failed(m, r)
    r = m.export_to_xl(None)
    failed(m, r)
    r, _ = export(m, tmp_path, None)
    assert "AttributeError" in r.details or "upper" in failed(m, r)
    assert os.listdir(tmp_path) == []
    n = len(m.wbk.activity_log_list)
    with pytest.raises(TypeError, match="export_file_path"):
        m.export_to_xl(3)
    assert len(m.wbk.activity_log_list) == n


def test_a_failure_without_a_message_is_told_by_its_traceback(small, tmp_path, monkeypatch):
    def bare(self, filename):
        raise OSError()
    monkeypatch.setattr(openpyxl.Workbook, "save", bare)
    m = manager(small)
    r, _ = export(m, tmp_path)
    assert failed(m, r) == "Excel Export Failed failed ()"
    assert r.details.rstrip().endswith("OSError")
    assert os.listdir(tmp_path) == []


def test_existing_target_replaced_and_link_at_tmp_name_untouched(small, tmp_path):
    target = tmp_path / "out.xlsx"
    target.write_bytes(b"old")
    victim = tmp_path / "victim"
    victim.write_text("keep")
    (tmp_path / "out.xlsx.tmp").symlink_to(victim)
    r, _ = export(manager(small), tmp_path)
    assert r.success
    assert values(openpyxl.load_workbook(target)["Data"])[1][1] == 0
    assert victim.read_text() == "keep"
    assert sorted(os.listdir(tmp_path)) == ["out.xlsx", "out.xlsx.tmp", "victim"]


@pytest.mark.parametrize("prep", [True, False])
def test_the_sheets_rows_stay_beside_the_target(small, tmp_path, monkeypatch, prep):
    # a killed export would leave a file in the system's temporary folder
    import openpyxl.worksheet._writer as sheet_writer

    def refused(suffix=""):
        raise AssertionError("a sheet's rows written to the system's temporary folder")
    monkeypatch.setattr(sheet_writer, "create_temporary_file", refused)
    seen = []
    real = sheet_writer.WorksheetWriter.write_top
    monkeypatch.setattr(sheet_writer.WorksheetWriter, "write_top", lambda w: seen.append(w.out) or real(w))
    r, target = export(manager(small), tmp_path, for_xl_prep=prep)
    assert r.success and len(seen) == (3 if prep else 1)
    assert all(os.path.dirname(path) == str(tmp_path) for path in seen)
    assert os.listdir(tmp_path) == ["out.xlsx"] and sheet_writer.ALL_TEMP_FILES == []
    assert values(openpyxl.load_workbook(target)["Data"])[1][1 if prep else 0] == 0


def test_openpyxl_unimportable(small, tmp_path, monkeypatch):
    for name in [n for n in sys.modules if n == "openpyxl" or n.startswith("openpyxl.")]:
        monkeypatch.setitem(sys.modules, name, None)
    m = manager(small)
    r, _ = export(m, tmp_path)
    msg = failed(m, r)
    assert "Could not import openpyxl. Please try to manually install it" in msg
    assert "openpyxl" in msg.split("install it", 1)[1]
    assert os.listdir(tmp_path) == []
