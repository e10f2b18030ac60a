"""UPPER, LOWER, PROPER, TITLE, CASEFOLD and SWAPCASE in both forms."""
import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import as_list, check_both, row, twin

BOTH = [
    ("upper", "straße", "STRASSE"),
    ("upper", "abc def 1", "ABC DEF 1"),
    ("upper", "\u01c5a", "\u01c4A"),
    ("casefold", "Straße", "strasse"),
    ("lower", "ÀB", "àb"),
    ("lower", "ΟΔΟΣ", "οδος"),
    ("swapcase", "Hello World", "hELLO wORLD"),
    ("swapcase", "\u01c5", "\u01c5"),
    ("proper", "hello WORLD", "Hello world"),
    ("proper", "\u01c6x", "\u01c5x"),
    ("title", "hello WORLD", "Hello World"),
    ("title", "they're 1st", "They'Re 1St"),
] + [(name, "", "") for name in ("upper", "lower", "proper", "title", "casefold", "swapcase")]


@pytest.mark.parametrize("name,text,expected", BOTH)
def test_both_forms_agree(name, text, expected):
    check_both(name, (text,), expected)


@pytest.mark.parametrize("name", ["upper", "lower", "proper", "title", "casefold", "swapcase"])
def test_missing_and_wrong_types(name):
    param = "n" if name == "lower" else "t"
    assert row(name, None) is None
    for bad, tname in ((42, "int"), (True, "bool"), (float("nan"), "float")):
        with pytest.raises(TypeError, match=rf"^Argument '{param}' has incorrect type \(expected str, got {tname}\)$"):
            row(name, bad)
    with pytest.raises(TypeError, match=rf"^mvl_{name}\(\) takes no keyword arguments$"):
        row(name, **{param: "x"})


def test_twin_literal_and_mixed_columns():
    r = twin("upper", 3, "abc")
    assert r.tolist() == ["ABC"] * 3 and list(r.index) == [0, 1, 2]
    assert as_list(twin("upper", 2, None)) == [None, None]
    with pytest.raises(TypeError, match="Argument 'col' has incorrect type"):
        twin("lower", 2, pd.Series(["A", 3]))
    with pytest.raises(AttributeError):
        twin("upper", 2, pd.Series([1.5, 2.5]))


def test_twin_matches_host_on_every_ascii_and_mixed_text():
    texts = ["".join(chr(c) for c in range(32, 127)), "MiXeD 123 ÄÖü", "ǅǆǄ İı ß ﬁ"]
    col = pd.Series(texts, dtype=object)
    for name, method in (("upper", str.upper), ("lower", str.lower), ("swapcase", str.swapcase)):
        assert twin(name, 3, col).tolist() == [method(t) for t in texts]
    # Elements that are str subclasses (NumPy's str_) come back as plain str.
    r = twin("upper", 1, np.array(["ab"]))
    assert type(r[0]) is str and r[0] == "AB"


def test_upper_twin_equals_host_for_every_code_point():
    texts = [chr(c) for c in range(0x110000) if not 0xD800 <= c < 0xE000] + ["ǅǆ straße ﬃ ΐ"]
    col = pd.Series(texts, dtype=object)
    assert twin("upper", len(col), col).tolist() == [t.upper() for t in texts]
    assert twin("search2", len(col), "ß", col).tolist() == [t.upper().find("SS") for t in texts]
