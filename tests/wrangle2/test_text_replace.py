"""REPLACE, REPLACE2, SUBSTITUTE and SUBSTITUTE2."""
import pandas as pd
import pyarrow as pa
import pytest

from tests.wrangle2.text_logic_support import as_list, check_both, is_missing, nan_arrow_string, row, twin


@pytest.mark.parametrize(
    "args,expected",
    [
        (("abcdef", 2, 3, "XY"), "aXYef"),
        (("abcdef", 1, 0, "X"), "Xabcdef"),
        (("abc", 10, 2, "X"), "abcX"),
        (("abcdef", "2", 1, "X"), "aXcdef"),
        (("abcdef", 2.9, 1, "X"), "aXcdef"),
        (("ßüx", 2, 1, "\u2460"), "ß\u2460x"),
        # The result holds only narrow characters although the text held a wide one.
        (("ab\u2460cd", 3, 1, "x"), "abxcd"),
        (("", 1, 1, "é"), "é"),
        (("abc", 2, 5, "X"), "aX"),
        (("abc", 2, 2**70, "X"), "aX"),
        (("abc", 2**70, 1, "X"), "abcX"),
        ((None, 1, 1, "X"), None),
        (("abc", 2, 1, None), None),
    ],
)
def test_replace(args, expected):
    assert row("replace", *args) == expected


@pytest.mark.parametrize(
    "args,exc,match",
    [
        # A start before the first character or a negative count would count
        # from the end of the text and repeat part of it.
        (("abcdef", 0, 2, "X"), ValueError, "start_num must be 1 or more"),
        (("abcdef", 3, -1, "X"), ValueError, "num_chars must not be negative"),
        (("abcdef", "abc", 1, "X"), ValueError, "invalid literal"),
        (("abcdef", None, 1, "X"), TypeError, "int\\(\\)"),
        ((5, 1, 1, "X"), TypeError, "Argument 't'"),
        (("a", 1, 1, 5), TypeError, "Argument 'new_text'"),
    ],
)
def test_replace_errors(args, exc, match):
    with pytest.raises(exc, match=match):
        row("replace", *args)


# Literal text in both forms; max_count honoured in both.
BOTH = [
    ("replace2", ("a-b-c", "-", "+"), "a+b+c"),
    ("replace2", ("a-b-c", "-", "+", 1), "a+b-c"),
    ("replace2", ("a-b-c", "-", "+", 0), "a-b-c"),
    ("replace2", ("a-b-c", "-", "+", -1), "a+b+c"),
    ("replace2", ("a.b", ".", "-"), "a-b"),
    ("replace2", ("x1y22", "[0-9]", "#"), "x1y22"),
    ("replace2", ("a1", "1", r"\1"), r"a\1"),
    ("replace2", ("abc", "", "-"), "-a-b-c-"),
    ("replace2", ("abc", "", "-", 2), "-a-bc"),
    ("replace2", ("Straße", "ß", "ss"), "Strasse"),
    ("substitute2", ("a.b", ".", "-"), "a-b"),
    ("substitute2", ("aaa", "a", "bb"), "bbbbbb"),
]


@pytest.mark.parametrize("name,args,expected", BOTH)
def test_both_forms_agree(name, args, expected):
    check_both(name, args, expected)


def test_replace2_missing_and_errors():
    assert row("replace2", None, "a", "b") is None
    assert row("replace2", "abc", None, "b") is None
    assert row("substitute2", "abc", "a", None) is None
    with pytest.raises(TypeError, match="Argument 'old'"):
        row("replace2", "abc", 1, "b")
    with pytest.raises(TypeError, match="cannot be interpreted as an integer"):
        row("replace2", "abc", "a", "b", 1.5)
    with pytest.raises(TypeError, match="Argument 'new'"):
        twin("replace2", 1, pd.Series(["a"]), "a", 5)
    assert as_list(twin("replace2", 2, pd.Series(["a", "b"]), None, "x")) == [None, None]


def test_twin_literal():
    r = twin("substitute2", 2, "a.b", ".", "-")
    assert r.tolist() == ["a-b", "a-b"] and list(r.index) == [0, 1]
    assert as_list(twin("replace2", 3, pd.Series(["x1", None, "y22"], dtype="string"), "2", "#", 1)) == [
        "x1", None, "y#2"]


@pytest.mark.parametrize(
    "args,expected",
    [
        (("a-b-c", "-", "+"), "a+b+c"),
        (("a-b-c", "-", "+", 2), "a-b+c"),
        (("a-b-c", "-", "+", 3), "a-b-c"),
        (("a-b-c", "-", "+", 5), "a-b-c"),
        (("a-b-c", "-", "+", -1), "a-b-c"),
        (("a-b-c", "-", "+", 10**30), "a-b-c"),
        (("aaaa", "aa", "X", 2), "aXa"),
        (("abcdef", "b", "XYZ", 1), "aXYZcdef"),
        (("abc", "", "-"), "-a-b-c-"),
        (("abc", "", "-", 2), "a-bc"),
        (("abc", "", "-", 4), "abc-"),
        (("abc", "", "-", 5), "abc"),
        (("a-b", "-", "+", 0.0), "a+b"),
        (("a-b", "-", "+", False), "a+b"),
        (("a-b", "-", "+", True), "a+b"),
        ((None, "N", "X"), None),
        (("abc", None, "X", 1), None),
    ],
)
def test_substitute(args, expected):
    assert row("substitute", *args) == expected


def test_substitute_errors():
    with pytest.raises(TypeError, match="cannot be interpreted as an integer"):
        row("substitute", "a-b", "-", "+", 2.0)
    with pytest.raises(TypeError, match="Argument 'text'"):
        row("substitute", 5, "a", float("nan"))
    # a blank cell: a missing result
    assert row("substitute", float("nan"), "a", "b") is None
    assert row("replace", "abcdef", float("nan"), 1, "X") is None


# The formula engine's column loops of SUBSTITUTE with an instance number and
# of REPLACE with a column of new texts: the row form's value on every text,
# on objects and on each Arrow layout (chunks, offsets, ASCII-only chunks),
# missing where either text is.
ROW_TEXTS = ["aaaa", "a-b-c", "ßßaß", "😀a😀a", "", None, "abc", "Straße", "ünï", "x" * 40, "-"]


def text_kinds(values):
    half = len(values) // 2
    chunked = pa.chunked_array([pa.array(["pad"] + values[:half], pa.string()).slice(1),
                                pa.array(["ab"] * 3, pa.string()).slice(3), pa.array(values[half:], pa.string())])
    kinds = {"objects": pd.Series(values, dtype=object),
             "string[pyarrow]": pd.Series(values, dtype="string[pyarrow]"),
             "NaN for missing": pd.Series(values, dtype=nan_arrow_string()),
             "pandas' own": pd.Series(values, dtype="string[python]"),
             "chunked with offsets": pd.Series(pd.arrays.ArrowExtensionArray(chunked)),
             "ASCII only": pd.Series([v if v is None or v.isascii() else "q" for v in values],
                                     dtype="string[pyarrow]")}
    return kinds


def row_texts(series):
    return [None if is_missing(v) else v for v in series.astype(object)]


@pytest.mark.parametrize("old,new", [("aa", "X"), ("-", ""), ("", "é"), ("ß", "ss"), ("😀a", "-😀-"), ("a", "a")])
def test_substitute_column_loop_gives_the_row_values(old, new):
    loop = __import__("moravelcore.wrangle2", fromlist=["_row_columns"])._row_columns["substitute"]
    for kind, col in text_kinds(ROW_TEXTS * 500).items():
        texts = row_texts(col)
        for k in (1, 2, 3, 5, 41, -1, 10 ** 30, True):
            got = loop("PANDAS", len(col), col, old, new, k)
            want = [None if t is None else row("substitute", t, old, new, k) for t in texts]
            assert row_texts(got) == want, (kind, old, new, k)
            assert got.dtype == col.dtype, kind


@pytest.mark.parametrize("start,count", [(1, 0), (2, 2), (3, 1), (9, 1), (1, 50), (2 ** 70, 1), (2, 2 ** 70)])
def test_replace_column_loop_gives_the_row_values(start, count):
    loop = __import__("moravelcore.wrangle2", fromlist=["_row_columns"])._row_columns["replace"]
    news = ["XY", None, "😀", "", "é" * 3, "z", None, "", "ab", "-", "ß"]
    for kind, col in text_kinds(ROW_TEXTS * 500).items():
        for new_kind, neu in text_kinds(news * 500).items():
            texts, new_texts = row_texts(col), row_texts(neu)
            got = loop("PANDAS", len(col), col, start, count, neu)
            want = [None if t is None or w is None else row("replace", t, start, count, w)
                    for t, w in zip(texts, new_texts)]
            assert row_texts(got) == want, (kind, new_kind, start, count)
            assert got.dtype == col.dtype, kind


# The loops that give pandas 2's row loop its objects straight from an Arrow
# column's bytes: the row form's value for every text, None where missing, or
# None for the whole column where the host must decide. Repeated texts (the
# results shared), and more than 65,536 distinct ones, past the point where
# the loop stops remembering texts and past its first block of rows.
MANY_TEXTS = [None if i % 7 == 0 else "aß-"[i % 3] * (i % 13) + str(i) + "a" * (i % 2) for i in range(70_000)]
OBJECT_LOOPS = [
    ("right_objects", (3,), "right"),
    ("right_objects", (0,), "right"),
    ("right_objects", (50,), "right"),
    ("right_objects", (True,), "right"),
    ("substitute_objects", ("a", "X", 0), "substitute"),
    ("substitute_objects", ("aa", "😀a", 1), "substitute"),
    ("substitute_objects", ("ß", "", 1), "substitute"),
    ("substitute_objects", ("a", "-", 2), "substitute"),
    ("substitute_objects", ("", "é", 3), "substitute"),
    ("substitute_objects", ("a", "b", -1), "substitute"),
    ("substitute_objects", ("a", "b", 10 ** 30), "substitute"),
    ("substitute_objects", ("😀", "b", True), "substitute"),
    ("replace_objects", (1, 0, "XY"), "replace"),
    ("replace_objects", (2, 2, "😀"), "replace"),
    ("replace_objects", (9, 1, ""), "replace"),
    ("replace_objects", (3, 50, "é"), "replace"),
]


@pytest.mark.parametrize("values", [ROW_TEXTS * 500, MANY_TEXTS], ids=["repeated", "distinct"])
@pytest.mark.parametrize("loop,args,name", OBJECT_LOOPS)
def test_object_loops_give_the_row_values(values, loop, args, name):
    run = __import__("moravelcore.wrangle2", fromlist=["_row_columns"])._row_columns[loop]
    for kind, col in text_kinds(values).items():
        got = run(col, *args)
        if kind in ("objects", "pandas' own"):
            assert got is None, kind  # not read in place
            continue
        assert got is not None, kind
        assert got.dtype == object and len(got) == len(col), kind
        want = [None if t is None else row(name, t, *args) for t in row_texts(col)]
        assert list(got) == want, kind
        assert all(type(v) is str for v in got if v is not None), kind


@pytest.mark.parametrize("loop,args", [("substitute_objects", ("", "é", 1)), ("substitute_objects", ("", "é", 0)),
                                       ("replace_objects", (2 ** 70, 1, "x")), ("right_objects", (2.0,))])
def test_object_loops_leave_to_the_host_what_it_decides(loop, args):
    # An empty old text replaced everywhere or once, bounds past 64 bits and a
    # count that is no integer: the general path decides (and raises).
    run = __import__("moravelcore.wrangle2", fromlist=["_row_columns"])._row_columns[loop]
    col = pd.Series(ROW_TEXTS, dtype="string[pyarrow]")
    try:
        assert run(col, *args) is None
    except TypeError:
        assert loop == "right_objects"
