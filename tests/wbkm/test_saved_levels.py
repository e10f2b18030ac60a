"""A worksheet saved with its data whose columns have levels: the data part
has one header line for each level and keeps no types, and only its column
views tell how many lines to read, so the save gives the file views of the
working data's columns where the worksheet's own do not name them, and the
frame comes back with its levels and its rows (each label part as its header
text); what the views cannot tell (an original data of other levels) the
save and the load say, and a file without views reads as it always did."""
import io
import json

import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

from moravelcore.disk_file import WbkFile
from moravelcore.req_base import DiskFileConnConf
from moravelcore.wbkm import WorksheetManager

MI = pd.MultiIndex.from_tuples
# A blank cell in each of the last two columns; a blank label part in the last.
ROWS = [[1, np.nan, "q"], [2, 3.5, np.nan]]

# name: (columns, their labels read back, the first header line read alone, levels)
CASES = {
    "one level": (pd.Index(["a", "b", ""]), ["a", "b", "Unnamed: 2"], None, 1),
    "two levels": (MI([("a", "x"), ("a", "y"), ("b", "")]),
                   [("a", "x"), ("a", "y"), ("b", "Unnamed: 2_level_1")], ["a", "a.1", "b"], 2),
    "three levels": (MI([("a", 1, True), ("a", 2, False), ("c", "d", "")]),
                     [("a", "1", "True"), ("a", "2", "False"), ("c", "d", "Unnamed: 2_level_2")],
                     ["a", "a.1", "c"], 3),
    # Tuples under one level write one header line: the views' tuples must not take two.
    "tuples in one level": (pd.Index([("a", "x"), ("a", "y"), ("b", "z")], tupleize_cols=False),
                            ["('a', 'x')", "('a', 'y')", "('b', 'z')"], None, 1),
}


def save(tmp_path, columns, views="loaded", present=None):
    """A worksheet loaded with ROWS under `columns` (its working frame then
    replaced by `present` if given), with column views of the loaded columns
    (the second hidden), of the present ones, or none; and its file's path."""
    mgr = WorksheetManager()
    mgr.load_df(pd.DataFrame(ROWS, columns=columns))
    mgr.reset_col_view_stat_list()
    if present is not None:
        mgr.wbk.df = present
    if views == "present":
        mgr.refresh_col_view_stat()
    if views is None:
        mgr.wbk.col_view_stat_list = []
    else:
        mgr.wbk.col_view_stat_list[1].is_hidden = True
    return mgr, str(tmp_path / "w.mvl")


def save_and_open(tmp_path, columns, views="loaded", present=None, **load):
    """Saves the worksheet `save` makes and opens it in another manager."""
    mgr, path = save(tmp_path, columns, views, present)
    assert mgr.save_wbk(DiskFileConnConf(file_path=path), include_data=True).success
    other = WorksheetManager()
    return other, other.load_wbk(DiskFileConnConf(file_path=path, **load))


def expected(labels, rows=ROWS):
    return pd.DataFrame(rows, columns=MI(labels) if isinstance(labels[0], tuple) else pd.Index(labels, dtype=object))


@pytest.mark.parametrize("name", sorted(CASES))
def test_columns_with_levels_come_back_with_their_rows(name, tmp_path):
    columns, labels, _, _ = CASES[name]
    other, r = save_and_open(tmp_path, columns)
    assert r.success and not r.msg, r.msg
    for df in (other.wbk.df, other.wbk.original_df):
        pd.testing.assert_frame_equal(df, expected(labels), check_column_type=False)
    other.refresh_col_view_stat()
    assert [(c.col_name, c.is_hidden) for c in other.wbk.col_view_stat_list] == \
        [(label, k == 1) for k, label in enumerate(labels)]


@pytest.mark.parametrize("name, engine", [(name, engine) for engine in ("pandas", "dask") for name in sorted(CASES)]
                         + [("two levels", "spark")])
def test_without_views_the_file_gets_views_of_the_saved_columns(name, engine, tmp_path, request):
    columns, labels, _, levels = CASES[name]
    mgr = WorksheetManager()
    df = pd.DataFrame(ROWS, columns=columns)
    if engine == "dask":
        df = dd.from_pandas(df, npartitions=1)
    if engine == "spark":
        request.getfixturevalue("spark")
        import pyspark.pandas as ps
        df = ps.from_pandas(df)
    mgr.load_df(df)
    path = str(tmp_path / "w.mvl")
    assert mgr.save_wbk(DiskFileConnConf(file_path=path)).msg == "Completed saving Worksheet"
    assert mgr.wbk.col_view_stat_list == []  # the worksheet keeps its own
    other = WorksheetManager()
    r = other.load_wbk(DiskFileConnConf(file_path=path))
    assert r.success and not r.msg, r.msg
    for frame in (other.wbk.df, other.wbk.original_df):
        pd.testing.assert_frame_equal(frame, expected(labels), check_column_type=False)
    assert [c.col_name for c in other.wbk.col_view_stat_list] == (labels if levels > 1 else [])


def test_a_file_without_views_reads_its_data_with_one_header_line(tmp_path):
    # As files written before the views were given: nothing tells the levels.
    columns, _, first_line, _ = CASES["two levels"]
    mgr = WorksheetManager()
    mgr.load_df(pd.DataFrame(ROWS, columns=columns))
    path = str(tmp_path / "w.mvl")
    assert mgr.save_wbk(DiskFileConnConf(file_path=path), include_data=False).success
    part = io.StringIO()
    mgr.wbk.df.to_csv(part, index=False)
    part.seek(0)
    WbkFile.save_wbk_file(path=path, wbk_data_json=json.dumps(WbkFile.read_wbk_file(path).wbk_data_dict),
                          original_df_str_io=None, present_df_str_io=part)
    other = WorksheetManager()
    r = other.load_wbk(DiskFileConnConf(file_path=path))
    assert r.success and not r.msg, r.msg
    assert list(other.wbk.df.columns) == first_line and len(other.wbk.df) == len(ROWS) + 1


def test_the_row_limit_counts_rows_below_the_header(tmp_path):
    columns, labels, _, _ = CASES["three levels"]
    other, r = save_and_open(tmp_path, columns, sample_size=1)
    assert r.success and not r.msg, r.msg
    pd.testing.assert_frame_equal(other.wbk.df, expected(labels, ROWS[:1]), check_column_type=False)


# Views of the loaded columns beside present data of other ones, or views of
# the present columns beside original data of other ones: the file's views
# name the present columns, so the original data reads with one header line,
# and the save and the load say so.
OTHER = pd.DataFrame([[1, 2, 3, 4]], columns=MI([("p", "x"), ("p", "y"), ("q", "x"), ("q", "y")]))


@pytest.mark.parametrize("views", ["loaded", "present"])
def test_original_data_of_levels_the_views_do_not_give_is_read_as_before_and_said(views, tmp_path):
    columns, labels, first_line, _ = CASES["two levels"]
    mgr, path = save(tmp_path, columns, views=views, present=OTHER)
    r = mgr.save_wbk(DiskFileConnConf(file_path=path))
    assert r.success and r.msg.splitlines() == [
        "Completed saving Worksheet",
        "The original data's columns have 2 levels, written as 2 header lines; opening the file, only its "
        "column views tell how many header lines to read, and they name the present data's columns: the file "
        "opens with this data read with one header line, its other header lines as its first rows"]
    other = WorksheetManager()
    r = other.load_wbk(DiskFileConnConf(file_path=path))
    assert r.success and "The original data of the file may have 2 header lines" in r.msg
    assert "The present data" not in r.msg
    assert list(other.wbk.original_df.columns) == first_line and len(other.wbk.original_df) == 3
    pd.testing.assert_frame_equal(other.wbk.df, OTHER, check_column_type=False)


def test_views_given_to_the_file_keep_the_state_of_the_columns_they_name(tmp_path):
    # Views of three columns beside data of those and one more.
    columns, labels, _, _ = CASES["two levels"]
    present = pd.DataFrame([row + [7] for row in ROWS], columns=MI(list(columns) + [("c", "w")]))
    mgr, path = save(tmp_path, columns, present=present)
    mgr.wbk.original_df = present.copy()
    live = [(c.col_name, c.view_index, c.is_hidden) for c in mgr.wbk.col_view_stat_list]
    assert mgr.save_wbk(DiskFileConnConf(file_path=path)).msg == "Completed saving Worksheet"
    assert [(c.col_name, c.view_index, c.is_hidden) for c in mgr.wbk.col_view_stat_list] == live
    other = WorksheetManager()
    r = other.load_wbk(DiskFileConnConf(file_path=path))
    assert r.success and not r.msg, r.msg
    for frame in (other.wbk.df, other.wbk.original_df):
        pd.testing.assert_frame_equal(frame, expected(labels + [("c", "w")], [row + [7] for row in ROWS]),
                                      check_column_type=False)
    assert [(c.col_name, c.view_index, c.is_hidden) for c in other.wbk.col_view_stat_list] == \
        [(label, k, k == 1) for k, label in enumerate(labels + [("c", "w")])]
