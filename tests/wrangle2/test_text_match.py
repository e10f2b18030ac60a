"""EXACT, CONTAINS, COUNTT, STARTSWITH and ENDSWITH in both forms."""
import re

import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import as_list, check_both, nan_arrow_string, row, twin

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
    # A missing pattern: missing in every row, on pandas 3's `str` too.
    r = twin("contains", 2, pd.Series(["a", "b"]), None)
    assert as_list(r) == [None, None] and r.dtype == object
    with pytest.raises(TypeError, match="startswith"):
        twin("startswith", 1, pd.Series(["a"]), 5)


# Patterns of one-character items on Arrow texts (decided from their bytes)
# against the host's `re`, with texts where a byte-wise reading would go
# wrong: characters of two to four bytes under ".", a newline that "." skips
# and "$" accepts before the end, sets against letters beyond ASCII, escaped
# punctuation, and patterns just outside that reading (repeats, groups,
# Unicode classes) that must keep `re`'s own answer.
ONE_CHAR_PATTERNS = [
    ("t.x", ["tax", "t\nx", "téx", "t😀x", "tx", "ttx", "t€€x", "Ttx"]),
    (".$", ["", "a", "\n", "a\n", "\n\n", "é"]),
    ("a$", ["a", "a\n", "a\n\n", "ab", "\na"]),
    ("^$", ["", "\n", "\n\n", "a"]),
    ("^", ["", "x"]),
    ("$", ["", "x\n"]),
    ("^.b", ["ab", "éb", "\nb", "b", "xab"]),
    ("[a-c]x", ["ax", "bx", "éx", "Ax", "dx", "cx"]),
    ("[^a]b", ["ab", "éb", "\nb", "b", "😀b", "aab"]),
    ("[^0-9]$", ["1", "a1", "١", "1\n", "x"]),
    ("[A-Z].", ["Ab", "ab", "É.", "Z\n", "ZZ"]),
    ("é.", ["éa", "e\u0301a", "é", "éé"]),
    (".\u0301", ["e\u0301", "\u0301", "é"]),
    (r"x\.y", ["x.y", "xay", "x..y"]),
    (r"\$\^", ["$^", "a$^b", "$"]),
    (r"a\-b", ["a-b", "ab"]),
    ("ü$", ["ü", "ü\n", "u\u0308"]),
    # Not one-character items: `re` itself reads them.
    ("a+b", ["ab", "aab", "b"]),
    (r"\d.", ["1a", "١a", "a"]),
    ("[a-]x", ["-x", "ax", "bx"]),
    ("x{", ["x{", "x"]),
    ("(?i)A.", ["ab", "AB", "b"]),
    ("a{2}", ["aa", "a{2}", "a"]),
    ("[]a]", ["]", "a", "b"]),
    (r"\w.", ["é1", "_a", "!"]),
    ("a|b", ["a", "b", "c"]),
]


@pytest.mark.parametrize("pattern,values", ONE_CHAR_PATTERNS, ids=[p for p, _ in ONE_CHAR_PATTERNS])
def test_contains_on_arrow_texts_reads_patterns_as_re(pattern, values):
    import pyarrow as pa
    # Long enough for the loops that let the GIL go, with missing rows.
    texts = (values + [None]) * 700
    want = [None if t is None else re.search(pattern, t) is not None for t in texts]
    for dtype in ("string[pyarrow]", pd.ArrowDtype(pa.string()), pd.ArrowDtype(pa.large_string()),
                  nan_arrow_string()):
        col = pd.Series(texts, dtype=dtype)
        got = twin("contains", len(col), col, pattern)
        assert as_list(got) == want, dtype
