"""EXACT, CONTAINS, COUNTT, STARTSWITH and ENDSWITH in both forms."""
import re

import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import PANDAS3, as_list, check_both, row, twin

NAN = float("nan")

BOTH = [
    ("exact", ("abc", "abc"), True),
    ("exact", ("abc", "ABC"), False),
    ("exact", ("", ""), True),
    ("exact", ("é", "e\u0301"), False),
    # Patterns are regular expressions in both forms.
    ("contains", ("banana", "nan"), True),
    ("contains", ("banana", "N"), False),
    ("contains", ("abc", ""), True),
    ("contains", ("abc", "."), True),
    ("contains", ("a.c", r"\."), True),
    ("contains", ("abc", "^b"), False),
    ("contains", ("a b", "a b"), True),
    ("contains", ("Straße", "ß"), True),
    ("countt", ("banana", "a"), 3),
    ("countt", ("aaaa", "aa"), 2),
    ("countt", ("abc", ""), 4),
    ("countt", ("", ""), 1),
    ("countt", ("a.b.", "."), 4),
    ("countt", ("a.b.", r"\."), 2),
    ("countt", ("a.b.", "a|b"), 2),
    ("countt", ("x(y)(y)", r"\((y)\)"), 2),
    ("startswith", ("banana", "ban"), True),
    ("startswith", ("banana", ""), True),
    ("startswith", ("", "a"), False),
    ("startswith", ("banana", "Ban"), False),
    ("startswith", ("banana", ("x", "ba")), True),
    ("endswith", ("banana", "na"), True),
    ("endswith", ("banana", ""), True),
    ("endswith", ("ban", "banana"), False),
    ("endswith", ("ß\u2460", "\u2460"), True),
]


@pytest.mark.parametrize("name,args,expected", BOTH)
def test_both_forms_agree(name, args, expected):
    check_both(name, args, expected)


@pytest.mark.parametrize("name", ["contains", "countt", "startswith", "endswith"])
def test_missing_and_errors(name):
    assert row(name, None, "a") is None
    assert row(name, "abc", None) is None
    with pytest.raises(TypeError, match=r"^Argument 'args' has incorrect type \(expected str, got int\)$"):
        row(name, 5, "a")


@pytest.mark.parametrize("name", ["contains", "countt", "startswith", "endswith"])
def test_float_text_argument_is_a_missing_cell(name):
    assert row(name, NAN, "a") is None


@pytest.mark.parametrize("name", ["contains", "countt"])
def test_invalid_pattern_in_both_forms(name):
    with pytest.raises(re.error):
        row(name, "a(b", "(")
    with pytest.raises(re.error):
        twin(name, 1, pd.Series(["a(b"]), "(")


def test_exact():
    assert row("exact", None, None) is None
    assert row("exact", None, "") is None
    with pytest.raises(TypeError, match="Argument 't2'"):
        row("exact", "a", 1)
    assert twin("exact", 1, "a", "a") is True
    assert twin("exact", 2, pd.Series(["a", "b"]), "a").tolist() == [True, False]
    r = twin("exact", 3, pd.Series(["a", None, "c"], dtype="string"), pd.Series(["a", "b", "d"]))
    assert r.dtype == "boolean" and as_list(r) == [True, None, False]
    with pytest.raises(TypeError, match="Argument 't2'"):
        twin("exact", 1, pd.Series(["a"]), pd.Series([1], dtype=object))
    with pytest.raises(AttributeError, match="Can only use .str accessor"):
        twin("exact", 1, pd.Series(["a"]), pd.Series([1]))


def test_twin_tables():
    r = twin("endswith", 3, pd.Series(["banana", None, "bandana"], dtype="string"), "ana")
    assert as_list(r) == [True, None, True] and r.dtype == "boolean"
    r = twin("contains", 3, "abc", "b")
    assert r.tolist() == [True] * 3 and list(r.index) == [0, 1, 2]
    assert twin("countt", 2, pd.Series(["ab", "bb"]), "b").tolist() == [1, 2]
    # A missing pattern: missing in every row, False in pandas 3's `str`, whose
    # truth results are NumPy booleans.
    missing = False if PANDAS3 else None
    assert as_list(twin("contains", 2, pd.Series(["a", "b"]), None)) == [missing, missing]
    with pytest.raises(TypeError, match="startswith"):
        twin("startswith", 1, pd.Series(["a"]), 5)
