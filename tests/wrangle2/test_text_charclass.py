"""The nine character-class tests in both forms."""
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import W, as_list, check_both, row, twin

TESTS = ["isalnum", "isalpha", "isdigit", "isspace", "islower", "isupper", "istitle", "isnumeric", "isdecimal"]

# text -> the tests that are True for it (all others are False).
CASES = {
    "": set(),
    "123": {"isalnum", "isdigit", "isnumeric", "isdecimal"},
    "-1": set(), "1.5": set(), "1,000": set(), " 1": set(),
    "\u00b2": {"isalnum", "isdigit", "isnumeric"},
    "\u2460": {"isalnum", "isdigit", "isnumeric"},
    "\u00bd": {"isalnum", "isnumeric"},
    "\u0663": {"isalnum", "isdigit", "isnumeric", "isdecimal"},
    "\uff13": {"isalnum", "isdigit", "isnumeric", "isdecimal"},
    "\u4e09": {"isalnum", "isalpha", "isnumeric"},
    "\u2160": {"isalnum", "isnumeric", "isupper", "istitle"},
    "\u2170": {"isalnum", "isnumeric", "islower"},
    "\u00aa": {"isalnum", "isalpha", "islower"},
    "abc123": {"isalnum", "islower"},
    "abc 123": {"islower"},
    "abc_1": {"islower"},
    "e\u0301": {"islower"},
    "\u00e9": {"isalnum", "isalpha", "islower"},
    " \t\n": {"isspace"},
    "\u00a0": {"isspace"},
    "\x1c": {"isspace"},
    "a\u200b": {"islower"},
    "\u200b": set(),
    "abc1": {"isalnum", "islower"},
    "1": {"isalnum", "isdigit", "isnumeric", "isdecimal"},
    "aBc": {"isalnum", "isalpha"},
    "ABC 1": {"isupper"},
    "A b": set(),
    "Hello World": {"istitle"},
    "Hello world": set(),
    "HELLO": {"isalnum", "isalpha", "isupper"},
    "A1B": {"isalnum", "isupper", "istitle"},
    "A": {"isalnum", "isalpha", "isupper", "istitle"},
    "a": {"isalnum", "isalpha", "islower"},
    "Don't": set(),
    "\u01c5": {"isalnum", "isalpha", "istitle"},
    "ß": {"isalnum", "isalpha", "islower"},
}


@pytest.mark.parametrize("text", list(CASES))
@pytest.mark.parametrize("test", TESTS)
def test_both_forms_agree(test, text):
    check_both(test, (text,), test in CASES[text])


@pytest.mark.parametrize("test", TESTS)
def test_errors_and_missing(test):
    assert row(test, None) is None
    for bad, tname in ((123, "int"), (1.5, "float"), (True, "bool")):
        with pytest.raises(TypeError, match=rf"^Argument 't' has incorrect type \(expected str, got {tname}\)$"):
            row(test, bad)
    with pytest.raises(TypeError, match=rf"^mvl_{test}\(\) takes exactly one argument \(2 given\)$"):
        row(test, "a", "b")
    with pytest.raises(TypeError, match=rf"^mvl_{test}\(\) takes no keyword arguments$"):
        row(test, t="a")
    with pytest.raises(TypeError, match=rf"^mvl_{test}_fast\(\) takes exactly 3 positional arguments \(2 given\)$"):
        getattr(W, f"mvl_{test}_fast")("pandas", 1)
    r = twin(test, 3, "A1")
    assert r.tolist() == [getattr(str, test)("A1")] * 3 and list(r.index) == [0, 1, 2]
    assert as_list(twin(test, 2, None)) == [None, None]
    with pytest.raises(AttributeError):
        twin(test, 2, pd.Series([1, 2]))
