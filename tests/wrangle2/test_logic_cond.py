"""IF, AND, OR, XOR, NOT, TRUE and FALSE in both forms."""
import numpy as np
import pandas as pd
import pytest

from tests.wrangle2.text_logic_support import W, as_list, row, twin

NAN = float("nan")


class NoTruth:
    def __bool__(self):
        raise ValueError("no truth value")


@pytest.mark.parametrize("logic", ["", 0, 0.0, False, None])
def test_if_false(logic):
    assert row("if", logic, "yes", "no") == "no"


@pytest.mark.parametrize("logic", ["False", "0", " ", NAN, -1, [0]])
def test_if_true(logic):
    assert row("if", logic, "yes", "no") == "yes"


def test_if_returns_the_branch_object():
    marker = object()
    assert row("if", True, None, 1) is None
    assert row("if", False, 1, "2") == "2"
    assert row("if", True, marker, 1) is marker
    with pytest.raises(ValueError, match="no truth value"):
        row("if", NoTruth(), 1, 2)


def test_if_twin():
    cond = pd.Series([True, False, True], index=[5, 6, 7])
    r = twin("if", 3, cond, "big", 0)
    # Each row keeps its branch's own value, as the row-wise form does.
    assert r.tolist() == ["big", 0, "big"] and list(r.index) == [5, 6, 7]
    r = twin("if", 3, cond, pd.Series([1, 2, 3], index=[5, 6, 7]), 0)
    assert r.dtype == "int64" and r.tolist() == [1, 0, 3]
    r = twin("if", 3, pd.Series(["x", "", None], dtype=object), 1.5, 2.5)
    assert r.dtype == "float64" and r.tolist() == [1.5, 2.5, 2.5]
    assert twin("if", 1, True, "a", "b") == "a"
    arr = twin("if", 2, np.array([0, 1]), "a", "b")
    assert isinstance(arr, np.ndarray) and arr.tolist() == ["b", "a"]


DAYS = pd.Series(pd.to_datetime(["2024-01-02", "2024-03-04"]))


@pytest.mark.parametrize("yes,no,dtype", [
    (pd.Series([1.5, 2.5]), pd.Series([3.5, 4.5]), "float64"),
    (pd.Series([1, 2]), 0, "int64"),
    (pd.Series([1, 2]), 2.5, "float64"),
    (DAYS, DAYS, str(DAYS.dtype)),
    (pd.Series([1.5, 2.5]), "x", "object"),
    (pd.Series(["a", "b"], dtype="string"), pd.Series(["c", "d"], dtype="string"), "object"),
])
def test_if_twin_on_no_rows_gives_the_type_its_rows_give(yes, no, dtype):
    # A Dask frame declares what its empty partition gives.
    def rows(v, n):
        return v.iloc[:n] if isinstance(v, pd.Series) else v

    assert str(twin("if", 2, pd.Series([True, False]), yes, no).dtype) == dtype
    assert str(twin("if", 0, pd.Series([], dtype=bool), rows(yes, 0), rows(no, 0)).dtype) == dtype


@pytest.mark.parametrize(
    "name,args,expected",
    [
        ("and", (), True), ("or", (), False),
        ("and", (5,), True), ("or", ("",), False),
        ("and", (1, "x", [1]), True), ("and", (1, 0, 1), False),
        ("or", (0, "", None), False), ("or", (0, "a"), True),
        ("xor", (True, True, True), True),
        ("xor", (True, False, False), True),
        ("xor", (True, True, False), False),
        ("xor", (0, 0), False),
        ("xor", (1, "a", [1], 0), True),
        ("not", (NAN,), False), ("not", ("",), True), ("not", (None,), True), ("not", ("False",), False),
    ],
)
def test_row_logic(name, args, expected):
    r = row(name, *args)
    assert r is expected


def test_short_circuit():
    assert row("and", 0, NoTruth()) is False
    assert row("or", 1, NoTruth()) is True
    with pytest.raises(ValueError, match="no truth value"):
        row("and", 1, NoTruth())


@pytest.mark.parametrize("form", ["row", "twin"])
@pytest.mark.parametrize("args", [(), (True,)])
def test_xor_needs_two(form, args):
    with pytest.raises(NotImplementedError, match="^XOR needs at least 2 arguments$"):
        if form == "row":
            row("xor", *args)
        else:
            twin("xor", 1, *args)


def test_combination_twins_agree_with_rows():
    cols = [pd.Series(v, dtype=object, index=[3, 4, 5, 6]) for v in
            ([True, True, 0, "x"], [1, "", True, "y"], [True, 2.5, None, 0])]
    for name in ("and", "or", "xor"):
        r = twin(name, 4, *cols)
        expected = [row(name, *(c.iloc[i] for c in cols)) for i in range(4)]
        assert r.tolist() == expected and list(r.index) == [3, 4, 5, 6], name
    r = twin("not", 4, cols[1])
    assert r.tolist() == [row("not", v) for v in cols[1]]
    # One condition gives its truth values, not the values themselves.
    assert twin("and", 2, pd.Series([5, 0])).tolist() == [True, False]
    assert twin("or", 2, pd.Series(["a", ""])).tolist() == [True, False]
    assert twin("xor", 1, True, False) is True
    b = pd.Series([True, None], dtype="boolean")
    assert as_list(twin("and", 2, b, True)) == [True, None]


@pytest.mark.parametrize("name", ["and", "or", "xor"])
@pytest.mark.parametrize("literal", ["abc", "", None, 0, 2.5, NAN])
@pytest.mark.parametrize("first", [True, False])
def test_combination_twins_read_literals_by_truth_value(name, literal, first):
    # A literal condition beside a column counts by its truth value in every
    # row, as in the row-wise form, whether it comes first or later.
    col = pd.Series([True, False, True], index=[7, 8, 9])
    args = (literal, col) if first else (col, literal)
    r = twin(name, 3, *args)
    expected = [row(name, *((literal, v) if first else (v, literal))) for v in col]
    assert r.dtype == bool and r.tolist() == expected and list(r.index) == [7, 8, 9]


# pandas' NA is a missing condition in both forms: the twins' three-valued
# logic (a false settles AND, a true settles OR, else the result is missing).
NA_CASES = [
    ("and", (pd.NA, True), None), ("and", (pd.NA, False), False), ("and", (True, pd.NA), None),
    ("or", (pd.NA, True), True), ("or", (pd.NA, False), None), ("or", (False, pd.NA), None),
    ("xor", (pd.NA, True), None), ("xor", (False, pd.NA), None), ("not", (pd.NA,), None),
]


@pytest.mark.parametrize("name,args,expected", NA_CASES)
def test_missing_condition_both_forms(name, args, expected):
    assert row(name, *args) is expected
    cols = [pd.Series([v, v], dtype="boolean", index=[4, 5]) for v in args]
    r = twin(name, 2, *cols)
    assert r.dtype == "boolean" and as_list(r) == [expected, expected] and list(r.index) == [4, 5]
    # Single values beside a column, and all single values.
    assert as_list(twin(name, 2, cols[0], *args[1:])) == [expected, expected]
    assert twin(name, 1, *args) is expected


def rows_read_one_by_one(cond, yes, no):
    """What the twin gives by definition: each row's branch value, chosen as
    the row-wise form chooses it, then the type pandas infers for those
    values (NumPy types for numbers, truths and dates, else host objects)."""
    def at(v, i):
        return v.to_numpy(dtype=object)[i] if isinstance(v, pd.Series) else v

    n = len(cond) if isinstance(cond, pd.Series) else len(yes)
    values = [row("if", at(cond, i), at(yes, i), at(no, i)) for i in range(n)]
    inferred = pd.Series(values, dtype=object).infer_objects()
    return inferred if isinstance(inferred.dtype, np.dtype) else pd.Series(values, dtype=object)


TWO_TRUE = pd.Series([True, True])
MIXED = pd.Series([True, False])
TWO_FALSE = pd.Series([False, False])
SECONDS = pd.Series(pd.to_datetime(["2024-01-02", "2024-03-04"])).astype("datetime64[s]")
NO_DAYS = pd.Series(pd.to_datetime([None, None])).astype("datetime64[ns]")


# The type of the result follows the rows the condition chooses, not only the
# branches' types: NumPy's choice between the branches must give it as well.
@pytest.mark.parametrize("cond,yes,no", [
    (MIXED, pd.Series([1.5, NAN]), 0),
    (TWO_TRUE, pd.Series([1, 2]), 0.5),  # only whole numbers chosen
    (TWO_FALSE, pd.Series([1.5, 2.5]), 0),
    (MIXED, pd.Series([1, 2], dtype="int8"), 1000),
    (MIXED, pd.Series([1, 2], dtype="uint64"), 0),
    (MIXED, pd.Series([2**63, 1], dtype="uint64"), 0),
    (MIXED, pd.Series([1.5, 2.5], dtype="float32"), pd.Series([1, 2], dtype="int16")),
    (MIXED, pd.Series([True, False]), 0),  # truths beside numbers stay host objects
    (MIXED, pd.Series([True, False]), False),
    (TWO_TRUE, pd.Series([True, False]), 1),
    (MIXED, pd.Series([1, 2]), 2**70),
    (MIXED, pd.Series([1, 2]), None),
    (MIXED, DAYS, DAYS),
    (MIXED, SECONDS, SECONDS),
    (MIXED, SECONDS, DAYS),
    (TWO_TRUE, NO_DAYS, DAYS),  # rows that are all NaT
    (MIXED, DAYS, 0),
    (MIXED, DAYS.dt.tz_localize("UTC"), DAYS.dt.tz_localize("UTC")),
    (MIXED, pd.Series(["a", None], dtype=object), pd.Series([1.5, 2.5])),
    (MIXED, pd.Series(["1", "2"], dtype=object), pd.Series(["3", "4"], dtype=object)),
    (MIXED, pd.Series([1, 2], dtype=object), pd.Series([3, 4], dtype=object)),
    (MIXED, pd.Series([None, "b"], dtype="string"), "x"),
    (MIXED, pd.Series(["a", "b"], dtype="string[pyarrow]"), pd.Series([1, 2], dtype="Int64")),
    (pd.Series([True, pd.NA], dtype="boolean"), pd.Series([1, 2]), 0),
    (pd.Series([True, False], dtype="boolean"), pd.Series([1, 2]), 0),
    (pd.Series([pd.NA, pd.NA], dtype="boolean"), pd.Series(["a", "b"], dtype=object), "c"),
    (pd.Series([1.0, 0.0]), pd.Series([1, 2]), 0),
    (True, pd.Series([1, 2]), 0.5),
])
def test_if_twin_gives_the_rows_type(cond, yes, no):
    got = twin("if", 2, cond, yes, no)
    want = rows_read_one_by_one(cond, yes, no)
    assert str(got.dtype) == str(want.dtype)
    assert [type(v) for v in got.tolist()] == [type(v) for v in want.tolist()]
    assert as_list(got) == as_list(want)


def test_if_missing_condition_both_forms():
    assert row("if", pd.NA, 1, 2) is None
    assert twin("if", 1, pd.NA, 1, 2) is None
    r = twin("if", 2, pd.Series([pd.NA, True], dtype="boolean"), 1, 2)
    assert as_list(r) == [None, 1]


def test_and_or_twins_need_a_condition():
    for name in ("and", "or"):
        with pytest.raises(IndexError, match="tuple index out of range"):
            twin(name, 1)


def test_constants():
    assert row("true") is True and row("false") is False
    assert twin("true", 0) is True and twin("false", 10) is False
    with pytest.raises(TypeError, match=r"^mvl_true\(\) takes no arguments \(1 given\)$"):
        W.mvl_true(1)
    with pytest.raises(TypeError, match=r"^mvl_not\(\) takes exactly one argument \(2 given\)$"):
        W.mvl_not(1, 2)


def test_twins_over_string_columns():
    s = pd.Series(["a", "", None], dtype="string", index=[1, 2, 3])
    # Texts by their truth value (non-empty is true); a missing text stays missing.
    assert as_list(twin("and", 3, s)) == [True, False, None]
    # A true value settles OR also beside a missing text, as row-wise.
    assert as_list(twin("or", 3, s, pd.Series([False, True, True], index=[1, 2, 3]))) == [True, True, True]
    assert row("or", pd.NA, True) is True
    assert as_list(twin("or", 3, s, pd.Series([False, True, False], index=[1, 2, 3]))) == [True, True, None]
    assert as_list(twin("not", 3, s)) == [False, True, None]
    r = twin("if", 3, s, "y", "n")
    assert r.tolist()[:2] == ["y", "n"] and r.iloc[2] is None and list(r.index) == [1, 2, 3]
    s2 = pd.Series(["a", ""], dtype="string")
    assert twin("xor", 2, s2, s2).tolist() == [False, False]
