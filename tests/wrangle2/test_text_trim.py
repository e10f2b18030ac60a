"""TRIM, LTRIM, RTRIM and CLEAN."""
import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import as_list, check_both, row, twin

BOTH = [
    ("trim", ("  a   b  ",), "a   b"),
    ("trim", ("\t\n\u00a0",), ""),
    ("trim", ("",), ""),
    ("trim", ("\u200babc ",), "\u200babc"),
    ("trim", ("\u3000x\u2028",), "x"),
    ("trim", ("\x1cx\x1f",), "x"),
    ("ltrim", ("  abc  ", None), "abc  "),
    ("rtrim", ("  abc  ", None), "  abc"),
    ("ltrim", ("xyxabcxy", "yx"), "abcxy"),
    ("rtrim", ("xyxabcxy", "yx"), "xyxabc"),
    ("ltrim", ("aaa", "a"), ""),
    ("ltrim", ("abc", ""), "abc"),
    ("rtrim", ("abc", ""), "abc"),
    ("rtrim", ("ab\u00a0 ", None), "ab"),
]


@pytest.mark.parametrize("name,args,expected", BOTH)
def test_both_forms_agree(name, args, expected):
    check_both(name, args, expected)


@pytest.mark.parametrize(
    "text,expected",
    [("Hello, World 42!", "HelloWorld"), ("Ça va?", "Çava"), ("\u01c5", ""), ("ß", "ß"), ("漢字", ""), ("", ""),
     ("e\u0301x", "ex"), (None, None)],
)
def test_clean(text, expected):
    assert row("clean", text) == expected


@pytest.mark.parametrize(
    "name,args,exc,match",
    [
        ("trim", (3,), TypeError, "Argument 't'"),
        ("clean", (3,), TypeError, "Argument 't'"),
        ("ltrim", (7, "x"), TypeError, "Argument 'args'"),
        ("ltrim", ("abc", 5), TypeError, "lstrip arg must be None or str"),
        ("rtrim", ("abc", 5), TypeError, "rstrip arg must be None or str"),
    ],
)
def test_errors(name, args, exc, match):
    with pytest.raises(exc, match=match):
        row(name, *args)


def test_missing_text():
    assert row("trim", None) is None
    assert row("ltrim", None, "x") is None
    assert row("rtrim", None, None) is None


def test_float_text_argument_is_a_missing_cell():
    assert row("ltrim", 2.5, "x") is None
    assert row("rtrim", float("nan"), None) is None


def test_twins():
    r = twin("ltrim", 3, "  ab", None)
    assert r.tolist() == ["ab"] * 3 and list(r.index) == [0, 1, 2]
    # TRIM's twin works on the text columns data frames hold, and on NumPy text arrays.
    assert as_list(twin("trim", 3, pd.Series(["  ab", None, "c "], dtype=object))) == ["ab", None, "c"]
    assert twin("trim", 2, np.array(["  ab", "c "])).tolist() == ["ab", "c"]
    assert twin("trim", 2, "  ab  ").tolist() == ["ab", "ab"]
    with pytest.raises(TypeError, match="lstrip arg must be None or str"):
        twin("ltrim", 1, pd.Series(["a"]), 3)
