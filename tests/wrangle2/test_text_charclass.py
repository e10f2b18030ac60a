"""The nine character-class tests in both forms."""
import numpy as np
import pandas as pd
import pyarrow as pa
import pytest

from tests.wrangle2.text_logic_support import PANDAS3, W, as_list, check_both, row, twin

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


def _ascii_texts():
    """Every ASCII text of one or two characters, and longer ones whose
    answer turns on a late character (a small letter after capitals, a
    capital inside a word)."""
    chars = [chr(c) for c in range(128)]
    longer = ["ABC d", "abc D", "AB1c", "Ab Cd", "Ab CD", "A1 b", "12 3", " \t\x1f ", "x" * 40 + "Y", "Y" * 40 + "x"]
    return [""] + chars + [a + b for a in chars for b in chars] + longer


def _with_blanks(texts):
    return [None if k % 97 == 5 else t for k, t in enumerate(texts)]


def _pandas_own(col, test):
    """pandas' own test of an Arrow text column in the twin's form: on `str`
    a blank's truth is NaN in objects."""
    want = getattr(col.str, test)()
    if col.dtype.na_value is not pd.NA:
        want = want.astype(object).where(col.notna().to_numpy(), np.nan)
    return want


def _ascii_column(dtype, shape):
    """The ASCII texts with blanks as a column of `dtype`: whole, a slice,
    or in chunks (one of them empty)."""
    texts = _with_blanks(_ascii_texts())
    if shape == "chunked":
        arrow = pa.chunked_array([pa.array(texts[:5000], pa.large_string()), pa.array([], pa.large_string()),
                                  pa.array(texts[5000:], pa.large_string())])
        if isinstance(dtype, pd.ArrowDtype):
            return pd.Series(pd.arrays.ArrowExtensionArray(arrow.cast(dtype.pyarrow_dtype)))
        return pd.Series(pd.array(arrow, dtype=dtype))
    col = pd.Series(texts, dtype=dtype)
    return col.iloc[131:-7] if shape == "sliced" else col


@pytest.mark.skipif(not PANDAS3, reason="pandas 3's Arrow texts follow pandas' own tests")
@pytest.mark.parametrize("dtype", ["str", "string[pyarrow]"])
@pytest.mark.parametrize("shape", ["whole", "sliced", "chunked"])
def test_ascii_arrow_texts_give_pandas_own_truths(dtype, shape):
    col = _ascii_column(dtype, shape)
    for test in TESTS:
        got = twin(test, len(col), col)
        assert got.dtype == (object if dtype == "str" else "boolean")
        assert as_list(got) == as_list(_pandas_own(col, test)), test
        assert list(got.index) == list(col.index)


def _every_code_point(contexts_beyond_the_first_plane=True):
    """Every code point but the surrogates, alone; and after "a", after "A",
    between "A" and "a" and before "a" (the case tests' rules turn on a
    character's neighbours); then seeded random texts of up to six
    characters, most of them cased ones or ones the classes set apart."""
    chars = [chr(c) for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF]
    near = chars if contexts_beyond_the_first_plane else chars[:0x10000 - 0x800]
    texts = chars + ["a" + c for c in near] + ["A" + c for c in near] + ["A" + c + "a" for c in near]
    texts += [c + "a" for c in chars[:0x10000]]
    rng = np.random.default_rng(17)
    pool = np.array(["A", "a", "1", " ", "\u01c5", "\u01c6", "\u2160", "\u2170", "\u24b6", "\u00aa", "\u02b0", "\u0345",
                     "\u00bd", "\u0663", "\u00a0", "\u1fbc", "\u03a3", "\U00010400", "\U00010428", "\U0001d400",
                     "\U0001f130", "\u0301", "'", "\u4e09", "\u00c9", "\u00e9"], dtype=object)
    picks = pool[rng.integers(0, len(pool), (60000, 6))]
    lengths = rng.integers(0, 7, 60000)
    texts += ["".join(row[:k]) for row, k in zip(picks, lengths)]
    return _with_blanks(texts)


@pytest.mark.skipif(not PANDAS3, reason="pandas 3's Arrow texts follow pandas' own tests")
def test_every_code_point_gives_pandas_own_truths():
    # Texts beyond ASCII are tested from a table of Arrow's classes, read
    # from Arrow's kernels (which pandas' own tests are, and whose classes
    # are not the host's): every code point, in the places that tell the
    # rules of a text apart, gives pandas' own truth.
    texts = _every_code_point()
    for dtype in ("str", "string[pyarrow]"):
        col = pd.Series(texts, dtype=dtype) if dtype == "str" else pd.Series(texts[-70000:], dtype=dtype)
        missing = col.isna().to_numpy()
        for test in TESTS:
            got, want = twin(test, len(col), col), _pandas_own(col, test)
            assert got.dtype == want.dtype, (dtype, test)
            assert (got.isna().to_numpy() == missing).all() and (want.isna().to_numpy() == missing).all()
            truths = [s.to_numpy(dtype=object)[~missing].astype(bool) for s in (got, want)]
            bad = np.flatnonzero(truths[0] != truths[1])
            assert not len(bad), (dtype, test, [ascii(t) for t in col[~missing].iloc[bad[:5]]])


def _host_rules_dtypes():
    """The Arrow-backed text types whose tests are the host's methods:
    pandas 2's "string[pyarrow]", and Arrow's own string types on every
    pandas."""
    arrow = [pd.ArrowDtype(pa.large_string()), pd.ArrowDtype(pa.string())]
    return arrow if PANDAS3 else ["string[pyarrow]"] + arrow


def _check_host_truths(col, tests=TESTS):
    texts = col.to_numpy(dtype=object, na_value=None)
    missing = np.array([t is None for t in texts])
    present = texts[~missing]
    for test in tests:
        got = twin(test, len(col), col)
        assert got.dtype == "boolean", test
        assert list(got.index) == list(col.index)
        assert (got.isna().to_numpy() == missing).all(), test
        method = getattr(str, test)
        want = np.fromiter((method(t) for t in present), dtype=bool, count=len(present))
        bad = np.flatnonzero(got.to_numpy(dtype=bool, na_value=False)[~missing] != want)
        assert not len(bad), (str(col.dtype), test, [ascii(t) for t in present[bad[:5]]])


@pytest.mark.parametrize("dtype", _host_rules_dtypes(), ids=str)
@pytest.mark.parametrize("shape", ["whole", "sliced", "chunked"])
def test_ascii_arrow_texts_by_the_host_rules_give_the_host_own_truths(dtype, shape):
    _check_host_truths(_ascii_column(dtype, shape))


def test_every_code_point_of_arrow_texts_by_the_host_rules_gives_the_host_own_truth():
    # Arrow texts that take the host's tests are tested from a table of the
    # host's own classes of each character: every code point gives the
    # host's truth, those of the first plane also in the places that tell
    # the rules of a text apart (the random texts hold cased letters beyond
    # it); the whole set for the first type, the random texts and the last
    # code points for the others.
    texts = _every_code_point(contexts_beyond_the_first_plane=False)
    for k, dtype in enumerate(_host_rules_dtypes()):
        _check_host_truths(pd.Series(texts if k == 0 else texts[-70000:], dtype=dtype))
