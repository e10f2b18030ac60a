"""Calls within calls of the row-only functions over whole columns: the step's
values and type against the same formula made to run row by row (each
function replaced by a plain wrapper of itself, which no column loop takes),
blanks of every kind included."""
import contextlib

import numpy as np
import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2

PANDAS3 = int(pd.__version__.split(".")[0]) >= 3

S = ["abcd", None, "Straße", "  pad  x ", "ünï", "", "a\tb\x07c", "İi", "xyz", "ab😀c", "1e5", "aaaa",
     "ΟΔΟΣ ΣΑ", "ﬁǆ Mixed"]
T = ["xy", "z", "q", None, "ab", "", "ß", "tt", "k", "😀", " ", "w", "Ab", "ǅ"]


MIXED = (None, np.nan, pd.NA)  # blanks of three kinds in one column of objects, which rows show as they are


def frame(s_type, t_type, blank, rows):
    copies = max(1, rows // len(S))
    blanks = [MIXED[c % 3] if blank is MIXED else blank for c in range(copies)]
    s = [blanks[c] if v is None else v for c in range(copies) for v in S]
    t = [blanks[(c + 1) % copies] if v is None else v for c in range(copies) for v in T]
    return pd.DataFrame({"s": pd.Series(s, dtype=s_type), "t": pd.Series(t, dtype=t_type)})


KINDS = {
    "objects, None": (object, object, None),
    "objects, NaN": (object, object, np.nan),
    "objects, NA": (object, object, pd.NA),
    "objects, blanks of every kind": (object, object, MIXED),
    "arrow": ("string[pyarrow]", "string[pyarrow]", pd.NA),
    "pandas' own texts": ("string[python]", "string[python]", pd.NA),
    "objects and arrow": (object, "string[pyarrow]", np.nan),
    **({"str": ("str", "str", np.nan),
        "str and arrow": ("str", "string[pyarrow]", np.nan)} if PANDAS3 else {}),
}

FORMULAS = [
    "LEN(RIGHT(col[s], 3))",
    'UPPER(SUBSTITUTE(col[s], "a", "b"))',
    'LOWER(SUBSTITUTE(col[s], "İ", "x"))',
    'PROPER(REPLACE(col[s], 2, 1, "é"))',
    # Case changes of Arrow texts: ASCII mapped by its bytes, every other text by the host's rules
    # (full mappings, a final sigma, a title-case first letter).
    'LOWER(SUBSTITUTE(col[s], "a", "B"))',
    "SWAPCASE(RIGHT(col[s], 5))",
    "PROPER(RIGHT(col[t], 2))",
    'RIGHT(UPPER(SUBSTITUTE(col[s], "x", "ß")), 3)',
    "T(LOWER(col[s]))",
    "SWAPCASE(PROPER(CLEAN(col[t])))",
    "CODE(RIGHT(col[s], 1))",
    "UNICODE(RIGHT(col[s], 1))",
    "RIGHT(TRIM(col[s]), 2)",
    "T(CLEAN(col[s]))",
    "T(CLEAN(col[t]))",
    "ISTEXT(RIGHT(col[s], 1))",
    "ISNONTEXT(CLEAN(col[s]))",
    "TYPE(RIGHT(col[s], 2))",
    "ISERR(RIGHT(col[s], 2))",
    "LEN(CLEAN(TRIM(col[s])))",
    'RIGHT(SUBSTITUTE(CLEAN(col[s]), "a", "oo"), 4)',
    'SUBSTITUTE(RIGHT(col[s], 3), "", "-", 2)',
    'REPLACE(RIGHT(col[s], 3), 1, 1, col[t])',
    'TEXTJOIN(",", True, RIGHT(col[s], 2), col[t])',
    'TEXTJOIN("-", True, CLEAN(col[s]), RIGHT(col[t], 1))',
    "LEFT(RIGHT(col[s], 3), 2)",
    "MID(RIGHT(col[s], 5), 2, 3)",
    'SUBSTITUTE(MID(TRIM(col[s]), 2, 3), "a", "-")',
    "RIGHT(MID(col[s], -2, 4), 1)",
    'LEN(MID(SUBSTITUTE(col[s], " ", ""), 0, 3))',
    'LTRIM(RIGHT(col[s], 6), " ab")',
    'RTRIM(SUBSTITUTE(col[s], "a", "\u2003"), " \u2003ß")',
    'LEN(LTRIM(REPLACE(col[s], 1, 0, "\u3000 "), " "))',
    "RIGHT(LEFT(col[s], 3), 5)",
    "T(RIGHT(col[t], 1))",
    'TEXTJOIN(",", True, TYPE(col[s]), RIGHT(col[s], 2))',  # a blank's own kind shows
    "LEN(SUBSTITUTE(col[s], col[t], \"x\"))",  # a column where the row form takes a text: row by row
    "RIGHT(col[s], LEN(col[t]))",
    # A count or start an inner call or operator gives, row by row: negative, zero and past the text too.
    "RIGHT(col[s], LEN(col[t]) - 1)",
    "LEFT(RIGHT(col[s], 6), LEN(col[s]) - 2)",
    "MID(CLEAN(col[s]), LEN(col[t]) - 1, 3)",
    "MID(T(col[s]), 2, LEN(col[s]) - 3)",
    "LEN(RIGHT(TRIM(col[s]), 1 - LEN(col[t])))",
    "RIGHT(col[s], LEN(CLEAN(col[t])) - LEN(TRIM(col[s])))",
    "LEFT(T(col[s]), LEN(col[t]) + 9223372036854775800)",  # a slice past 64 bits cuts as its end does
    "RIGHT(col[s], LEN(col[t]) + 0.5)",  # the row form refuses a float count: row by row
    # The unary minus and plus of a call: the host's own, over the call's whole numbers.
    "-LEN(RIGHT(col[s], 3))",
    "-LEN(RIGHT(col[s], 2)) + 1",
    "+LEN(CLEAN(col[t]))",
    "-RIGHT(col[s], 1)",  # the host refuses it: row by row
    "-(LEN(RIGHT(col[s], 9)) - 9223372036854775807 - 1)",  # past 64 bits: the host's ints grow
    # Operators between calls: the host's own, over the calls' columns.
    "LEN(RIGHT(col[s], 1)) + 1",
    "1 - LEN(RIGHT(col[s], 3))",
    "CODE(RIGHT(col[t], 1)) - LEN(TRIM(col[s]))",
    'RIGHT(col[s], 2) + "x"',
    # Texts joined around a cut, grouped either way.
    '"<" + RIGHT(col[s], 3) + ">"',
    '"é" + ("" + RIGHT(col[t], -1))',
    '"ß" + RIGHT(TRIM(col[s]), 3)',
    "RIGHT(col[s], 1) + col[t]",
    'LEN(RIGHT(col[s], 2) + "é")',
    'RIGHT(col[s], 1) == "a"',
    'RIGHT(col[s], 2) != RIGHT(col[t], 1)',
    'RIGHT(col[s], 1) < "c"',
    # Texts order by code point: past U+FFFF too, where UTF-16 units would order otherwise.
    '"\uffff" < RIGHT(col[t], 1)',
    'RIGHT(col[s], 2) >= "ß"',
    'RIGHT(col[s], 1) == ""',
    'RIGHT(col[s], 3) != "aaa"',
    'CLEAN(col[s]) >= col[t]',
    "LEN(RIGHT(col[s], 3)) <= 2",
    '"b" > RIGHT(col[s], 1) + col[t]',
    "LEN(RIGHT(col[s], 1)) + 9223372036854775807",  # past 64 bits: the host's ints grow
    "RIGHT(col[s], 1) == 1",  # a text and a number: never equal
    "LEN(col[t]) < RIGHT(col[s], 1)",  # the host refuses to order them
    "RIGHT(col[s], 1) + True",
    # CONCAT and its kin inside calls: each value's own text, a blank missing.
    'CONCAT(RIGHT(col[s], 1), "x")',
    'LEN(CONCAT(RIGHT(col[s], 2), col[t]))',
    'CONCATENATE(col[t], 1, RIGHT(col[s], 3))',
    'UPPER(TEXTCONCAT(RIGHT(col[s], 1), "ß", col[t]))',
    'RIGHT(TEXTJOIN2(col[s], col[t]), 2)',
    'CONCAT(RIGHT(col[s], 1), 2.5)',  # a float's text is the row's own: row by row
    # Signed numbers are the expression's own constants.
    "MID(RIGHT(col[s], 4), -1, 3)",
    "LEN(RIGHT(MID(col[s], -3, +5), 2)) - -1",
    "RIGHT(col[s], 1) + MID(col[t], -2.0, 1)",  # MID refuses a float start as the row form does
]


def step(formula):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula})


@contextlib.contextmanager
def row_by_row():
    """Every row form replaced where it stands by a wrapper of itself (the
    class keeps its order of methods): the same calls and values, row by
    row."""
    names = [k for k in vars(WrangleC2) if k.startswith("mvl_") and not k.endswith("_fast")]
    kept = {k: WrangleC2.__dict__[k] for k in names}
    for k in names:
        f = getattr(WrangleC2, k)
        setattr(WrangleC2, k, staticmethod(lambda *a, _f=f: _f(*a)))
    try:
        yield
    finally:
        for k in names:
            setattr(WrangleC2, k, kept[k])


def outcome(df, formula):
    try:
        return WrangleC().run_step(df.copy(), step(formula))["out"], None
    except Exception as e:  # noqa: BLE001 - compared with the other path's failure
        return None, (type(e), str(e))


def typed(values):
    return [(type(v), repr(v)) for v in values]


def assert_as_row_by_row(df, formula):
    """The step's values, type, index and failure are the forced row loop's."""
    got, got_error = outcome(df, formula)
    with row_by_row():
        expected, error = outcome(df, formula)
    assert got_error == error
    if error is None:
        assert got.dtype == expected.dtype
        assert typed(got) == typed(expected)
        assert list(got.index) == list(df.index)


@pytest.mark.parametrize("rows", [12, 1200])  # on many rows texts are built as pandas' text type
@pytest.mark.parametrize("formula", FORMULAS)
@pytest.mark.parametrize("kind", list(KINDS))
def test_nested_calls_give_what_row_by_row_gives(kind, formula, rows):
    assert_as_row_by_row(frame(*KINDS[kind], rows), formula)


# Numbers and truths beside the texts: a row holds each as the host's own int, float or bool (the
# frame's values are objects), a blank number as NaN or NA. 2^53 + 1 and 2^63 - 1 are where a float
# or a 64-bit sum would part from the host's ints. d: whole floats, as a delay read from a file.
N = [3, -2, 0, 9007199254740993, 7, 1, -5, 2, 100, 4, 9223372036854775807, 6, 1, -9007199254740993]
# f's texts part where the host writes a float's exponent (1e16, 1e-05) or its shortest digits (0.1 + 0.2).
F = [0.5, None, -0.0, 9007199254740992.0, 1e-05, np.inf, 2.5, None, -1.25, 1e16, 1e-300, 0.1 + 0.2, -np.inf, 2.0]
D = [2.0, -3.0, None, 0.0, 15.0, 1.0, None, -1.0, 4.0, 0.0, 8.0, 3.0, 1.0, 2.0]
B = [True, False, None, True, False, True, True, False, None, True, False, False, True, True]

NUMBERS = {
    "numpy numbers": ("int64", "float64", "bool"),
    "nullable numbers": ("Int64", "Float64", "boolean"),
}


def numbers_frame(kind, numbers, rows):
    df = frame(*KINDS[kind], rows)
    copies = len(df) // len(N)
    ints, floats, truths = NUMBERS[numbers]

    def turned(values):
        # Each copy turned by one place: a blank text meets every number and truth.
        return [values[(i + c) % len(values)] for c in range(copies) for i in range(len(values))]

    df["n"] = pd.Series(turned(N), dtype=ints)
    df["f"] = pd.Series([np.nan if v is None else v for v in turned(F)], dtype=floats)
    df["d"] = pd.Series([np.nan if v is None else v for v in turned(D)], dtype=floats)
    df["b"] = pd.Series([(v is not None and v) if truths == "bool" else v for v in turned(B)], dtype=truths)
    return df


NUMBER_FORMULAS = [
    # A number's or a truth's own text joined to a call's.
    'CONCAT(RIGHT(col[s], 3), "-", col[n])',
    "CONCAT(RIGHT(col[s], 2), col[f])",
    "CONCATENATE(col[b], RIGHT(col[t], 1))",
    'CONCAT(RIGHT(col[t], 1), col[b], "/", col[d], col[n])',
    "LEN(TEXTCONCAT(col[n], RIGHT(col[s], 2), col[f]))",
    "CONCAT(LEFT(col[n], 2), RIGHT(col[s], 1))",  # another call of a number: row by row
    # Operators between a call and numbers or truths: ints grow past 64 bits, an int and a float order exactly.
    "LEN(RIGHT(col[s], 1)) + col[n]",
    "col[n] - LEN(TRIM(col[t]))",
    "LEN(RIGHT(col[s], 3)) < col[n]",
    "LEN(RIGHT(col[s], 2)) == col[n]",  # a blank's None equals no number: False, whatever the number
    "LEN(RIGHT(col[s], 1)) + col[f]",
    "col[f] - CODE(RIGHT(col[t], 1))",
    "LEN(RIGHT(col[s], 2)) > col[f]",
    "col[f] < LEN(RIGHT(col[s], 3))",
    "col[n] <= col[f] + (LEN(RIGHT(col[s], 1)) - LEN(RIGHT(col[s], 1)))",
    "LEN(RIGHT(col[s], 1)) + col[d]",
    "-(col[d] - (LEN(RIGHT(col[t], 1)) - LEN(RIGHT(col[t], 1))))",
    "RIGHT(col[s], LEN(col[t]) + col[d])",  # whole floats are floats still: refused row by row
    "col[f] <= CODE(RIGHT(col[t], 1))",
    "LEN(RIGHT(col[s], 1)) + col[n] - col[f]",
    "col[n] == col[f] + LEN(CLEAN(col[s]))",
    "LEN(RIGHT(col[s], 1)) + 0.5",
    "0.25 - LEN(RIGHT(col[s], 1)) >= -1.5",
    "-(LEN(RIGHT(col[s], 1)) - col[f])",
    "-(col[n] + LEN(RIGHT(col[s], 1)))",
    "LEN(RIGHT(col[s], 1)) - col[b]",
    '(RIGHT(col[s], 1) == "a") + col[b]',
    '(RIGHT(col[s], 1) == "a") == col[b]',
    "-(LEN(RIGHT(col[t], 1)) > col[f])",
    "RIGHT(col[s], LEN(col[t]) + col[n])",
    "RIGHT(col[s], LEN(col[t]) + col[f])",  # a float count, refused row by row
    # A count read from a column: the frame's ints and truths as the row holds them, floats refused.
    "RIGHT(col[s], col[n])",
    "RIGHT(col[t], col[b])",
    "LEN(RIGHT(col[s], col[n])) - col[n]",
    "RIGHT(col[s], col[d])",
    "RIGHT(col[s], 1) + col[b]",  # the host refuses it
    "RIGHT(col[s], 1) == col[n]",  # a text and a number: never equal
    "LEN(CONCAT(col[n], col[f])) + col[n]",  # no text column read: row by row
    # A blank beside present cells: what every such row gives, or each row's own where the cells tell.
    "LEN(RIGHT(col[s], 1)) + LEN(RIGHT(col[t], 1))",
    "CONCAT(col[n], RIGHT(col[s], 1), col[b])",
    "CONCAT(ISTEXT(RIGHT(col[s], 1)), col[n])",  # no missing value reaches CONCAT: each row's own
    "RIGHT(col[s], 1) != col[t]",
    "col[t] < RIGHT(col[s], 1)",
    "LEN(RIGHT(col[s], 1)) + (col[f] - col[n])",
    "(col[f] < col[n]) + LEN(RIGHT(col[s], 1))",
    "(RIGHT(col[s], 1) == col[n]) + col[b]",
    "-col[n] + LEN(RIGHT(col[s], 1))",
    # A blank number (NaN, NA) or text beside a call of present cells: each row's outcome by the kind
    # of the call's value there (NaN's sums and false orders beside a number, refused beside a text),
    # and == and != of any blank beside such a call.
    "RIGHT(col[s], 1) + col[f]",
    "RIGHT(col[s], 2) == col[f]",
    "col[d] != LEN(RIGHT(col[t], 1))",
    "LEN(RIGHT(col[s], 1)) != col[t]",
    "LEN(RIGHT(col[s], 1)) == col[t]",
    "col[t] != LEN(LEFT(col[s], -1))",  # kinds known from the types: neither side computed
    "RIGHT(col[t], 0) == LEN(col[s])",
    "col[n] != LEFT(col[s], 2)",
    "col[b] != RIGHT(col[t], 1)",
    "(LEN(RIGHT(col[s], 1)) == col[f]) + 1",
    "col[n] + (LEN(RIGHT(col[s], 1)) + col[f])",
    "CONCAT(RIGHT(col[t], 1) != col[s], col[b])",
    "TEXTJOIN2(LEN(RIGHT(col[t], 1)) < col[f], RIGHT(col[s], 2))",
    # The call a blank number waits on computed once over every row: an operator of a call and a
    # number, an operator of a call and a blank number, and a call that refuses a text elsewhere.
    "(LEN(RIGHT(col[s], 1)) - 1) + col[f]",
    "LEN(RIGHT(col[s], 1)) + col[f] - col[d]",
    "CODE(RIGHT(col[t], 1)) >= col[d]",
]


@pytest.mark.parametrize("rows", [14, 1400])
@pytest.mark.parametrize("formula", NUMBER_FORMULAS)
@pytest.mark.parametrize("numbers", list(NUMBERS))
@pytest.mark.parametrize("kind", list(KINDS))
def test_nested_calls_reading_numbers_give_what_row_by_row_gives(kind, numbers, formula, rows):
    assert_as_row_by_row(numbers_frame(kind, numbers, rows), formula)


@pytest.mark.parametrize("n", [[1, 2, -2 ** 63, 1, 3, 0], [1, 2, -2, 1, 3, 0], [1.0, 2.0, 2.5, 1.0, 3.0, 0.5],
                               [1.0, 2.5, 2.0, 1.0, 3.0, 0.0]])
@pytest.mark.parametrize("kind", ["objects, None", "arrow", *(["str"] if PANDAS3 else [])])
def test_blank_rows_beside_a_call_of_present_cells(kind, n):
    # A blank text beside a call of present cells: missing where the call gives a number or a text,
    # also where it refuses a count (2.5) in a blank row; a present row that refuses one fails the step.
    s_type, t_type, blank = KINDS[kind]
    df = pd.DataFrame({"s": pd.Series([blank, "ab", blank, "cd", blank, blank], dtype=s_type),
                       "t": pd.Series(["xy", "z", "q", "w", "ab", "k"], dtype=t_type), "n": n})
    assert_as_row_by_row(df, "LEN(RIGHT(col[s], 1)) + LEN(RIGHT(col[t], col[n]))")
    # A blank number beside it, and == of a blank, whose outcome is no missing value.
    df["f"] = [np.nan, 1.5, np.nan, 2.0, np.nan, np.nan]
    assert_as_row_by_row(df, "col[f] + LEN(RIGHT(col[t], col[n]))")
    assert_as_row_by_row(df, "LEN(RIGHT(col[t], col[n])) == col[s]")


@pytest.mark.parametrize("formula", ["CODE(RIGHT(col[t], 1)) == col[f]", "col[f] != CODE(RIGHT(col[t], 1))",
                                     "col[f] + CODE(RIGHT(col[t], 1))"])
@pytest.mark.parametrize("kind", [object, *(["str"] if PANDAS3 else []), "string[pyarrow]"])
def test_a_call_that_fails_beside_a_blank_number(kind, formula):
    # CODE refuses an empty text, only in rows whose number is blank: those rows are missing, not the
    # False or True a blank gives beside a call that computes.
    df = pd.DataFrame({"t": pd.Series(["ab", "", "c", ""] * 3, dtype=kind), "f": [1.0, np.nan, 2.0, np.nan] * 3})
    assert_as_row_by_row(df, formula)


@pytest.mark.parametrize("formula", ["CODE(RIGHT(col[s], 0))", "RIGHT(RIGHT(col[s], 2), 2.5)",
                                     'SUBSTITUTE(RIGHT(col[s], 2), "a", "o", 2.0)'])
@pytest.mark.parametrize("kind", list(KINDS))
def test_a_row_the_row_form_refuses_fails_as_row_by_row(kind, formula):
    df = frame(*KINDS[kind], 12)
    got, got_error = outcome(df, formula)
    with row_by_row():
        expected, error = outcome(df, formula)
    assert error is not None and got_error == error


@pytest.mark.parametrize("formula", ["LEN(RIGHT(col[s], 3))", 'LOWER(SUBSTITUTE(col[s], "a", "B"))',
                                     "T(CLEAN(col[s]))", "MID(RIGHT(col[s], 5), 2, 3)"])
@pytest.mark.parametrize("kind", list(KINDS))
def test_columns_without_a_blank(kind, formula):
    # No blank row: the calls' own columns become the step's.
    df = frame(*KINDS[kind], 1200).dropna().reset_index(drop=True)
    got, got_error = outcome(df, formula)
    with row_by_row():
        expected, error = outcome(df, formula)
    assert got_error == error is None
    assert got.dtype == expected.dtype and typed(got) == typed(expected)


@pytest.mark.parametrize("blank", [None, np.nan])
def test_a_column_without_text_and_blanks_everywhere(blank):
    # No row without a blank, and a column of mixed objects: the row loop decides.
    for df in (pd.DataFrame({"s": [blank] * 4}), pd.DataFrame({"s": ["ab", 1, blank, "cd"]})):
        for formula in ("LEN(RIGHT(col[s], 1))", "ISTEXT(RIGHT(col[s], 1))"):
            got, got_error = outcome(df, formula)
            with row_by_row():
                expected, error = outcome(df, formula)
            assert got_error == error
            if error is None:
                assert got.dtype == expected.dtype and typed(got) == typed(expected)


def test_a_frame_with_an_index_of_its_own():
    df = frame(object, "string[pyarrow]", None, 1200)
    df.index = pd.Index(np.arange(len(df))[::-1] * 3)
    out = WrangleC().run_step(df.copy(), step("LEN(RIGHT(col[s], 3))"))["out"]
    with row_by_row():
        expected = WrangleC().run_step(df.copy(), step("LEN(RIGHT(col[s], 3))"))["out"]
    assert list(out.index) == list(df.index) and typed(out) == typed(expected)


@pytest.mark.parametrize("kind", ["objects, None", "arrow"])
def test_a_sign_and_a_count_of_a_call_are_the_expressions_own(kind):
    # Row by row the plan calls the host's negation and the row forms too: the host on the row values tells.
    df = frame(*KINDS[kind], 1200).dropna().reset_index(drop=True)
    pairs = list(zip(df["s"], df["t"]))
    cases = {
        "-LEN(RIGHT(col[s], 99))": [-len(s) for s, _ in pairs],
        "+LEN(RIGHT(col[t], 99))": [len(t) for _, t in pairs],
        "RIGHT(col[s], LEN(col[t]) - 1)": [s[-(len(t) - 1):] for s, t in pairs],
        "LEFT(RIGHT(col[s], 99), 1 - LEN(col[t]))": [s[:1 - len(t)] for s, t in pairs],
        "MID(RIGHT(col[s], 99), LEN(col[t]) - 1, LEN(col[t]))": [s[len(t) - 2:2 * len(t) - 2] for s, t in pairs],
    }
    for formula, expected in cases.items():
        assert WrangleC().run_step(df.copy(), step(formula))["out"].tolist() == expected, formula


@pytest.mark.parametrize("op", ["+", "-", "==", "!=", "<", "<=", ">", ">="])
@pytest.mark.parametrize("kind", ["objects, None", "arrow", *(["str"] if PANDAS3 else [])])
def test_operators_are_the_hosts_own(kind, op):
    # Row by row, the plan calls the operator too: the host's operator on the row values tells.
    df = frame(*KINDS[kind], 1200).dropna().reset_index(drop=True)
    texts = [v[-1:] for v in df["s"]]
    sides = [("LEN(RIGHT(col[s], 3))", [len(v[-3:]) for v in df["s"]], "2", 2)]
    if op != "-":
        sides.append(("RIGHT(col[s], 1)", texts, '"c"', "c"))
    for call, values, literal, constant in sides:
        for formula, expected in ((f"{call} {op} {literal}", [eval(f"a {op} b", {"a": v, "b": constant}) for v in values]),
                                  (f"{literal} {op} {call}", [eval(f"b {op} a", {"a": v, "b": constant}) for v in values])):
            got = WrangleC().run_step(df.copy(), step(formula))["out"]
            assert got.tolist() == expected, formula


@pytest.mark.parametrize("kind", ["objects, None", "arrow"])
def test_a_signed_number_is_the_expressions_own(kind):
    # Row by row the plan reads the same constants: the row forms on the literal values tell.
    df = frame(*KINDS[kind], 1200).dropna().reset_index(drop=True)
    got = WrangleC().run_step(df.copy(), step("MID(RIGHT(col[s], 4), -1, +3)"))["out"]
    assert got.tolist() == [WrangleC2.mvl_mid(WrangleC2.mvl_right(v, 4), -1, 3) for v in df["s"]]


@contextlib.contextmanager
def without_twins():
    """The catalogue's column forms hidden: every formula runs row by row.
    Then each method goes back where it stood: the class keeps the
    catalogue's order, which other tests read."""
    members = [k for k in vars(WrangleC2) if k.startswith("mvl_")]
    kept = {k: WrangleC2.__dict__[k] for k in members}
    twins = [k for k in members if k.endswith("_fast")]
    for k in twins:
        delattr(WrangleC2, k)
    try:
        yield
    finally:
        after = members[members.index(twins[0]):]
        for k in after:
            if k in vars(WrangleC2):
                delattr(WrangleC2, k)
        for k in after:
            setattr(WrangleC2, k, kept[k])


# Counts and starts read from a column, each kind with a blank where it can hold one.
COUNTS = {
    "int64": [2, -1, 0, 5, 1, 3, 9223372036854775807, -9223372036854775807, 1, 2, 4, 0, 3, 1],
    "Int64": pd.array([2, None, 0, 5, 1, -3, 2, None, 1, 2, 4, 0, 3, 1], dtype="Int64"),
    "bool": [True, False, True, True, False, True, True, False, True, True, False, True, True, False],
    "objects": [2, None, 0, True, 1, np.nan, -2, 4, 1, pd.NA, 4, 0, 3, 1],
    # Whole floats, as an integer column with a blank is read: the numbers they hold (the row form
    # refuses a float; a twin's whole numbers beside a missing one are floats too).
    "float64": [2.0, np.nan, 0.0, 5.0, 1.0, -3.0, 2.0, np.nan, 1.0, 2.0, 4.0, 0.0, 3.0, 1.0],
}

CUTS = ["LEFT(col[s], col[n])", "MID(col[s], col[n], 2)", "MID(col[s], 2, col[n])", "MID(col[s], col[n], col[n])",
        "RIGHT(col[s], col[n])", "LEFT(col[s], LEN(col[t]))", "MID(col[s], LEN(col[t]), LEN(col[s]) )",
        "LEFT(MID(col[s], 2, 9), LEN(col[t]))", "LEN(LEFT(col[s], col[n]))", "RIGHT(TRIM(col[s]), col[n])",
        "MID(CLEAN(col[s]), col[n], 2)", "LEN(RIGHT(col[s], col[n])) + col[n]"]


@pytest.mark.parametrize("formula", CUTS)
@pytest.mark.parametrize("count", list(COUNTS))
@pytest.mark.parametrize("kind", list(KINDS))
def test_a_count_from_a_column_cuts_each_row_as_its_row_form(kind, count, formula):
    # The row loop is the reference, but a missing count or start gives a missing result (the row
    # form reads None as no count); the type is the one a constant count gives the same column.
    df = frame(*KINDS[kind], 14)
    df["n"] = pd.Series(COUNTS[count], dtype=None if count != "objects" else object)
    row_only = "RIGHT" in formula or "CLEAN" in formula  # functions without a column form
    got, got_error = outcome(df, formula)
    with without_twins(), row_by_row():
        # Row by row only, a float count is refused as its row form refuses it.
        whole = count == "float64" and not row_only
        expected, error = outcome(df.astype({"n": "Int64"}) if whole else df, formula)
    assert got_error == error
    if error is not None:
        assert count == "float64" and row_only
        return
    if row_only:
        # Row-only functions: the row loop's own values and type, blank rows included.
        assert got.dtype == expected.dtype and typed(got) == typed(expected)
        return
    n_missing = np.zeros(len(df), bool)
    for column in ("n", "t"):
        if f"col[{column}]" in formula:
            n_missing |= df[column].isna().to_numpy()
    like, _ = outcome(df.assign(n=1), formula.replace("col[n]", "1").replace("LEN(col[t])", "1"))
    assert got.dtype == like.dtype
    for v, e, blank in zip(got, expected, n_missing):
        if blank or pd.isna(e):
            assert pd.isna(v)
        else:
            assert isinstance(v, str) == isinstance(e, str) and v == e  # an outer LEN's numbers are its own type


@pytest.mark.parametrize("formula", ["LEFT(col[s], col[n])", "MID(col[s], 1, col[n])", "RIGHT(col[s], col[n])"])
@pytest.mark.parametrize("n", [[1, 2.5] * 7, [1, "2"] * 7, [1, float("inf")] * 7])
@pytest.mark.parametrize("kind", ["objects, None", "arrow", *(["str"] if PANDAS3 else [])])
def test_a_count_the_row_form_refuses_fails_as_row_by_row(kind, n, formula):
    df = frame(*KINDS[kind], 14)
    df["n"] = n
    got, got_error = outcome(df, formula)
    with without_twins():
        expected, error = outcome(df, formula)
    assert error is not None and got_error[0] == error[0] and got_error[1].split("\n")[0] == error[1].split("\n")[0]


@pytest.mark.parametrize("formula", ["LEFT(col[s], LEN(col[t]))", "MID(col[s], col[n], LEN(col[t]))"])
@pytest.mark.parametrize("kind", ["objects, NaN", "arrow"])
def test_a_count_from_a_column_on_dask(kind, formula):
    # Partition by partition, a twin's counts read as one type for the whole column (floats
    # where one partition holds a blank): the values pandas gives.
    dd = pytest.importorskip("dask.dataframe")
    df = frame(*KINDS[kind], 14)
    df["n"] = COUNTS["Int64"]
    expected = WrangleC().run_step(df.copy(), step(formula))["out"]
    got = WrangleC().run_step(dd.from_pandas(df, npartitions=3), step(formula)).compute()["out"]
    assert [None if pd.isna(v) else v for v in got] == [None if pd.isna(v) else v for v in expected]


@pytest.mark.parametrize("formula", ["RIGHT(col[s], LEN(col[s]) - 2)", "LEFT(RIGHT(col[t], 6), LEN(col[s]) - 1)",
                                     "MID(T(col[s]), LEN(col[t]) - 1, LEN(col[s]) - 3)",
                                     "LEN(RIGHT(col[t], 1 - LEN(col[s])))", 'RIGHT(col[t], 2) + "x"',
                                     "T(CLEAN(col[s]))"])
@pytest.mark.parametrize("kind", ["arrow", "objects and arrow", *(["str"] if PANDAS3 else [])])
def test_cuts_of_arrow_texts_over_chunks_and_from_inside_one(kind, formula):
    # Arrow texts are cut in their bytes: a frame's rows cut from a start begin inside the array, and
    # frames joined hold several chunks, an empty one among them.
    df = frame(*KINDS[kind], 140)
    joined = pd.concat([df.iloc[3:], df.iloc[:0], df.iloc[7:60]], ignore_index=True)
    assert joined["t"].array.__arrow_array__().num_chunks > 1
    for part in (df.iloc[5:], joined):
        got, got_error = outcome(part, formula)
        with row_by_row():
            expected, error = outcome(part, formula)
        assert got_error == error is None
        assert got.dtype == expected.dtype and typed(got) == typed(expected)
        assert list(got.index) == list(part.index)


@pytest.mark.parametrize("formula", ["RIGHT(col[s], LEN(col[s]) - 2)", "LEFT(T(col[s]), LEN(col[t]))",
                                     "MID(T(col[s]), LEN(col[t]) + 1, 2)"])
@pytest.mark.parametrize("s", [["ab\\ud800cd", "xyz", None, "q\\udfffr"], ["abc\\ud800", "xyz", "ok", "\\udfff"]])
def test_cuts_of_a_lone_surrogate(s, formula):
    # A text no Arrow type holds: the cut is the host's own, and pandas 3's texts refuse it as the row
    # loop's column refuses it. Compared as ascii(): a report holding a lone surrogate cannot be sent
    # between test workers.
    texts = [None if v is None else v.encode("ascii").decode("unicode_escape") for v in s] * 3
    df = pd.DataFrame({"s": pd.Series(texts, dtype=object), "t": ["a", "bb", "ccc", "dddd"] * 3})
    got, got_error = outcome(df, formula)
    with row_by_row():
        expected, error = outcome(df, formula)
    assert ascii(got_error) == ascii(error)
    if error is None:
        assert got.dtype == expected.dtype and ascii(typed(got)) == ascii(typed(expected))


# Letters alone that the host's float() reads as a number (inf, infinity, nan in any case) and others
# it does not (letters beyond ASCII, a word cut short), blanks among them.
NUMBER_WORDS = ["nan", "N-a-N", "in.f1", "INFINITY", "iNfInItY!", "infinit", "\u0131nf", "n\u00e4n", "e", "1e5",
                "\uff29\uff2e\uff26", " inF ", None, "Nan7", "x"]


@pytest.mark.parametrize("kind", list(KINDS))
def test_t_of_texts_cleaned_to_a_number(kind):
    s_type, t_type, blank = KINDS[kind]
    blank = np.nan if blank is MIXED else blank
    words = [blank if v is None else v for v in NUMBER_WORDS] * 100
    df = pd.DataFrame({"s": pd.Series(words, dtype=s_type), "t": pd.Series(words[::-1], dtype=t_type)})
    for formula in ("T(CLEAN(col[s]))", "T(CLEAN(col[t]))"):
        assert_as_row_by_row(df, formula)


@pytest.mark.parametrize("formula", ['RIGHT(col[s], 2) + "x"', '"é" + RIGHT(col[s], 4) + "yz"', "T(CLEAN(col[s]))"])
@pytest.mark.parametrize("kind", ["objects, None", "arrow", *(["str"] if PANDAS3 else [])])
def test_joined_cuts_of_distinct_texts(kind, formula):
    # Every text new, their cuts met again (at most 8 bytes, or more with "é" and "yz").
    s_type, t_type, blank = KINDS[kind]
    texts = [blank if i % 7 == 3 else "%d%s" % (i, S[i % len(S)] or "ü") for i in range(2000)]
    df = pd.DataFrame({"s": pd.Series(texts, dtype=s_type), "t": pd.Series(texts[::-1], dtype=t_type)})
    assert_as_row_by_row(df, formula)
