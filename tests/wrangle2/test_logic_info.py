"""ISBLANK, ISTEXT, ISNONTEXT, ISLOGICAL, ISERR, ISERROR, TYPE, NA and IFNA."""
import datetime

import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import PANDAS3, W, as_list, row, twin

NAN = float("nan")


@pytest.mark.parametrize(
    "value,expected",
    [("", True), ("a", False), (" ", False), (None, True), (NAN, True), (pd.NA, True), (pd.NaT, True), (0, False),
     (False, False), (datetime.date(2024, 1, 1), False)],
)
def test_isblank_both_forms(value, expected):
    assert row("isblank", value) is expected
    assert twin("isblank", 1, value) is expected
    r = twin("isblank", 2, pd.Series([value, "x"], dtype=object, index=[7, 8]))
    assert r.tolist() == [expected, False] and list(r.index) == [7, 8] and r.dtype == bool


def test_isblank_typed_columns():
    assert twin("isblank", 3, pd.Series(["x", "", None], dtype="string")).tolist() == [False, True, True]
    assert twin("isblank", 2, pd.Series([1.0, np.nan])).tolist() == [False, True]
    assert row("isblank", row("na")) is True
    assert twin("isblank", 1, twin("na", 1)) is True


@pytest.mark.parametrize("value,text", [("", True), ("abc", True), (None, False), (NAN, False), (5, False)])
def test_istext(value, text):
    assert row("istext", value) is text
    assert row("isnontext", value) is (not text)


@pytest.mark.parametrize(
    "value,name", [(None, "NoneType"), (True, "bool"), (1.5, "float"), (NAN, "float"), ("abc", "str"), (1, "int"),
                   (np.int64(1), "int64")])
def test_type(value, name):
    assert row("type", value) == name


@pytest.mark.parametrize(
    "value,expected", [(True, True), (False, True), (np.bool_(True), True), (1, False), (0, False), ("True", False),
                       (None, False), (NAN, False)])
def test_islogical_both_forms(value, expected):
    assert row("islogical", value) is expected
    assert twin("islogical", 1, value) is expected
    r = twin("islogical", 2, pd.Series([value, 1], dtype=object, index=[1, 2]))
    assert r.tolist() == [expected, False] and list(r.index) == [1, 2]


def test_islogical_typed_columns():
    assert twin("islogical", 2, pd.Series([True, False])).tolist() == [True, True]
    assert twin("islogical", 2, pd.Series([True, None], dtype="boolean")).tolist() == [True, False]
    assert twin("islogical", 2, pd.Series([1, 0])).tolist() == [False, False]


def test_iserr_iserror():
    for name in ("iserr", "iserror"):
        assert row(name) is False and row(name, 1) is False and row(name, None, "x", NAN) is False
        assert not hasattr(W, f"mvl_{name}_fast")
        with pytest.raises(TypeError, match="unexpected keyword argument"):
            row(name, x=1)


def test_na():
    assert row("na") is None
    r = twin("na", 3)
    assert isinstance(r, float) and np.isnan(r)


@pytest.mark.parametrize(
    "value,fill,expected",
    [(None, 0, 0), ("", "x", ""), ("abc", "x", "abc"), (NAN, "x", "x"), (pd.NA, 1, 1), (5, "x", 5),
     (pd.NaT, "x", "x")],
)
def test_ifna_both_forms(value, fill, expected):
    assert row("ifna", value, fill) == expected
    r = twin("ifna", 2, pd.Series([value, "k"], dtype=object, index=[3, 4]), fill)
    assert r.tolist() == [expected, "k"] and list(r.index) == [3, 4]


@pytest.mark.parametrize("fill", [0, -3, 2.5, NAN, 2**53, 2**53 + 1, -(2**70)])
def test_ifna_twin_of_floats_gives_what_fillna_gives(fill):
    col = pd.Series([1.5, NAN, -0.0, NAN], index=[7, 8, 9, 10], name="m")
    got, want = twin("ifna", 4, col, fill), col.fillna(fill)
    assert got.dtype == want.dtype and got.name == "m" and list(got.index) == [7, 8, 9, 10]
    assert [type(v) for v in got.tolist()] == [type(v) for v in want.tolist()]
    def cells(r):
        return ["gap" if v != v else v for v in r.tolist()]

    assert cells(got) == cells(want)


def test_ifna_twin():
    # The fill arrives as itself, not as its text.
    assert twin("ifna", 3, pd.Series([1.0, np.nan, 3.0]), 0).tolist() == [1.0, 0.0, 3.0]
    assert twin("ifna", 2, pd.Series([1.0, np.nan]), "x").tolist() == [1.0, "x"]
    assert twin("ifna", 2, pd.Series(["a", None], dtype="string"), "z").tolist() == ["a", "z"]
    assert twin("ifna", 2, pd.Series(["a", None], dtype="string"), 0).tolist() == ["a", 0]
    # Arrow texts (Dask's) hold texts only before pandas 3: a number goes in as
    # its host text (2.0 as "2.0"); pandas 3 keeps it, in an object column, as
    # its own fillna does. A missing fill stays missing, and no rows keep the type.
    arrow = pd.Series(["a", None, None], dtype="string[pyarrow]")
    r = twin("ifna", 3, arrow, pd.Series([1, 2, None]))
    if PANDAS3:
        assert r.dtype == object and r.tolist()[:2] == ["a", 2.0] and r.isna().tolist() == [False, False, True]
        assert twin("ifna", 2, pd.Series(["a", None]), 7).tolist() == ["a", 7]
        r = twin("ifna", 2, pd.Series(["a", None], dtype="str"), pd.Series(["b", "c"], dtype="str"))
        assert r.dtype == "str" and r.tolist() == ["a", "c"]
    else:
        assert str(r.dtype) == "string" and r.tolist()[:2] == ["a", "2.0"]
        assert r.isna().tolist() == [False, False, True]
    assert str(twin("ifna", 0, arrow.iloc[:0], 0).dtype) == "string"
    fill = pd.Series(["f1", "f2"])
    assert twin("ifna", 2, pd.Series([None, "b"], dtype=object), fill).tolist() == ["f1", "b"]
    assert twin("ifna", 2, twin("na", 2), 0).tolist() == [0, 0]
    r = twin("ifna", 2, "abc", 0)
    assert r.tolist() == ["abc", "abc"] and list(r.index) == [0, 1]
