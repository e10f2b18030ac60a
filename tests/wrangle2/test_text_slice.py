"""LEFT, RIGHT, MID, LEN, SLICE and SLICE_REPL in both forms."""
import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import W, as_list, check_both, row, twin

BOTH = [
    ("left", ("abcdef",), "a"),
    ("left", ("abcdef", 3), "abc"),
    ("left", ("abcdef", 0), ""),
    ("left", ("abcdef", 10), "abcdef"),
    ("left", ("abcdef", -2), "abcd"),
    ("left", ("abcdef", -10), ""),
    ("left", ("abcdef", None), "abcdef"),
    ("left", ("abcdef", True), "a"),
    ("left", ("", 2), ""),
    ("left", ("ßü\u01c5x", 2), "ßü"),
    ("mid", ("abcdef", 2, 3), "bcd"),
    ("mid", ("abcdef", 1, 1), "a"),
    ("mid", ("abcdef", 5, 10), "ef"),
    ("mid", ("abcdef", 7, 2), ""),
    ("mid", ("abcdef", 2, 0), ""),
    ("mid", ("abcdef", 2, -1), ""),
    ("mid", ("abcdef", 1, -2), "abcd"),
    ("mid", ("abcdef", 0, 3), ""),
    ("mid", ("ab", 0, 3), "b"),
    ("mid", ("abcdef", 0, 10), "f"),
    ("len", ("",), 0),
    ("len", ("héllo",), 5),
    ("len", ("\u2460\u0663\u200b",), 3),
    ("slice", ("abcdef", 1, 4, None), "bcd"),
    ("slice", ("abcdef", None, None, 2), "ace"),
    ("slice", ("abcdef", None, None, -1), "fedcba"),
    ("slice", ("abcdef", 4, 1, -1), "edc"),
    ("slice", ("abcdef", -10, 3, None), "abc"),
    ("slice", ("abcdef", 5, 1, None), ""),
    ("slice", ("abcdef", 0, 2**70, None), "abcdef"),
    # The replaced range is always start..stop; a missing bound is the start or
    # the end of the text, and no character is written twice.
    ("slice_repl", ("abcdef", 1, 3, "X"), "aXdef"),
    ("slice_repl", ("abcdef", 0, 0, "X"), "Xabcdef"),
    ("slice_repl", ("abcdef", 10, 10, "X"), "abcdefX"),
    ("slice_repl", ("abcdef", 4, 2, "X"), "abcdXef"),
    ("slice_repl", ("abcdef", 2, None, "X"), "abX"),
    ("slice_repl", ("abcdef", None, 2, "X"), "Xcdef"),
    ("slice_repl", ("abcdef", -2, None, "X"), "abcdX"),
    ("slice_repl", ("abcdef", 1, 3, None), "adef"),
]


@pytest.mark.parametrize("name,args,expected", BOTH)
def test_both_forms_agree(name, args, expected):
    check_both(name, args, expected)


@pytest.mark.parametrize(
    "args,expected",
    [
        (("abcdef",), "f"),
        (("abcdef", 2), "ef"),
        (("abcdef", 0), "abcdef"),
        (("abcdef", 10), "abcdef"),
        (("abcdef", -2), "cdef"),
        (("abcdef", -10), ""),
        ((None,), None),
        ((None, 4), None),
    ],
)
def test_right(args, expected):
    assert row("right", *args) == expected
    assert not hasattr(W, "mvl_right_fast")


@pytest.mark.parametrize(
    "name,args",
    [("left", (None,)), ("mid", (None, 1, 1)), ("len", (None,)), ("slice", (None, 1, 2, 1)),
     ("slice_repl", (None, 1, 2, "X"))],
)
def test_missing_text_is_missing_result(name, args):
    assert row(name, *args) is None


@pytest.mark.parametrize(
    "name,args,exc,match",
    [
        ("left", (5,), TypeError, r"^Argument 't' has incorrect type \(expected str, got int\)$"),
        ("left", ("abc", 2.0), TypeError, "slice indices"),
        ("right", ("abc", None), TypeError, "bad operand"),
        ("mid", ("abc", None, 1), TypeError, None),
        ("mid", (3, 1, 1), TypeError, "Argument 's'"),
        ("len", (1.5,), TypeError, "got float"),
        ("slice", ("abcdef", 0, 3, 0), ValueError, "slice step cannot be zero"),
        ("slice", (7, 1, 2, 1), TypeError, r"^Argument 'args' has incorrect type \(expected str, got int\)$"),
        ("slice", ("abc", 1.0, 2, 1), TypeError, "slice indices"),
        ("slice_repl", ("abcdef", 1, 3, 5), TypeError, "concatenate"),
    ],
)
def test_row_errors(name, args, exc, match):
    with pytest.raises(exc, match=match):
        row(name, *args)


def test_argument_layer():
    with pytest.raises(TypeError, match=r"^mvl_left\(\) takes at most 2 positional arguments \(3 given\)$"):
        row("left", "a", 1, 2)
    with pytest.raises(TypeError, match=r"^mvl_len\(\) takes no keyword arguments$"):
        row("len", t="x")


@pytest.mark.parametrize("name,args", [("slice", (2.5, 1, 2, 1)), ("slice_repl", (float("nan"), 1, 2, "X"))])
def test_float_text_argument_is_a_missing_cell(name, args):
    assert row(name, *args) is None


def test_twin_literal_becomes_a_column():
    r = twin("left", 3, "abc", 2)
    assert r.tolist() == ["ab", "ab", "ab"] and list(r.index) == [0, 1, 2] and r.dtype == "string"
    assert len(twin("left", 0, "abc", 2)) == 0
    assert as_list(twin("left", 2, None, 2)) == [None, None]


def test_twin_tables():
    col = pd.Series(["ab", None, "xyz"])
    assert as_list(twin("len", 3, col)) == [2, None, 3]
    assert twin("len", 3, col).dtype == "float64"
    assert twin("len", 2, pd.Series(["ab", "c"])).dtype == "int64"
    assert twin("mid", 2, pd.Series(["abcdef", "xy"]), 2, 3).tolist() == ["bcd", "y"]
    assert twin("slice", 2, pd.Series(["abc", "xy"]), None, None, -1).tolist() == ["cba", "yx"]
    # A NumPy text array is read as a column without an index.
    r = twin("left", 2, np.array(["abc", "de"]), 1)
    assert isinstance(r, np.ndarray) and r.tolist() == ["a", "d"]


def test_twin_refuses_non_text():
    with pytest.raises(AttributeError, match="Can only use .str accessor with string values"):
        twin("len", 2, pd.Series([1, 2]))
    with pytest.raises(ValueError, match="slice step cannot be zero"):
        twin("slice", 1, pd.Series(["a"]), 0, 1, 0)


def test_twin_leaves_input_unchanged():
    col = pd.Series(["abcdef", None], dtype="string")
    before = col.copy()
    twin("slice_repl", 2, col, 1, 3, "X")
    pd.testing.assert_series_equal(col, before)


def test_twin_reads_strided_columns():
    s = pd.Series(["abc", "def", "ghi"])[::-1]
    r = twin("left", 3, s, 2)
    assert r.tolist() == ["gh", "de", "ab"] and list(r.index) == [2, 1, 0]
    a = np.array(["x", "yy", "zzz"], dtype=object)[::-2]
    assert twin("len", 2, a).tolist() == [3, 1]
