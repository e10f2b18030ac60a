"""A worksheet saved with its data whose columns have levels: the data part
has one header line for each level and keeps no types, and its column views
tell how many lines to read, so the frame comes back with its levels and its
rows (each label part as its header text); where the views tell nothing the
data reads as it always did, and where they do not give the header the load
says so."""
import numpy as np
import pandas as pd
import pytest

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


def save_and_open(tmp_path, columns, views="loaded", present=None, **load):
    """Saves a worksheet loaded with ROWS under `columns` (its working frame
    then replaced by `present` if given), with column views of the loaded
    columns, of the present ones, or none; opens it in another manager."""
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
    path = str(tmp_path / "w.mvl")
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


@pytest.mark.parametrize("name", sorted(CASES))
def test_without_views_the_data_reads_with_one_header_line(name, tmp_path):
    # Nothing in the file tells how many header lines its data has.
    columns, labels, first_line, levels = CASES[name]
    other, r = save_and_open(tmp_path, columns, views=None)
    assert r.success and not r.msg, r.msg
    assert list(other.wbk.df.columns) == (first_line or labels)
    assert len(other.wbk.df) == len(ROWS) + levels - 1


def test_the_row_limit_counts_rows_below_the_header(tmp_path):
    columns, labels, _, _ = CASES["three levels"]
    other, r = save_and_open(tmp_path, columns, sample_size=1)
    assert r.success and not r.msg, r.msg
    pd.testing.assert_frame_equal(other.wbk.df, expected(labels, ROWS[:1]), check_column_type=False)


# Views of the loaded columns beside present data of other ones, and views
# of the present columns beside original data of other ones: the part that
# neither the views nor the other part describe reads with one header line,
# and the load says so.
OTHER = pd.DataFrame([[1, 2, 3, 4]], columns=MI([("p", "x"), ("p", "y"), ("q", "x"), ("q", "y")]))


@pytest.mark.parametrize("views, unsure", [("loaded", "present"), ("present", "original")])
def test_a_part_whose_header_the_views_do_not_give_is_read_as_before_and_said(views, unsure, tmp_path):
    columns, labels, _, _ = CASES["two levels"]
    other, r = save_and_open(tmp_path, columns, views=views, present=OTHER)
    assert r.success
    sure = "original" if unsure == "present" else "present"
    assert f"The {unsure} data of the file may have 2 header lines" in r.msg
    assert f"The {sure} data" not in r.msg
    frames = {"present": other.wbk.df, "original": other.wbk.original_df}
    first_line, rows = (["p", "p.1", "q", "q.1"], 2) if unsure == "present" else (["a", "a.1", "b"], 3)
    assert list(frames[unsure].columns) == first_line and len(frames[unsure]) == rows
    pd.testing.assert_frame_equal(frames[sure], expected(labels) if sure == "original" else OTHER,
                                  check_column_type=False)
