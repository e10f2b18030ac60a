"""What a formula, a filter or a step from someone else can ask of the host is
bounded: an operator (** * << %) whose result would pass the bounds the
formula functions keep is refused before the work starts, wherever the text
enters (formula step column-wise and row by row, instant evaluation, a UDF's
argument, a filter, a worksheet's step list) and on every engine."""
import os
import warnings

import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC
from moravelcore.wrangle2 import WrangleC2

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
UDF_ID = "def udf_id(x):\n    return x\n"

POWER = "The formula operator \\*\\*: the exact result would be larger than 10000000 bits"
REPEAT = "The formula operator \\*: the repeated text or list would be longer than 100000000 items"
SHIFT = "The formula operator <<: the exact result would be larger than 10000000 bits"
WIDTH = "The formula operator %: a formatted field would be wider than 100000000 characters"

# Constant operands: refused from the sizes alone, whatever the frame holds.
CONSTANT = [
    ("9**9**8", POWER),
    ("9**9**9", POWER),
    ("10**10**10", POWER),
    ("col[a] ** 9**9**9", POWER),
    ("col[a] > 9**9**9", POWER),
    ("-(9**9**9)", POWER),
    ("9**9**8" + " + 1" * 250, POWER),  # deeper in its tree than a few hundred levels
    ("'a' * 2**31", REPEAT),
    ("2**31 * 'a'", REPEAT),
    ("[0] * 2**31", REPEAT),
    ("(0, 1) * 2**40", REPEAT),
    ("1 << 10**10", SHIFT),
    ("'%1500000000d' % 1", WIDTH),
    ("'%.1500000000f' % 1.5", WIDTH),
    ("'%*d' % (1500000000, 1)", WIDTH),
    ("b'%1500000000d' % 1", WIDTH),
]

# Operands the frame gives: refused when the values are seen.
FROM_VALUES = [
    ("col[s] * 2**31", REPEAT),
    ("'a' * col[n]", REPEAT),
    ("col[big] ** 10**8", POWER),
    ("col[big] << 10**8", SHIFT),
    ("col[big] * col[big]", POWER.replace("\\*\\*", "\\*")),
    ("col[fmt] % 1", WIDTH),
    ("REPT(col[s], 1000) * 10**6", REPEAT),
]

ORDINARY = [
    ("col[a] * 2 + col[a] ** 2 - col[a] % 3", lambda d: d["a"] * 2 + d["a"] ** 2 - d["a"] % 3),
    ("col[s] * 3", lambda d: d["s"] * 3),
    ("2 ** 100 * 0 + col[a]", lambda d: d["a"]),
    ("'%5.1f' % 2.25", lambda d: pd.Series(["  2.2"] * len(d))),
    ("1 << 62", lambda d: pd.Series([1 << 62] * len(d))),
]


def frame():
    return pd.DataFrame({
        "a": [1, 2, 3],
        "s": ["ab", "c", ""],
        "n": [2**31, 1, 0],
        "big": pd.Series([1 << 6_000_000, 1, 2], dtype=object),
        "fmt": ["%1500000000d", "%d", "%s"],
    })


def formula_step(formula, **extra):
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula}
    params.update({StepParam[k]: v for k, v in extra.items()})
    return Step(StepType.RUN_FORMULA, params)


def filter_step(expr):
    return Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: expr})


def as_filter(formula):
    return formula if ">" in formula else f"({formula}) == 0"


# Where a formula's text enters, each a function of (formula, frame) that
# runs it to the end.
ENTRIES = {
    "column-wise step": lambda f, df: WrangleC().run_step(df, formula_step(f)),
    "row-by-row step": lambda f, df: WrangleC().run_step(df, formula_step(f, UDF_DEF_CODE_LIST=[UDF_ID])),
    "UDF argument": lambda f, df: WrangleC().run_step(df, formula_step(f"UDF_ID({f})", UDF_DEF_CODE_LIST=[UDF_ID])),
    "instant, one row": lambda f, df: WrangleC.instant_eval(f, df, 0, []),
    "instant, no row": lambda f, df: WrangleC.instant_eval(f, df, -1, []),
}


@pytest.mark.parametrize("entry", list(ENTRIES))
@pytest.mark.parametrize("formula, message", CONSTANT)
def test_constant_operators_past_the_bounds_are_refused(entry, formula, message):
    df = frame()
    with pytest.raises(OverflowError, match=message):
        ENTRIES[entry](formula, df)
    assert "out" not in df.columns


@pytest.mark.parametrize("entry", ["column-wise step", "row-by-row step", "UDF argument", "instant, one row"])
@pytest.mark.parametrize("formula, message", FROM_VALUES)
def test_operators_on_values_past_the_bounds_are_refused(entry, formula, message):
    with pytest.raises(OverflowError, match=message):
        ENTRIES[entry](formula, frame())


@pytest.mark.parametrize("formula, message", CONSTANT)
def test_filters_refuse_constant_operators_before_any_row(formula, message):
    if formula.startswith("b'") or "<<" in formula:
        pytest.skip("not in the filter language")
    with pytest.raises(OverflowError, match=message):
        WrangleC().run_step(frame(), filter_step(as_filter(formula)))


@pytest.mark.parametrize("formula, by_hand", ORDINARY)
@pytest.mark.parametrize("entry", ["column-wise step", "row-by-row step"])
def test_ordinary_operators_give_what_they_gave(entry, formula, by_hand):
    df = frame()[["a", "s"]]
    out = ENTRIES[entry](formula, df.copy())
    assert out["out"].tolist() == by_hand(df).tolist()


def test_the_guarded_operators_are_the_hosts():
    ops = __import__("moravelcore.wrangle2", fromlist=["_formula_operators"])._formula_operators
    for a, b in [(7, 3), (-7, 3), (2.5, 2), ("ab", 3), ([1], 2), (True, 5)]:
        assert ops["Mult"](a, b) == a * b
        if not isinstance(a, (str, list)):
            assert ops["Pow"](a, b) == a**b and ops["Mod"](a, b) == a % b
    assert ops["LShift"](3, 4) == 48 and ops["Mod"]("%s-%d", ("x", 2)) == "x-2"
    with pytest.raises(TypeError):
        ops["Mult"]("a", "b")
    with pytest.raises(ZeroDivisionError):
        ops["Mod"](1, 0)
    # POWER keeps the same bound as the operator.
    with pytest.raises(OverflowError, match="POWER: the exact result would be larger than 10000000 bits"):
        WrangleC2.mvl_power(9, 9**8)


def test_a_worksheets_step_list_refuses_and_keeps_the_frame():
    m = WorksheetManager()
    df = frame()[["a", "s"]]
    m.load_df(df)
    m.reset_col_view_stat_list()
    results = m.run_step_list([formula_step("col[a] ** 9**9**9"), filter_step("col[a] > 9**9**9"),
                               formula_step("col[s] * 2**31"), formula_step("col[a] * 2")])
    assert [r.status for r in results] == ["error", "error", "error", "success"]
    assert all("The formula operator" in r.msg for r in results[:3])
    assert m.wbk.df["out"].tolist() == [2, 4, 6] and list(m.wbk.df.columns) == ["a", "s", "out"]


@pytest.fixture
def dask_frame():
    import dask
    import dask.dataframe as dd

    with dask.config.set(scheduler="sync"):
        # Dask would turn the objects of "big" into texts.
        yield dd.from_pandas(frame().drop(columns=["big"]), npartitions=2)


@pytest.mark.parametrize("formula, message", CONSTANT[:6] + FROM_VALUES[:1])
@pytest.mark.parametrize("extra", [{}, {"FORMULA_RETURN_TYPE": "Text"}, {"UDF_DEF_CODE_LIST": [UDF_ID]}],
                         ids=["column-wise", "row-by-row typed", "udf"])
def test_dask(dask_frame, formula, message, extra):
    with pytest.raises(OverflowError, match=message):
        WrangleC().run_step(dask_frame, formula_step(formula, **extra)).compute()


def test_dask_filter(dask_frame):
    with pytest.raises(OverflowError, match=POWER):
        WrangleC().run_step(dask_frame, filter_step("col[a] > 9**9**9"))


@pytest.fixture
def ps(spark):
    env = spark.sparkContext.environment
    if ROOT not in env.get("PYTHONPATH", ""):
        env["PYTHONPATH"] = os.pathsep.join(p for p in (ROOT, env.get("PYTHONPATH")) if p)
    import pyspark.pandas

    return pyspark.pandas


@pytest.mark.slow
@pytest.mark.parametrize("formula, message", [CONSTANT[0], CONSTANT[3], CONSTANT[6], FROM_VALUES[0]])
@pytest.mark.parametrize("extra", [{}, {"UDF_DEF_CODE_LIST": [UDF_ID]}], ids=["column-wise", "udf"])
def test_spark(ps, formula, message, extra):
    sdf = ps.from_pandas(frame()[["a", "s"]])
    with pytest.raises(Exception, match=message), warnings.catch_warnings():
        # A refused first batch leaves pandas-on-Spark to say it cannot learn the type.
        warnings.filterwarnings("ignore", "If the type hints is not specified", module="pyspark")
        WrangleC().run_step(sdf, formula_step(formula, **extra)).to_pandas()


@pytest.mark.slow
def test_spark_filter(ps):
    with pytest.raises(OverflowError, match=POWER):
        WrangleC().run_step(ps.from_pandas(frame()[["a", "s"]]), filter_step("col[a] > 9**9**9"))
