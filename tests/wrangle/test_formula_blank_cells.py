"""A blank cell given to a formula function: a missing result for its row, on
both paths and every engine, and every other row as without the blank.

The table is the catalogue itself: every function, a blank in each argument
in turn, the other arguments columns or literals. A case whose formula fails
on the same frame without the blank is about something else (a twin that
takes a single value there, a value the function refuses) and is left out."""
import math
import re

import numpy as np
import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2

PANDAS3 = int(pd.__version__.split(".")[0]) >= 3
UDF = "def udf_same(x):\n    return x\n"  # a step with a UDF takes the row-by-row path

# Three rows of each parameter type; row 1 is the one made blank.
SAMPLES = {
    "Integer, Decimal": [2, 3, 4],
    "Integer": [2, 3, 4],
    "Decimal": [0.5, 1.5, 2.5],
    "Integer, Decimal, Boolean": [2, 3, 4],
    "Integer, Decimal, Text": [2, 3, 4],
    "Text": ["ab", "çdé", "fg"],
    "Any": ["ab", "çdé", "fg"],
    "Boolean": [True, False, True],
    "DateTime": list(pd.to_datetime(["2020-01-02 03:04:05", "2021-03-04 05:06:07", "2022-05-06 07:08:09"])),
}
# Values a function needs to have a result at all.
SPECIAL = {
    ("BASE", 1): [2, 16, 2], ("DECIMAL", 0): ["101", "11", "1"], ("DECIMAL", 1): [2, 2, 2],
    ("VALUE", 0): ["1.5", "2", "3"], ("FLOAT", 0): ["1.5", "2", "3"], ("PAD", 2): ["left", "right", "both"],
    ("LJUST", 2): ["*"] * 3, ("RJUST", 2): ["*"] * 3, ("PAD", 3): ["*"] * 3, ("IS_NTH_ELEMENT", 1): [1, 2, 1],
    ("ACOS", 0): [0.5, 0.25, 0.1], ("ASIN", 0): [0.5, 0.25, 0.1], ("ARCTANH", 0): [0.5, 0.25, 0.1],
    ("CEILING", 1): [0.5, 0.25, 1.0], ("FLOOR", 1): [0.5, 0.25, 1.0],
    ("PERMUT", 1): [1, 2, 2], ("PERMUTATIONA", 1): [1, 2, 2], ("LTRIM", 1): ["a"] * 3, ("RTRIM", 1): ["a"] * 3,
    ("SUBSTITUTE", 3): [0, 1, 1], ("SLICE", 3): [1, 1, 2], ("ROUND", 1): [1, 0, 2], ("TRUNC", 1): [1, 0, 2],
    ("DATE", 0): [2020, 2021, 2022], ("DATE", 1): [1, 2, 3], ("DATE", 2): [1, 2, 3],
    ("TIME", 0): [1, 2, 3], ("TIME", 1): [1, 2, 3], ("TIME", 2): [1, 2, 3],
    ("DATEVALUE", 0): ["2020-01-02 03:04:05", "2021-03-04 05:06:07", "2022-05-06 07:08:09"],
    ("DATEVALUE", 1): ["%Y-%m-%d %H:%M:%S"] * 3, ("TIMEVALUE", 0): ["10:00:00", "11:30:00", "12:00:01"],
    ("TEXTJOIN", 0): [",", ";", "-"],
}
# Functions whose own rules give a missing value its meaning: tests of the
# value, fills, text forms of any value, joins that write it, logic and the
# aggregates. Their blank rows keep what those rules give.
KEEPS = {
    "ISNUMBER", "N", "REPLACE_EMPTY_NUM", "ISEVEN", "ISODD", "IS_LEAP_YEAR", "TEXT", "STR", "ISTEXT", "ISNONTEXT",
    "ISBLANK", "TYPE", "TEXTJOIN2", "TEXTCONCAT", "CONCAT", "CONCATENATE", "SUM", "SUMSQ", "PRODUCT",
    "NANSUM", "NANPROD", "HEAVISIDE",
}
# TEXTJOIN leaves a missing text out of the join, and reads a blank ignore_empty by its truth.
KEEPS_ARG = {("TEXTJOIN", 1), ("TEXTJOIN", 2)}
# Parameters where None is a value of its own (an open bound, the default of
# an optional argument, white space to strip): only NaN is a blank there.
NONE_IS_A_VALUE = {("LEFT", 1), ("SLICE", 1), ("SLICE", 2), ("SLICE", 3), ("SLICE_REPL", 1), ("SLICE_REPL", 2),
                   ("SLICE_REPL", 3), ("FIND2", 3), ("SEARCH2", 3), ("LTRIM", 1), ("RTRIM", 1)}
# Values that are never a column's: no case of their own.
LEFT_OUT = {"RAND", "RANDBETWEEN", "NOW", "TODAY", "CREATE_INDICES"}


def keeps(category, name, blank):
    counted = ("PERMUT", "PERMUTATIONA", "QUARTILE", "QUARTILE_INC", "QUARTILE_EXC", "RANK", "RANK_EQ")
    return category == "LOGIC" or (category == "STATISTICS" and name not in counted) or name in KEEPS or (
        (name, blank) in KEEPS_ARG)


def literal(v):
    if isinstance(v, str):
        return '"%s"' % v
    return repr(v)


def cases():
    out = []
    for entry in WrangleC2.arr_fn:
        category, name, params = entry[0], entry[1], entry[6]
        if name in LEFT_OUT or not params:
            continue
        values = [SPECIAL.get((name, i), SAMPLES[p[1]]) for i, p in enumerate(params)]
        for i in range(len(params)):
            for others in ("columns", "literals"):
                out.append(pytest.param(category, name, values, i, others, id=f"{name}-{i}-{others}"))
    return out


def formula_of(name, values, blank, others):
    args = []
    for j, v in enumerate(values):
        if j == blank or others == "columns" or isinstance(v[0], pd.Timestamp):
            args.append(f"col[p{j}]")
        else:
            args.append(literal(v[1]))
    return f"{name}({', '.join(args)})"


def step(formula, rows):
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula}
    if rows:
        params[StepParam.UDF_DEF_CODE_LIST] = [UDF]
    return Step(StepType.RUN_FORMULA, params)


def frame(values, blank=None, marker=None, text_type=None):
    cols = {}
    for j, v in enumerate(values):
        v = list(v)
        if j == blank:
            v[1] = marker
        s = pd.Series(v, dtype=text_type if text_type and isinstance(v[0], str) else None)
        cols[f"p{j}"] = s
    return pd.DataFrame(cols)


# A blank cell as each kind of column shows it: read_csv's NaN, None in
# objects, NaT among dates, pandas' NA in Arrow texts, pandas 3's own text.
MARKERS = [("NaN", np.nan, None), ("None", None, None), ("NA in Arrow texts", pd.NA, "string[pyarrow]")]
if PANDAS3:
    MARKERS.append(("str", np.nan, "str"))


def same(a, b):
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b):
        return True
    try:
        return bool(a == b) or (isinstance(a, float) and isinstance(b, float) and math.isclose(a, b))
    except (TypeError, ValueError):
        return repr(a) == repr(b)


def run(df, formula, rows):
    return WrangleC().run_step(df.copy(), step(formula, rows))["out"]


def blank_frames(name, values, blank, formula, rows, markers):
    """For each marker that fits the blank argument: its label and text type,
    the frame with the blank, and pandas' results for the frame without it.
    A formula that fails without the blank is not the table's case."""
    for label, marker, text_type in markers:
        if text_type and not isinstance(values[blank][0], str):
            continue  # text types hold texts only
        if marker is None and (name, blank) in NONE_IS_A_VALUE:
            continue
        df = frame(values, blank, marker, text_type)
        # The same columns, types included (a blank makes integers floats),
        # with the blank row holding the first row's value.
        whole = df.copy()
        whole.iloc[1, blank] = whole.iloc[0, blank]
        try:
            whole = run(whole, formula, rows)
        except Exception:  # noqa: BLE001 - fails without a blank: not this case
            continue
        yield label, text_type, df, whole


@pytest.mark.parametrize("rows", [False, True], ids=["as chosen", "row by row"])
@pytest.mark.parametrize("category, name, values, blank, others", cases())
def test_a_blank_cell_gives_a_missing_result_for_its_row(category, name, values, blank, others, rows):
    formula = formula_of(name, values, blank, others)
    for label, text_type, df, whole in blank_frames(name, values, blank, formula, rows, MARKERS):
        out = run(df, formula, rows)
        assert len(out) == 3 and list(out.index) == list(df.index), (label, formula)
        for i in (0, 2):
            assert same(out.iloc[i], whole.iloc[i]), (label, formula, i, out.iloc[i], whole.iloc[i])
        if not keeps(category, name, blank):
            assert pd.isna(out.iloc[1]), (label, formula, out.iloc[1])
            if not rows and text_type == "str" and isinstance(whole.iloc[0], (bool, np.bool_)):
                # truths beside a missing one: objects, as of texts read from a file
                assert out.dtype == object and isinstance(out.iloc[1], float), (label, formula, out.dtype)
            if rows and not text_type:
                # the type pandas gives the row results, the missing one included
                assert out.dtype == pd.Series(list(out)).dtype, (label, formula)


# Numbers held as objects (a column mixing ints and floats, an Excel or JSON
# import, a column whose texts were replaced by numbers), with and without a
# None: the column form gives the row form's values. Cases whose column form
# fails on the same numbers in a numeric column are about something else.
NUMBER_TYPES = {"Integer, Decimal", "Integer", "Decimal", "Integer, Decimal, Boolean"}


def object_number_cases():
    out = []
    for p in cases():
        category, name, values, blank, others = p.values
        params = next(e[6] for e in WrangleC2.arr_fn if e[1] == name)
        if others == "columns" and params[blank][1] in NUMBER_TYPES and not keeps(category, name, blank) and (
                (name, blank) not in NONE_IS_A_VALUE):
            out.append(pytest.param(name, values, blank, id=f"{name}-{blank}"))
    return out


@pytest.mark.parametrize("name, values, blank", object_number_cases())
def test_numbers_held_as_objects_compute_as_their_rows(name, values, blank):
    formula = formula_of(name, values, blank, "columns")
    for cells in (list(values[blank]), [values[blank][0], None, values[blank][2]]):
        df = frame(values)
        df[f"p{blank}"] = pd.Series(cells)
        try:
            run(df, formula, False)
        except Exception:  # noqa: BLE001 - refused in a numeric column too (no column there, decimals)
            continue
        df[f"p{blank}"] = pd.Series(cells, dtype=object)
        try:
            rows = run(df, formula, True)
        except Exception:  # noqa: BLE001 - the rows themselves refuse these values
            continue
        got = run(df, formula, False)
        assert all(same(a, b) or (pd.isna(a) and pd.isna(b)) for a, b in zip(got, rows)), (
            cells, list(got), list(rows))


@pytest.mark.parametrize("cells, expected", [
    (["ab", None, "c"], TypeError("type str doesn't define __round__ method")),
    ([1.234, None, 2], [1.2, None, 2.0]),
    ([1.25, "ab"], TypeError("type str doesn't define __round__ method")),
])
@pytest.mark.parametrize("text_type", [object, "string[pyarrow]"])
def test_round_of_objects_or_texts_rounds_each_cell_or_refuses(cells, expected, text_type):
    # numpy's and pandas' rounding hand such a column back unrounded
    if text_type != object and not all(isinstance(c, str) or c is None for c in cells):
        return
    df = pd.DataFrame({"o": pd.Series(cells, dtype=text_type)})
    if isinstance(expected, Exception):
        with pytest.raises(TypeError, match=re.escape(str(expected))) as e:
            run(df, "ROUND(col[o], 1)", False)
        if 1.25 not in cells:
            assert "ROUND takes a number for Number, and col[o] holds texts such as 'ab'" in str(e.value)
    else:
        got = run(df, "ROUND(col[o], 1)", False)
        assert [None if pd.isna(v) else v for v in got] == expected


def test_round_of_decimal_objects_rounds_them_as_a_row_does():
    from decimal import Decimal
    df = pd.DataFrame({"o": pd.Series([Decimal("1.25"), None, Decimal("2.349")], dtype=object)})
    assert list(run(df, "ROUND(col[o], 1)", False))[::2] == list(run(df, "ROUND(col[o], 1)", True))[::2] == [
        Decimal("1.2"), Decimal("2.3")]


# The eight that failed their whole step on one blank cell, on a frame as
# read_csv gives it, and a blank in each of their arguments.
ENGINE_CASES = [
    ("RIGHT(col[s], 2)", ["cd", None, "nï"]),
    ("CLEAN(col[s])", ["abcd", None, "ünï"]),
    ('SUBSTITUTE(col[s], "b", "X")', ["aXcd", None, "ünï"]),
    ('REPLACE(col[s], 2, 1, "X")', ["aXcd", None, "üXï"]),
    ("UNICODE(col[s])", [97, None, 252]),
    ('TEXTJOIN(col[s], False, "a", "b")', ["aabcdb", None, "aünïb"]),
    ("FACT(col[n])", [1.0, None, 6.0]),
    ("BASE(col[n], 2)", ["1", None, "11"]),
]


def engine_frame():
    return pd.DataFrame({"s": ["abcd", np.nan, "ünï"], "n": [1, np.nan, 3]})


def equal_rows(got, expected):
    assert len(got) == len(expected)
    for g, e in zip(got, expected):
        if e is None:
            assert pd.isna(g)
        else:
            assert same(g, e), (got, expected)


@pytest.mark.parametrize("formula, expected", ENGINE_CASES)
def test_the_eight_on_pandas(formula, expected):
    equal_rows(list(run(engine_frame(), formula, False)), expected)


@pytest.mark.parametrize("formula, expected", ENGINE_CASES)
def test_the_eight_on_dask(formula, expected):
    dd = pytest.importorskip("dask.dataframe")
    ddf = dd.from_pandas(engine_frame(), npartitions=2)
    out = WrangleC().run_step(ddf, step(formula, False)).compute()
    equal_rows(list(out.sort_index()["out"]), expected)


def test_a_dask_udf_row_by_row_reads_a_missing_text_as_pandas_shows_it():
    # Dask holds texts as Arrow's, whose missing cell is pandas' NA; a UDF's
    # own rules may tell NaN from NA, so it reads the missing text as the
    # pandas engine shows it, NaN (the text functions read Arrow's as is).
    dd = pytest.importorskip("dask.dataframe")
    udf = "def udf_mark(x):\n    return 'blank' if x != x else x\n"
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: "UDF_MARK(col[s])",
              StepParam.UDF_DEF_CODE_LIST: [udf]}
    want = WrangleC().run_step(engine_frame(), Step(StepType.RUN_FORMULA, params))["out"]
    ddf = dd.from_pandas(engine_frame(), npartitions=2)
    got = WrangleC().run_step(ddf, Step(StepType.RUN_FORMULA, params)).compute()["out"]
    assert list(got.sort_index()) == list(want) == ["abcd", "blank", "ünï"]


@pytest.mark.slow
def test_the_eight_on_spark(ps):
    for formula, expected in ENGINE_CASES:
        out = WrangleC().run_step(ps.from_pandas(engine_frame()), step(formula, False)).to_pandas()
        equal_rows(list(out.sort_index()["out"]), expected)


# An operator given a blank cell or a function's missing result gives the row a missing result, as the
# functions do (None + 1 failed the step row by row); rows without a blank keep their values and errors.
NESTED_CASES = [
    ("LEN(RIGHT(col[s], 1)) + 1", [2.0, None, 2.0]),
    ("col[n] + LEN(RIGHT(col[s], 2))", [3.0, None, 5.0]),
    ('RIGHT(col[s], 1) + "x"', ["dx", None, "ïx"]),
    ("IF(LEN(RIGHT(col[s], 1)) > 0, 1, 0)", [1.0, None, 1.0]),
]


@pytest.mark.parametrize("formula, expected", NESTED_CASES)
def test_operators_on_a_blank_row_by_row(formula, expected):
    equal_rows(list(run(engine_frame(), formula, False)), expected)
    dd = pytest.importorskip("dask.dataframe")
    out = WrangleC().run_step(dd.from_pandas(engine_frame(), npartitions=2), step(formula, False)).compute()
    equal_rows(list(out.sort_index()["out"]), expected)


def test_a_row_without_a_blank_still_fails():
    with pytest.raises(TypeError, match="can only concatenate str"):
        run(engine_frame(), "RIGHT(col[s], 1) + 1", False)


def test_a_formula_with_a_udf_keeps_its_failure_on_a_blank():
    # The UDF's own rules say what a blank gives: its failure stays the step's.
    udf = "def udf_tail(x):\n    return x[-1:]\n"
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: "UDF_TAIL(col[s]) + 'x'",
              StepParam.UDF_DEF_CODE_LIST: [udf]}
    with pytest.raises(TypeError):
        WrangleC().run_step(engine_frame(), Step(StepType.RUN_FORMULA, params))


# The catalogue-wide table on Dask and Spark. Each case is checked against
# the pandas table's own expectation: the rows without a blank give what
# pandas gives for the frame without it, the blank row a missing result.
# Cases are batched: many cases' columns side by side in one frame, one
# step each, one compute; a batch that fails is halved until the failing
# cases stand alone, so a fault is still told case by case.
class Case:
    def __init__(self, ident, category, name, blank, others, formula, df, whole, label, text_type):
        self.ident, self.category, self.name, self.blank, self.others = ident, category, name, blank, others
        self.formula, self.df, self.whole, self.label, self.text_type = formula, df, whole, label, text_type


def expected_cases(rows, markers):
    out = []
    for param in cases():
        category, name, values, blank, others = param.values
        formula = formula_of(name, values, blank, others)
        for label, text_type, df, whole in blank_frames(name, values, blank, formula, rows, markers):
            out.append(Case(f"{param.id} {label}", category, name, blank, others, formula, df, list(whole), label,
                            text_type))
    return out


def batch_frame(batch):
    return pd.DataFrame({f"c{k}_{col}": case.df[col] for k, case in batch for col in case.df.columns})


def batch_formula(k, case):
    return re.sub(r"col\[(p\d+)\]", lambda m: f"col[c{k}_{m.group(1)}]", case.formula)


def check_case(case, got, dtype, rows, engine):
    """What is wrong with the case's results (their values and the column's type), or None."""
    own_type = engine.own_type
    if len(got) != 3:
        return f"{len(got)} rows"
    for i in (0, 2):
        if not same(got[i], case.whole[i]):
            return f"row {i} gives {got[i]!r}, without the blank {case.whole[i]!r}"
    if keeps(case.category, case.name, case.blank):
        return None
    # Dask holds pandas 3's `str` texts as its NA-missing ones: their tests
    # give a missing result for a missing text, as Dask's own methods do.
    if not pd.isna(got[1]):
        return f"the blank row gives {got[1]!r}"
    if rows and not case.text_type and dtype != own_type(got):
        return f"the results are {dtype}, the engine's own frame of them {own_type(got)}"
    return None


def truths_type(values):
    """Dask and Spark give truths beside a missing one as nullable truths
    (where pandas has objects; Dask's own conversion would make texts of them)."""
    if any(pd.isna(v) for v in values) and all(isinstance(v, (bool, np.bool_)) or pd.isna(v) for v in values):
        return pd.BooleanDtype()
    return None


class Engine:
    """How the table meets an engine: its frame of a pandas one, and the
    results (values and type) of the steps made on it, in one compute."""

    def __init__(self, frame_of, results, own_type, narrow):
        self.frame_of, self.results, self.own_type, self.narrow = frame_of, results, own_type, narrow


def run_batch(batch, engine, rows, problems):
    """The batch's steps and one compute of their results; halved on a failure."""
    engine_df = engine.frame_of(batch_frame(batch))
    kept = []
    for k, case in batch:
        params = {StepParam.NEW_COLUMN_NAME: f"out{k}", StepParam.FORMULA_EXPRESSION: batch_formula(k, case)}
        if rows:
            params[StepParam.UDF_DEF_CODE_LIST] = [UDF]
        # A narrow engine's cost per step grows with the frame's width: each
        # step reads only its own case's columns.
        read = engine_df[[f"c{k}_{col}" for col in case.df.columns]] if engine.narrow else engine_df
        try:
            made = WrangleC().run_step(read, Step(StepType.RUN_FORMULA, params))
        except Exception as e:  # noqa: BLE001 - each failure is the table's finding
            problems.append(f"{case.ident} {case.formula}: the step failed: {e!r}")
            continue
        kept.append((k, case, made))
    if not kept:
        return
    try:
        got = engine.results([(made, f"out{k}") for k, _, made in kept])
    except Exception as e:  # noqa: BLE001 - halved until the failing case stands alone
        if len(kept) == 1:
            problems.append(f"{kept[0][1].ident} {kept[0][1].formula}: the compute failed: {e!r}")
            return
        half = len(kept) // 2
        run_batch([(k, c) for k, c, _ in kept[:half]], engine, rows, problems)
        run_batch([(k, c) for k, c, _ in kept[half:]], engine, rows, problems)
        return
    for (k, case, _), (values, dtype) in zip(kept, got):
        wrong = check_case(case, values, dtype, rows, engine)
        if wrong:
            problems.append(f"{case.ident} {case.formula}: {wrong}")


def run_table(engine, rows, markers, size, part, others=("columns", "literals"), left_out=()):
    """The table's share `part` of 4 (so that the shares run side by side)."""
    table = [case for case in expected_cases(rows, markers) if case.others in others and case.name not in left_out]
    table = list(enumerate(table))[part::4]
    problems = []
    for start in range(0, len(table), size):
        run_batch(table[start:start + size], engine, rows, problems)
    assert not problems, "\n".join(problems)


@pytest.mark.parametrize("part", range(4))
@pytest.mark.parametrize("rows", [False, True], ids=["as chosen", "row by row"])
@pytest.mark.parametrize("marker", MARKERS, ids=[m[0] for m in MARKERS])
def test_the_table_on_dask(marker, rows, part):
    dd = pytest.importorskip("dask.dataframe")
    import dask

    # Dask's own type for a column of such values: its texts become Arrow texts.
    def own_type(values):
        return truths_type(values) or dd.from_pandas(pd.Series(values), npartitions=1).dtype

    def results(made):
        columns = dask.compute(*[frame[name] for frame, name in made])
        return [(list(c.sort_index()), c.dtype) for c in columns]

    engine = Engine(lambda df: dd.from_pandas(df, npartitions=2), results, own_type, False)
    run_table(engine, rows, [marker], 60, part)


# The text tests of a blank text, column-wise, on pandas and Dask and in each
# text type: the blank row a missing result, the others their truths. pandas
# gives truths beside a missing one the type of such a column: objects
# holding NaN for objects and pandas 3's `str` (whose own `.str` tests would
# give False), pandas' nullable truths for Arrow texts; without a blank the
# booleans stay. Dask reads a partition's texts as objects, and every
# partition gives the type it declares.
TEXT_TESTS = [("ISDIGIT(col[s])", [False, True, True]), ("ISSPACE(col[s])", [False, False, False]),
              ('EXACT(col[s], "ab")', [True, False, False]), ('EXACT("12", col[s])', [False, True, False]),
              ('STARTSWITH(col[s], "a")', [True, False, False]), ('ENDSWITH(col[s], "2")', [False, True, False]),
              ('CONTAINS(col[s], "b")', [True, False, False])]
TEXT_TYPES = ["object", "string[pyarrow]"] + (["str"] if PANDAS3 else [])
# pandas' type of the truths: without a blank, with one.
PANDAS_TRUTHS = {"object": ("bool", "object"), "string[pyarrow]": ("boolean", "boolean"), "str": ("bool", "object")}


def text_frame(text_type, blank):
    texts = pd.Series(["ab", "12", "3"], dtype=text_type)
    if blank is not None:
        texts[blank] = np.nan  # read_csv's blank
    return pd.DataFrame({"s": texts})


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("text_type", TEXT_TYPES)
@pytest.mark.parametrize("formula, truths", TEXT_TESTS)
def test_text_tests_of_a_blank_text(formula, truths, text_type, engine):
    for blank in (None, 1):
        df = text_frame(text_type, blank)
        if engine == "pandas":
            out = run(df, formula, False)
            assert out.dtype == PANDAS_TRUTHS[text_type][blank is not None], (formula, blank, out.dtype)
        else:
            dd = pytest.importorskip("dask.dataframe")
            made = WrangleC().run_step(dd.from_pandas(df, npartitions=2), step(formula, False))["out"]
            out = made.compute().sort_index()
            assert out.dtype == made.dtype, (formula, blank)
        for i, truth in enumerate(truths):
            if i == blank:
                assert pd.isna(out.iloc[i]), (formula, list(out))
                if out.dtype == object:
                    assert isinstance(out.iloc[i], float), (formula, list(out))  # NaN, as objects hold it
            else:
                assert out.iloc[i] == truth and isinstance(out.iloc[i], (bool, np.bool_)), (formula, list(out))


# IF and NOT keep their own rules for a missing truth in objects (NaN reads
# as true): the same on pandas 3's `str` texts as on objects, on pandas and
# Dask alike.
@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("text_type", ["object"] + (["str"] if PANDAS3 else []))
@pytest.mark.parametrize("formula, expected", [("IF(ISDIGIT(col[s]), 1, 0)", [0, 1, 1]),
                                               ("NOT(ISDIGIT(col[s]))", [True, False, False]),
                                               ('IF(EXACT(col[s], "ab"), "yes", "no")', ["yes", "yes", "no"])])
def test_logic_of_a_blank_texts_truth(formula, expected, text_type, engine):
    df = text_frame(text_type, 1)
    if engine == "pandas":
        out = run(df, formula, False)
    else:
        dd = pytest.importorskip("dask.dataframe")
        out = WrangleC().run_step(dd.from_pandas(df, npartitions=2), step(formula, False))["out"].compute()
    assert list(out.sort_index()) == expected, (formula, list(out))


# On Spark: every function with a blank in each argument, the others
# columns, the blank read_csv's NaN (pandas-on-Spark makes None, NaN and NA
# of a text column the same null). A step there costs about a second, most
# of it its Python on the workers, so the literal forms are left to pandas
# and Dask.
@pytest.mark.slow
@pytest.mark.parametrize("rows", [False, True], ids=["as chosen", "row by row"])
@pytest.mark.parametrize("part", range(4))
def test_the_table_on_spark(ps, rows, part):
    from pyspark.sql import functions as F

    # Each step's frame is a few rows of its own; the results of one Spark
    # type are read as one union, as the rows Spark gives (pandas-on-Spark's
    # own conversion of each column to pandas would be a job per step).
    def results(made):
        groups = {}
        for k, (frame, name) in enumerate(made):
            read = frame[[name]].to_spark(index_col="i").select(F.lit(k).alias("k"), "i", F.col(name).alias("v"))
            groups.setdefault(read.schema["v"].dataType.simpleString(), []).append(read)
        got = [[] for _ in made]
        for parts in groups.values():
            union = parts[0]
            for read in parts[1:]:
                union = union.unionAll(read)
            for row in union.collect():
                got[row[0]].append((row[1], row[2]))
        return [([v for _, v in sorted(values)], pandas_form(frame.dtypes[name], [v for _, v in values]))
                for values, (frame, name) in zip(got, made)]

    # The type pandas-on-Spark's frame gives a column in pandas: a long
    # column with a missing entry is float64 there, truths with one objects.
    def pandas_form(dtype, values):
        if any(v is None for v in values):
            if dtype.kind in "iu":
                return np.dtype("float64")
            if dtype == bool:
                return np.dtype(object)
        return dtype

    def own_type(values):
        return truths_type(values) or pd.Series(values).dtype

    # One partition: a step's Python runs once for its three rows.
    def frame_of(df):
        return ps.from_pandas(df).spark.coalesce(1)

    run_table(Engine(frame_of, results, own_type, True), rows, MARKERS[:1], 200, part, ("columns",))
