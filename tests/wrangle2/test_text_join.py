"""TEXTJOIN, TEXTJOIN2, TEXTCONCAT, CONCAT and CONCATENATE."""
import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import as_list, row, twin

NAN = float("nan")
JOINERS = ["textjoin2", "textconcat", "concat", "concatenate"]


@pytest.mark.parametrize(
    "args,expected",
    [
        ((",", False), ""),
        ((",", False, "a"), "a"),
        ((",", True, ""), ""),
        ((",", False, "a", "", "b"), "a,,b"),
        ((",", True, "a", "", "b"), "a,b"),
        ((",", True, "", "b"), "b"),
        # Missing values are left out; other numbers are joined.
        ((",", False, "a", NAN, "b"), "a,b"),
        ((",", False, "a", pd.NA, None, "b"), "a,b"),
        ((",", False, "a", 2.5, "b"), "a,2.5,b"),
        ((",", False, NAN, "b"), "b"),
        ((",", False, "a", 5, True), "a,5,True"),
        ((",", True, "a", 5), "a,5"),
        ((",", False, 5, "a"), "5,a"),
        ((",", True, "a", " "), "a, "),
        (("", False, "a", "b"), "ab"),
        ((" \u2460 ", False, "ß", "x"), "ß \u2460 x"),
        ((",", False, None), ""),
        ((None, False, "a", "b"), None),
    ],
)
def test_textjoin(args, expected):
    assert row("textjoin", *args) == expected


def test_textjoin_errors():
    with pytest.raises(TypeError, match=r"^Argument 'delimiter' has incorrect type \(expected str, got int\)$"):
        row("textjoin", 1, False, "a")
    with pytest.raises(ValueError, match="ambiguous"):
        row("textjoin", ",", pd.Series([True]), "a")


@pytest.mark.parametrize("name", JOINERS)
def test_row_joining(name):
    assert row(name, "a", "-", "b") == "a-b"
    assert row(name, 1, 2.5, True, "ß") == "12.5Trueß"
    assert row(name, "a", None) is None
    assert row(name, "a", NAN) is None
    with pytest.raises(IndexError, match="tuple index out of range"):
        row(name)
    with pytest.raises(TypeError, match=rf"^mvl_{name}\(\) got an unexpected keyword argument 't'$"):
        row(name, t="a")


@pytest.mark.parametrize("name", JOINERS)
def test_twins_join_texts_row_by_row(name):
    a = pd.Series(["a", None, "x"], index=[4, 5, 6], name="a")
    b = pd.Series(["b", "c", np.nan], index=[4, 5, 6], name="b")
    r = twin(name, 3, a, b)
    assert as_list(r) == ["ab", None, None] and list(r.index) == [4, 5, 6]
    # They join texts, never add numbers.
    assert twin(name, 2, pd.Series([1, 2]), pd.Series([3, 4])).tolist() == ["13", "24"]
    assert twin(name, 2, pd.Series([1, 2]), "x").tolist() == ["1x", "2x"]
    assert twin(name, 2, "x", pd.Series([1.5, 2.0])).tolist() == ["x1.5", "x2.0"]
    assert twin(name, 2, "a", "b") == "ab"
    s = pd.Series(["a", None], dtype="string")
    r = twin(name, 2, s, "-", pd.Series(["\u01c5", "y"]))
    assert r.dtype == "string" and as_list(r) == ["a-\u01c5", None]
    with pytest.raises(IndexError):
        twin(name, 0)


def test_twin_with_one_column_returns_a_new_column():
    col = pd.Series(["a", "b"])
    r = twin("textjoin2", 2, col)
    assert r.tolist() == ["a", "b"] and r is not col
    r.iloc[0] = "z"
    assert col.tolist() == ["a", "b"]


def test_twin_columns_of_different_lengths():
    with pytest.raises(ValueError, match="different lengths"):
        twin("concat", 2, pd.Series(["a"]), pd.Series(["a", "b"]))


def float_cases():
    """Floats where the host's text takes each of its forms: exponents from 1e16 and below 1e-4, the
    shortest digits that read back (0.1 + 0.2), signed zero, infinities, subnormals, whole numbers, and
    seeded random bit patterns."""
    edges = [1e16, 9999999999999998.0, 1e15, 1e-4, 9.999e-5, 1e-05, 0.1 + 0.2, -0.0, 0.0, np.inf, -np.inf, 5e-324,
             2.2250738585072014e-308, 1.7976931348623157e308, 123456789012345678.0, 1.0, -100.0, 1e22, 0.5]
    bits = np.random.default_rng(91).integers(0, 2 ** 64, 4000, dtype=np.uint64).view(np.float64)
    return np.array(edges + [v for v in bits.tolist() if v == v])


NUMBER_COLUMNS = {
    "int64": lambda: pd.Series([0, -1, 2 ** 63 - 1, -2 ** 63, 42, 7] * 4),
    "float64": lambda: pd.Series(np.concatenate([float_cases(), [np.nan]])),
    "bool": lambda: pd.Series([True, False, True]),
    "Int64": lambda: pd.Series([5, None, -2 ** 63, 0], dtype="Int64"),
    "Float64": lambda: pd.Series([0.1 + 0.2, None, 1e16, -0.0], dtype="Float64"),
    "boolean": lambda: pd.Series([True, None, False], dtype="boolean"),
}


@pytest.mark.parametrize("texts", ["object", "string[pyarrow]", "string[python]"])
@pytest.mark.parametrize("numbers", list(NUMBER_COLUMNS))
def test_concat_writes_numbers_as_the_row_form_does(numbers, texts):
    # A column of numbers after a column of texts is written by its digits: each row as the row form
    # writes the row's value (the host's str; a missing number missing), the result in the texts' type.
    n = NUMBER_COLUMNS[numbers]()
    s = pd.Series(["ab", None, "ß"] * (len(n) // 3) + ["x"] * (len(n) % 3), dtype=texts)
    r = twin("concat", len(n), s, "-", n)
    row_values = n.astype(object).where(n.notna(), None)
    assert as_list(r) == [row("concat", a, "-", b) for a, b in zip(s.astype(object).where(s.notna(), None), row_values)]
    nullable = numbers[0].isupper() or numbers == "boolean"
    assert r.dtype == (s.dtype if texts != "object" else pd.StringDtype() if nullable else object)
