"""FIND, FIND2, SEARCH and SEARCH2 in both forms (`within` is the column)."""
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import as_list, check_both, row, twin

BOTH = [
    ("find", ("a", "banana"), 2),
    ("find", ("a", "banana", 3), 4),
    ("find", ("x", "banana"), 0),
    ("find", ("A", "banana"), 0),
    ("find", ("a", "banana", 0), 6),
    ("find", ("b", "banana", 0), 0),
    ("find", ("b", "banana", -10), 1),
    ("find", ("", "abc"), 1),
    ("find", ("", "abc", 4), 4),
    ("find", ("", "abc", 5), 0),
    ("find", ("", "", 1), 1),
    ("find", ("\u0663", "12\u0663", 1), 3),
    ("search", ("N", "banana"), 3),
    ("search", ("x", "banana"), 0),
    ("search", ("x", "ßx"), 3),
    ("find2", ("a", "banana"), 1),
    ("find2", ("x", "banana"), -1),
    ("find2", ("n", "banana", 2, 3), 2),
    ("find2", ("a", "banana", 2, 3), -1),
    ("find2", ("a", "banana", -2), 5),
    ("find2", ("a", "banana", 0, None), 1),
    ("find2", ("", "abc", 3), 3),
    ("find2", ("", "abc", 4), -1),
    ("find2", ("a", "banana", True), 1),
    ("search2", ("A", "banana"), 1),
    ("search2", ("NA", "banana", 3), 4),
    ("search2", ("b", "abc", 0, 1), -1),
    ("search2", ("SS", "straße"), 4),
]


@pytest.mark.parametrize("name,args,expected", BOTH)
def test_both_forms_agree(name, args, expected):
    check_both(name, args, expected, pos=1)


@pytest.mark.parametrize("name", ["find", "search", "find2", "search2"])
def test_missing_texts(name):
    assert row(name, "a", None) is None
    assert row(name, None, "abc") is None
    assert row(name, None, None) is None
    assert as_list(twin(name, 2, None, pd.Series(["abc", None]))) == [None, None]


@pytest.mark.parametrize(
    "name,args,match",
    [
        ("find", ("a", 5), r"^Argument 'within' has incorrect type \(expected str, got int\)$"),
        ("find", (5, "a"), r"^Argument 'to_find' has incorrect type"),
        ("find2", (5, "a"), r"^Argument 'find' has incorrect type"),
        ("find", ("a", "abc", None), "unsupported operand"),
        ("find", ("a", "abc", "2"), "unsupported operand"),
        ("find", ("a", "abc", 2.0), "slice indices"),
        ("find2", ("a", "abc", 0, 1.5), "slice indices"),
    ],
)
def test_row_errors(name, args, match):
    with pytest.raises(TypeError, match=match):
        row(name, *args)


def test_twin_tables():
    assert as_list(twin("find", 3, "a", pd.Series(["banana", None, "x"]))) == [2, None, 0]
    assert twin("search", 2, "n", pd.Series(["Banana", "NaN"])).tolist() == [3, 1]
    r = twin("find2", 3, "n", "banana")
    assert r.tolist() == [2, 2, 2] and list(r.index) == [0, 1, 2]
    with pytest.raises(TypeError, match="slice indices"):
        twin("find", 1, "a", pd.Series(["a"]), 2.0)
    with pytest.raises(TypeError, match="Argument 'to_find'"):
        twin("find", 1, 5, pd.Series(["a"]))
