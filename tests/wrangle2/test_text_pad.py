"""PAD, LJUST, RJUST, ZFILL and REPT in both forms."""
import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import as_list, check_both, row, twin

NAN = float("nan")

BOTH = [
    ("pad", ("ab", 5, "right", "*"), "ab***"),
    ("pad", ("ab", 5, "left", "*"), "***ab"),
    ("pad", ("ab", 5, "both", "*"), "**ab*"),
    ("pad", ("abc", 6, "both", "*"), "*abc**"),
    ("pad", ("abcdef", 3, "both", "*"), "abcdef"),
    ("pad", ("ß", 3, "left", "\u2460"), "\u2460\u2460ß"),
    ("pad", ("\U0001f600", 2, "right", "x"), "\U0001f600x"),
    ("ljust", ("ab", 4, "-"), "ab--"),
    ("rjust", ("ab", 4, "-"), "--ab"),
    ("rjust", ("ab", -1, "-"), "ab"),
    ("rjust", ("ab", True, "-"), "ab"),
    ("zfill", ("42", 5), "00042"),
    ("zfill", ("-42", 5), "-0042"),
    ("zfill", ("+7", 4), "+007"),
    ("zfill", ("abc", 2), "abc"),
    ("zfill", ("", 3), "000"),
    ("zfill", ("\u0663", 3), "00\u0663"),
    ("rept", ("ab", 3), "ababab"),
    ("rept", ("ab", 0), ""),
    ("rept", ("ab", -2), ""),
    ("rept", ("x", True), "x"),
    ("rept", ("ab", 2.0), "abab"),
    ("rept", ("ß", np.int64(2)), "ßß"),
]


@pytest.mark.parametrize("name,args,expected", BOTH)
def test_both_forms_agree(name, args, expected):
    check_both(name, args, expected)


@pytest.mark.parametrize("form", ["row", "twin"])
@pytest.mark.parametrize(
    "name,args,exc,match",
    [
        ("pad", ("ab", 5, "Right", "*"), ValueError, "side must be 'left', 'right' or 'both'"),
        ("pad", ("ab", 5, "middle", "*"), ValueError, "side must be"),
        ("ljust", ("ab", 4, "--"), TypeError, "exactly one character"),
        ("ljust", ("abcdef", 2, "--"), TypeError, "exactly one character"),
        ("ljust", ("ab", 4.0, "-"), TypeError, "integer"),
        ("zfill", ("ab", 10**9), ValueError, "more than 100000000 characters"),
        ("pad", ("ab", 2**70, "left", " "), (ValueError, OverflowError), None),
        ("rept", ("ab", 2.5), ValueError, "finite whole number"),
        ("rept", ("ab", float("inf")), ValueError, "finite whole number"),
        ("rept", ("ab", "3"), TypeError, "whole number of copies, got str"),
        ("rept", ("ab", 10**8), ValueError, "more than 100000000 characters"),
        ("rept", ("ab", 10**30), ValueError, "more than 100000000 characters"),
    ],
)
def test_errors(form, name, args, exc, match):
    with pytest.raises(exc, match=match):
        if form == "row":
            row(name, *args)
        else:
            twin(name, 1, pd.Series([args[0]]), *args[1:])


def test_missing_values():
    assert row("pad", None, 5, "left", "*") is None
    assert row("ljust", None, 5, "*") is None
    assert row("zfill", None, 5) is None
    assert row("rept", None, 2) is None
    assert row("rept", "ab", None) is None
    assert row("rept", "ab", NAN) is None
    assert row("pad", "ab", 5, None, "*") is None
    with pytest.raises(TypeError, match="Argument 't'"):
        row("rept", 2.5, 2)


@pytest.mark.parametrize("name,args", [("pad", (2.5, 5, "left", "*")), ("ljust", (NAN, 3, "-")), ("zfill", (NAN, 3))])
def test_float_text_argument_is_a_missing_cell(name, args):
    assert row(name, *args) is None


def test_twins():
    r = twin("rept", 2, "ab", 2)
    assert r.tolist() == ["abab", "abab"] and list(r.index) == [0, 1]
    r = twin("ljust", 3, "ab", 4, ".")
    assert r.tolist() == ["ab.."] * 3
    counts = pd.Series([0, 2, np.nan, 1.0])
    assert as_list(twin("rept", 4, pd.Series(["a", "b", "c", None]), counts)) == ["", "bb", None, None]
    with pytest.raises(ValueError, match="finite whole number"):
        twin("rept", 1, pd.Series(["a"]), pd.Series([1.5]))


@pytest.mark.parametrize("dtype", ["string[pyarrow]", "str"])
def test_wide_pad_of_a_mostly_blank_arrow_column(dtype):
    # The room reserved for the padded texts (every row at full width, 300
    # MB here) passes a quarter of a GB while the result is small: the whole
    # chunk is still written at once, with the values and type of a short
    # column's.
    if dtype == "str" and int(pd.__version__.split(".")[0]) < 3:
        pytest.skip("pandas 3's str")
    n, width = 1_000_000, 300
    values = np.full(n, None, dtype=object)
    values[::1000] = ["ab", "ßx", "", "abc" * 120] * (n // 4000)
    col = pd.Series(values, dtype=dtype)
    got = twin("pad", n, col, width, "both", "*")
    assert got.dtype == col.dtype
    kept = got[::1000]
    assert as_list(kept) == [v.center(width, "*") for v in values[::1000]]
    assert got.isna().sum() == n - n // 1000
    short = twin("pad", 8, col[:8], width, "both", "*")
    assert short.dtype == got.dtype and as_list(short) == as_list(got[:8])
