"""The six comparisons and IS_NTH_ELEMENT in both forms."""
import datetime

import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import row, twin

NAN = float("nan")
OPS = {"is_equal": "==", "is_unequal": "!=", "is_lt_or_eq": "<=", "is_gt_or_eq": ">=",
       "is_greater_than": ">", "is_less_than": "<"}
D1, D2 = datetime.datetime(2024, 1, 1), datetime.datetime(2024, 1, 2)


@pytest.mark.parametrize(
    "name,a,b,expected",
    [
        ("is_equal", 1, 1.0, True), ("is_equal", True, 1, True), ("is_equal", "1", 1, False),
        ("is_unequal", "1", 1, True), ("is_less_than", "B", "a", True), ("is_less_than", "ab", "abc", True),
        ("is_gt_or_eq", "a", "a", True), ("is_equal", "a", "A", False), ("is_equal", NAN, NAN, False),
        ("is_unequal", NAN, NAN, True), ("is_lt_or_eq", NAN, 1, False), ("is_gt_or_eq", NAN, 1, False),
        ("is_equal", None, None, True), ("is_equal", None, 0, False), ("is_greater_than", 2, 1, True),
        ("is_less_than", 1, 2, True), ("is_greater_than", 1, 2, False), ("is_less_than", D1, D2, True),
        ("is_less_than", "\u00df", "\u2460", True),
    ],
)
def test_comparisons(name, a, b, expected):
    assert row(name, a, b) is expected
    assert bool(twin(name, 1, a, b)) is expected
    if a is not None:  # a missing entry of a column compares unequal to everything (pandas)
        r = twin(name, 2, pd.Series([a, a], dtype=object), b)
        assert r.tolist() == [expected, expected]


@pytest.mark.parametrize("a,b", [("1", 2), (D1, "x")])
def test_unordered_values(a, b):
    with pytest.raises(TypeError):
        row("is_less_than", a, b)


@pytest.mark.parametrize("a,b", [(None, 1), ("x", float("nan")), (pd.NaT, D1), (pd.NA, "x")])
def test_an_order_with_a_missing_value_is_false_as_in_a_column(a, b):
    for name in ("is_less_than", "is_lt_or_eq", "is_greater_than", "is_gt_or_eq"):
        assert row(name, a, b) is False and row(name, b, a) is False


def test_comparison_twins_on_columns():
    c = pd.Series([1.0, np.nan, 3.0], index=[4, 5, 6])
    assert twin("is_equal", 3, c, c).tolist() == [True, False, True]
    assert twin("is_unequal", 3, c, None).tolist() == [True, True, True]
    r = twin("is_greater_than", 3, c, 2)
    assert r.tolist() == [False, False, True] and list(r.index) == [4, 5, 6]
    s = pd.Series(["a", None], dtype="string")
    assert twin("is_equal", 2, s, "a").tolist() == [True, pd.NA]


@pytest.mark.parametrize(
    "col,nth,expected",
    [(10, 5, True), (0, 5, True), (-10, 5, True), (10, -5, True), (7.5, 2.5, True), (True, 1, True),
     (7, 5, False), (NAN, 2, False), (7, 2.5, False)],
)
def test_is_nth_element(col, nth, expected):
    assert row("is_nth_element", col, nth) is expected
    assert bool(twin("is_nth_element", 1, col, nth)) is expected


def test_is_nth_element_columns_and_errors():
    c = pd.Series([0, 1, 2, 3, 4, 5], index=range(10, 16))
    r = twin("is_nth_element", 6, c, 3)
    assert r.tolist() == [True, False, False, True, False, False] and list(r.index) == list(range(10, 16))
    assert twin("is_nth_element", 2, pd.Series([2.0, np.nan]), 2).tolist() == [True, False]
    with pytest.raises(ZeroDivisionError):
        row("is_nth_element", 10, 0)
    # A zero step is refused in both forms.
    with pytest.raises(ZeroDivisionError):
        twin("is_nth_element", 6, c, 0)
    with pytest.raises(ZeroDivisionError):
        twin("is_nth_element", 6, c, pd.Series([1, 0, 1, 1, 1, 1], index=range(10, 16)))
    # Text is refused instead of being used as a format.
    for bad in ("a", "%d", "%s"):
        with pytest.raises(TypeError, match="IS_NTH_ELEMENT needs numbers"):
            row("is_nth_element", bad, 2)
    with pytest.raises(TypeError, match="IS_NTH_ELEMENT needs numbers"):
        twin("is_nth_element", 2, pd.Series(["%s", 1], dtype=object), 2)
    with pytest.raises(TypeError, match="IS_NTH_ELEMENT needs numbers"):
        twin("is_nth_element", 1, pd.Series(["4"], dtype="string"), 2)
    with pytest.raises(TypeError):
        row("is_nth_element", None, 2)
