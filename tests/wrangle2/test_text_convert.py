"""TEXT, STR, T, CHAR, UNICHAR, CODE and UNICODE."""
import datetime

import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import as_list, row, twin

NAN = float("nan")


@pytest.mark.parametrize("name", ["text", "str"])
@pytest.mark.parametrize(
    "value,expected",
    [("abc", "abc"), (12, "12"), (1.5, "1.5"), (True, "True"), ("\u01c5ß", "\u01c5ß"), (None, None), (NAN, None),
     (pd.NA, None)],
)
def test_text_forms(name, value, expected):
    assert row(name, value) == expected
    if name == "text":
        assert row(name, value, "0.00") == expected
    col = pd.Series([value, None], dtype=object, index=[3, 4], name="v")
    r = twin(name, 2, col)
    assert as_list(r) == [expected, None] and list(r.index) == [3, 4]


@pytest.mark.parametrize("name", ["text", "str"])
def test_text_twins_over_typed_columns(name):
    assert twin(name, 3, pd.Series([1, 2, 3])).tolist() == ["1", "2", "3"]
    assert as_list(twin(name, 2, pd.Series([1.5, np.nan]))) == ["1.5", None]
    r = twin(name, 2, pd.Series([1, None], dtype="Int64"))
    assert r.dtype == "string" and as_list(r) == ["1", None]
    assert twin(name, 1, pd.Series([datetime.date(2024, 1, 2)])).tolist() == ["2024-01-02"]
    r = twin(name, 3, 5)
    assert r.tolist() == ["5", "5", "5"] and list(r.index) == [0, 1, 2]
    assert as_list(twin(name, 2, None)) == [None, None]


FRACTIONS = pd.Series([65.0, np.nan, 66.5], name="n")
CODES = pd.Series([65, 66], name="n")
DATES = pd.Series(pd.to_datetime(["2024-01-02", None]), name="n")


@pytest.mark.parametrize("name,args,col", [
    ("text", [], FRACTIONS), ("str", [], CODES), ("text", [], DATES), ("concat", ["-"], FRACTIONS),
    ("concat", ["-"], DATES), ("char", [], CODES),
], ids=lambda v: v if isinstance(v, str) else None)
def test_texts_of_typed_columns_take_the_type_pandas_gives_them(name, args, col):
    # astype(str)'s type (object before pandas 3, `str` since), on no rows too
    # (a Dask partition declares the empty one's type); missing stays missing.
    want = col.astype(str).dtype
    r = twin(name, len(col), col, *args)
    assert r.dtype == want and r.name == "n" and twin(name, 0, col.iloc[:0], *args).dtype == want
    assert [v is None for v in as_list(r)] == col.isna().tolist()


@pytest.mark.parametrize(
    "value,expected",
    [("abc", "abc"), ("1,000", "1,000"), ("12", ""), ("-1.5e3", ""), ("NaN", ""), ("1_000", ""), (" 12 ", ""),
     ("", ""), ("\u0663", ""), (None, None), (NAN, None), (12, ""), (True, "")],
)
def test_t(value, expected):
    assert row("t", value) == expected


@pytest.mark.parametrize("name", ["char", "unichar"])
@pytest.mark.parametrize(
    "code,expected",
    [(65, "A"), (8364, "€"), (0, "\x00"), (True, "\x01"), (np.int64(97), "a"), (65.0, "A"), (0x10FFFF, "\U0010ffff"),
     (127, "\x7f"), (None, None), (NAN, None)],
)
def test_char_both_forms(name, code, expected):
    assert row(name, code) == expected
    if expected is not None:
        assert twin(name, 1, code) == expected
    col = pd.Series([code, None], dtype=object)
    assert as_list(twin(name, 2, col)) == [expected, None]


@pytest.mark.parametrize("name", ["char", "unichar"])
def test_char_errors_and_columns(name):
    for bad in (-1, 0x110000, 2**70):
        with pytest.raises(ValueError, match=r"chr\(\) arg not in range\(0x110000\)"):
            row(name, bad)
        with pytest.raises(ValueError, match=r"chr\(\) arg not in range\(0x110000\)"):
            twin(name, 1, pd.Series([65, bad]))
    for form in (lambda v: row(name, v), lambda v: twin(name, 1, pd.Series([v]))):
        with pytest.raises(ValueError, match=rf"^{name.upper()} needs a whole number as the code, got 65.5$"):
            form(65.5)
    with pytest.raises(TypeError, match="cannot be interpreted as an integer"):
        row(name, "A")
    # Every valid code point, also past 126, and a numeric column with gaps.
    assert twin(name, 3, pd.Series([65, 97, 8364])).tolist() == ["A", "a", "€"]
    r = twin(name, 2, pd.Series([66.0, np.nan], index=[7, 8]))
    assert as_list(r) == ["B", None] and list(r.index) == [7, 8]
    r = twin(name, 2, pd.Series([67, None], dtype="Int64"))
    assert r.dtype == "string" and as_list(r) == ["C", None]


@pytest.mark.parametrize("name", ["code", "unicode"])
def test_code(name):
    assert row(name, "A") == 65
    assert row(name, "Abc") == 65
    assert row(name, "€uro") == 8364
    assert row(name, "\U0001f600") == 0x1F600
    assert row(name, None) is None
    with pytest.raises(ValueError, match=r"^only single character unicode strings can be converted to Py_UCS4, got length 0$"):
        row(name, "")
    with pytest.raises(TypeError, match="Argument 't'"):
        row(name, 65)


def test_char_codes_of_other_number_types():
    assert row("char", np.float32(65)) == "A"
    assert twin("char", 2, pd.Series([65, 66], dtype="float32")).tolist() == ["A", "B"]
    assert twin("unichar", 2, pd.Series([True, False])).tolist() == ["\x01", "\x00"]
