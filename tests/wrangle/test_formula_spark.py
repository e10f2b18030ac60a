"""RUN_FORMULA steps on pandas-on-Spark frames (local mode)."""
import warnings

import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC
from tests.wrangle.wrangle_helpers import mk

pytestmark = pytest.mark.slow


def formula_step(formula, **extra):
    params = {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula}
    params.update({StepParam[k]: v for k, v in extra.items()})
    return Step(StepType.RUN_FORMULA, params)


@pytest.fixture
def frame():
    return pd.DataFrame({"name": ["alice", "bob", "carol"], "a": [1, -2, 3], "s": ["abcd", "ef", "g"]})


def result(out):
    return out.to_pandas().sort_index()["out"].tolist()


@pytest.mark.parametrize(
    "formula, expected",
    [
        ("UPPER(LEFT(col[name], 3))", ["ALI", "BOB", "CAR"]),
        ("ROUND(col[a] * 1.2, 2)", [1.2, -2.4, 3.6]),
        ("IF(col[a] > 1, 'big', 'small')", ["small", "small", "big"]),
        # Exact cubes give their exact root on Spark's Python workers too.
        ("CBRT(col[a] * col[a] * col[a])", [1.0, -2.0, 3.0]),
    ],
)
def test_column_wise(ps, frame, formula, expected):
    out = WrangleC().run_step(ps.from_pandas(frame), formula_step(formula))
    assert result(out) == expected


def test_row_by_row_without_return_type(ps, frame):
    w = WrangleC()
    assert result(w.run_step(ps.from_pandas(frame), formula_step("RIGHT(col[s], 1)"))) == ["d", "f", "g"]
    udf = "def udf_twice(x):\n    return x * 2\n"
    out = w.run_step(ps.from_pandas(frame), formula_step("UDF_TWICE(col[a])", UDF_DEF_CODE_LIST=[udf]))
    assert result(out) == [2, -4, 6]


def test_row_by_row_with_return_type_is_the_wrong_engine(ps, frame):
    sdf = ps.from_pandas(frame)
    with pytest.raises(AttributeError, match="^Wrong engine SPARK$"):
        WrangleC().run_step(sdf, formula_step("RIGHT(col[s], 1)", FORMULA_RETURN_TYPE="Text"))
    assert "out" not in sdf.columns
    # the column-wise path takes a return type on every engine
    out = WrangleC().run_step(sdf, formula_step("ABS(col[a])", FORMULA_RETURN_TYPE="Integer"))
    assert result(out) == [1, 2, 3]


def _filter(expr):
    return Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: expr})


def _sort(cols, asc):
    return Step(StepType.SORT, {StepParam.COLUMN_LIST: cols, StepParam.ASCENDING_LIST: asc})


UDF_TWICE = "def udf_twice(x):\n    return x * 2\n"


@pytest.mark.parametrize("formula, extra", [("RIGHT(col[s], 2)", {}),
                                            ("UDF_TWICE(col[a])", {"UDF_DEF_CODE_LIST": [UDF_TWICE]})],
                         ids=["built-in", "udf"])
@pytest.mark.parametrize("labels, before", [
    # a sort: the values come in the sort's order, beside their rows
    ("unique", [_sort(["a"], [False])]),
    # a filter: no rows lost or gained
    ("unique", [_filter("col[a] > -5")]),
    # labels that repeat (frames put one after another): each row once
    ("repeated", []),
    ("repeated", [_sort(["a"], [True]), _filter("col[a] < 100")]),
])
def test_row_by_row_keeps_the_frames_rows_and_order(ps, labels, before, formula, extra):
    base = pd.DataFrame({"s": ["abcd", "ef", "ghij", "kl", "mnop", "qr"], "a": [5, -2, 9, 1, 7, 3]})
    if labels == "repeated":
        base = pd.concat([base, base.assign(a=base["a"] + 10)])
    w = WrangleC()
    want, got = base.copy(), ps.from_pandas(base)
    for step in before + [formula_step(formula, **extra)]:
        want, got = w.run_step(want, step), w.run_step(got, step)
    got = got.to_pandas()
    assert got.index.tolist() == want.index.tolist()
    assert got.to_dict("list") == want.to_dict("list")


@pytest.mark.parametrize("formula, expected", [
    # row by row: texts; values of mixed kinds as texts; numbers as floats; truths
    ("RIGHT(col[s], 1)", ["d", "f", "g"]),
    ("IF(MAX(col[a], 0) > 1, 'big', 0)", ["0", "0", "big"]),
    ("MAX(col[a], 0)", [1.0, 0.0, 3.0]),
    ("MAX(col[a], 0) > 1", [False, False, True]),
    # column-wise
    ("UPPER(LEFT(col[name], 3))", ["ALI", "BOB", "CAR"]),
    ("IF(col[a] > 1, 'big', 0)", ["0", "0", "big"]),
])
def test_the_step_runs_no_spark_job_to_learn_the_values_type(ps, spark, frame, formula, expected):
    sdf = ps.from_pandas(frame)
    # Spark's own UPPER asks its session once which characters it cases
    # apart from the host (a job of its own, at the first such step of the
    # application, whichever test runs first): asked here before counting.
    WrangleC().run_step(ps.from_pandas(frame), formula_step("UPPER(col[name])"))
    tracker = spark.sparkContext.statusTracker()
    before = set(tracker.getJobIdsForGroup())
    out = WrangleC().run_step(sdf, formula_step(formula))
    assert set(tracker.getJobIdsForGroup()) == before
    assert result(out) == expected


@pytest.fixture
def awkward():
    # A square past 64 bits, a missing number, truths, a missing text beside a number branch, a missing date.
    return pd.DataFrame({"n": [1, 2, 3037000500, 9000000000000000], "b": [True, False, True, False],
                         "t": ["ab", "cd", "ef", None], "x": [1.5, float("nan"), 2.5, -1.0],
                         "small": [4, 3, 2, 1],
                         "d": pd.to_datetime(["2020-01-31", None, "2021-12-05", "2020-03-01"])})


@pytest.mark.parametrize(
    "formula, spark_holds",
    [
        ("SQUARE(col[n])", None),  # floats past 64 bits, not Spark's wrapped integers
        ("SQUARE(col[small])", None),  # integers where none passes
        ("INT2(col[x])", None),  # floats beside the missing number
        ("IF(False, col[b], 0)", None),  # numbers, not their texts
        ("CREATE_INDICES()", None),
        ("IF(col[b], FACT(0), col[t])", "texts"),  # mixed kinds: texts in every row
        ('SEARCH("a", col[t])', None),  # pandas' Int64 beside the missing text
        ('FLOOR2(SEARCH("a", col[t]))', None),  # and the call reading those positions
        ("DAYS_IN_MONTH(EDATE_M(col[d], 2))", None),  # floats beside the missing date
        ("ISDIGIT(col[t])", "boolean"),  # truths beside the missing text: nullable truths, not texts
    ],
)
def test_values_and_type_as_pandas(ps, awkward, formula, spark_holds):
    expected = WrangleC().run_step(awkward.copy(), formula_step(formula))["out"]
    if spark_holds == "boolean":
        expected = expected.astype("boolean")
    elif spark_holds == "texts":
        expected = expected.map(lambda v: v if v is None or isinstance(v, str) else str(v))
    sdf = WrangleC().run_step(ps.from_pandas(awkward), formula_step(formula))
    out = sdf.to_pandas().sort_index()
    assert list(out.columns) == list(awkward.columns) + ["out"]
    if spark_holds != "texts":  # pandas-on-Spark declares its texts as '<U' and computes objects
        assert sdf.dtypes["out"] == out["out"].dtype, formula
    pd.testing.assert_series_equal(out["out"], expected, check_names=False)


# A text column compared in order with numbers: pandas fails as the step
# runs; so does Spark, in the words pandas gives on the rows Spark computes.
KINDS_MISTAKES = [
    (_filter, "col[t] > 5"),
    (_filter, "5 < col[t]"),
    (_filter, "col[small] > 1 and col[t] >= 2.5"),
    (_filter, "col[t] >= col[small]"),
    (formula_step, "col[t] > 5"),
    (formula_step, "IF(col[t] > 5, 1, 2)"),
    (formula_step, "col[small] < col[t]"),
    (formula_step, "col[t] <= True"),
    # row by row (RIGHT has no column form)
    (formula_step, "IF(col[t] > 5, RIGHT(col[t], 1), 'x')"),
    # pandas fails by the truth of its first comparison before it reads the second
    (formula_step, "col[small] > 1 and col[t] > 5"),
]


@pytest.mark.parametrize("make, text", KINDS_MISTAKES)
def test_a_text_compared_with_a_number_fails_at_the_step_as_on_pandas(ps, awkward, make, text):
    sdf = ps.from_pandas(awkward)
    with pytest.raises(Exception) as want:
        WrangleC().run_step(sdf.to_pandas(), make(text))
    with pytest.raises(type(want.value)) as got:
        WrangleC().run_step(sdf, make(text))
    assert str(got.value) == str(want.value)
    assert list(sdf.columns) == list(awkward.columns)


@pytest.mark.parametrize("make, text", [
    # kinds pandas compares: texts with texts, numbers with numbers, equality of any two
    (_filter, "col[t] > 'b'"), (_filter, "col[n] > col[x]"), (_filter, "col[t] == 5"),
    (formula_step, "col[t] != 5"), (formula_step, "col[small] > 2"), (formula_step, "col[d] > col[d]"),
])
def test_comparisons_pandas_takes_run_as_before(ps, awkward, make, text):
    want = WrangleC().run_step(awkward.copy(), make(text))
    got = WrangleC().run_step(ps.from_pandas(awkward), make(text)).to_pandas().sort_index()
    pd.testing.assert_frame_equal(got, want, check_dtype=False)


def test_create_indices_after_a_filter_and_a_sort(ps, awkward):
    wc = WrangleC()
    sdf = wc.run_step(ps.from_pandas(awkward), _filter("col[small] != 3"))
    sdf = wc.run_step(sdf, _sort(["small"], [True]))
    out = wc.run_step(sdf, formula_step("CREATE_INDICES()")).to_pandas()
    assert out["small"].tolist() == [1, 2, 4]
    assert out["out"].tolist() == [0, 1, 2]


def test_create_indices_that_fails_leaves_the_frame_as_it_was(ps, awkward):
    sdf = ps.from_pandas(awkward)
    # numpy's error when the step runs, as on pandas; the rows' positions do not stay behind
    with pytest.raises(TypeError, match="ufunc 'add'"):
        WrangleC().run_step(sdf, formula_step("CREATE_INDICES() + 'a'"))
    assert list(sdf.columns) == list(awkward.columns)


# N of texts, and UDFs: neither the formula nor made-up rows tell the
# values' kind, so the frame's first rows do, as pandas-on-Spark would learn
# it (its advice on learning it is a warning, an error here). The type is
# the one pandas gives those values: whole numbers stay integers.
UDF_FOO = "def udf_foo(x):\n    return None if x == 'foo' else len(x)\n"


@pytest.mark.parametrize("formula, texts, udfs", [
    ("N(col[t])", ["1", "2", "3"], []),
    ("N(col[t])", ["1", None, "2.5"], []),
    ("N(col[t])", ["ab", None, "fg"], []),
    ("UDF_FOO(col[t])", ["ab", "c", "fg"], [UDF_FOO]),  # None on the made-up text 'foo'
    # whole numbers on the made-up rows too, which cannot tell a later fraction
    ("UDF_LEN(col[t])", ["ab", "c", "fg"], ["def udf_len(x):\n    return len(x)\n"]),
], ids=["whole numbers", "a blank and a fraction", "no number", "a UDF", "a UDF of whole numbers"])
def test_a_type_only_the_rows_tell_is_the_one_pandas_gives(ps, formula, texts, udfs):
    frame = pd.DataFrame({"t": texts})
    expected = WrangleC().run_step(frame.copy(), formula_step(formula, UDF_DEF_CODE_LIST=udfs))["out"]
    sdf = WrangleC().run_step(ps.from_pandas(frame), formula_step(formula, UDF_DEF_CODE_LIST=udfs))
    out = sdf.to_pandas().sort_index()["out"]
    assert sdf.dtypes["out"] == out.dtype
    pd.testing.assert_series_equal(out, expected, check_names=False)


def test_a_udf_that_fails_on_the_first_rows_raises_its_own_error(ps, frame):
    udf = "def udf_bad(x):\n    return 1 / 0\n"
    with pytest.raises(ZeroDivisionError):
        WrangleC().run_step(ps.from_pandas(frame), formula_step("UDF_BAD(col[a])", UDF_DEF_CODE_LIST=[udf]))


# Values of more than one kind: a Spark column holds one type, so the rows
# give pandas' values as texts (missing ones stay missing).
@pytest.mark.parametrize("formula", ["IF(col[p1] > 0, N(col[p0]), col[p0])", "IF(col[p1] > 0, N(col[p0]), 'no')"])
def test_rows_of_numbers_and_texts_give_texts(ps, formula):
    frame = pd.DataFrame({"p0": ["1", "2.5", "7", "8"], "p1": [1, -1, 2, -3]})
    expected = WrangleC().run_step(frame.copy(), formula_step(formula))["out"]
    assert {type(v) for v in expected if not pd.isna(v)} == {int, str}  # pandas mixes them
    out = WrangleC().run_step(ps.from_pandas(frame), formula_step(formula)).to_pandas().sort_index()["out"]
    assert out.tolist() == [None if pd.isna(v) else str(v) for v in expected]


# Rows past the first ones pandas-on-Spark reads for a type (here 3, so that
# a few rows show it) giving other values: the type is decided from every
# row. Before, a fraction after whole numbers was declared an integer (cut to
# 2 or failing the job), and texts after numbers failed the job.
UDF_SOME = "def udf_some(x):\n    return None if x == 'foo' else int(x) if x.isdigit() else x\n"
UDF_TRUTH = "def udf_truth(x):\n    return x == 'y' if x in 'yn' else None\n"
UDF_DAYS = "def udf_days(x):\n    import datetime\n    return None if x in ('foo', 'z') else datetime.timedelta(days=len(x))\n"


@pytest.mark.parametrize("formula, texts, udfs, declared", [
    ("N(col[t])", ["1", "2", "3", "4", "2.5"], [], "float64"),
    ("N(col[t])", ["1", "2", "3", "4", "ab"], [], "float64"),  # a blank: pandas' floats
    ("N(col[t])", ["ab", "cd", "ef", "gh", "5"], [], "float64"),
    ("N(col[t])", ["1", "2", "3", "4", "5"], [], "int64"),
    ("UDF_SOME(col[t])", ["1", "2", "3", "4", "ab"], [UDF_SOME], "texts"),
    # truths beside a missing one: nullable truths (pyspark could not type them)
    ("UDF_TRUTH(col[t])", ["y", "n", "y", "n", "q"], [UDF_TRUTH], "boolean"),
    # durations beside a batch of missing ones: durations (they were texts)
    ("UDF_DAYS(col[t])", ["z", "z", "z", "ab", "c"], [UDF_DAYS], "timedelta64[ns]"),
], ids=["a fraction late", "a blank late", "a number late", "whole numbers", "a text late", "truths", "durations"])
def test_a_type_read_from_every_row(ps, formula, texts, udfs, declared):
    frame = pd.DataFrame({"t": texts})
    expected = WrangleC().run_step(frame.copy(), formula_step(formula, UDF_DEF_CODE_LIST=udfs))["out"]
    with ps.option_context("compute.shortcut_limit", 2):
        sdf = WrangleC().run_step(ps.from_pandas(frame), formula_step(formula, UDF_DEF_CODE_LIST=udfs))
    out = sdf.to_pandas().sort_index()["out"]
    if declared == "texts":
        assert out.tolist() == [None if pd.isna(v) else str(v) for v in expected]
    else:
        assert str(sdf.dtypes["out"]) == declared
        pd.testing.assert_series_equal(out, expected.astype(declared), check_names=False)


# N gives numbers alone, and so do its negation and its sums and differences
# with numbers: where the first rows already make floats (a fraction, or a
# blank beside whole numbers), later rows cannot change the type, and the
# step runs no job beside the read of those rows.
@pytest.mark.parametrize("formula, texts", [
    ("N(col[t])", ["2.5", "1", "3", "4", "5"]),
    ("N(col[t])", ["1", None, "3", "4", "ab"]),
    ("-N(col[t])", ["2.5", "1", "3", "4", "5"]),
    ("2 - N(col[t]) + 0.5", ["2.5", "1", "3", "4", "5"]),
], ids=["a fraction first", "a blank first", "negated", "a sum"])
def test_n_whose_first_rows_make_floats_reads_no_other_row(ps, spark, formula, texts):
    frame = pd.DataFrame({"t": texts})
    expected = WrangleC().run_step(frame.copy(), formula_step(formula))["out"]
    tracker = spark.sparkContext.statusTracker()
    with ps.option_context("compute.shortcut_limit", 2):
        before = set(tracker.getJobIdsForGroup())
        ps.from_pandas(frame).head(3).to_pandas()
        head = set(tracker.getJobIdsForGroup()) - before
        sdf = WrangleC().run_step(ps.from_pandas(frame), formula_step(formula))
        step = set(tracker.getJobIdsForGroup()) - before - head
    assert len(step) == len(head)
    assert str(sdf.dtypes["out"]) == "float64"
    pd.testing.assert_series_equal(sdf.to_pandas().sort_index()["out"], expected, check_names=False)


UDF_LATE = "def udf_late(x):\n    return None if x == 'foo' else 1 // 0 if x == 'z' else len(x)\n"


@pytest.mark.parametrize("first, then, error", [
    # a UDF failing past the first rows: the job reading every row's kind
    (None, formula_step("UDF_LATE(col[t])", UDF_DEF_CODE_LIST=[UDF_LATE]), ZeroDivisionError),
    # an earlier step's values failing when the first rows are read
    (formula_step("col[t] * 2**31"), Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "o2",
                                                                  StepParam.FORMULA_EXPRESSION: "N(col[out])"}),
     OverflowError),
], ids=["late row", "earlier step"])
def test_a_failing_batch_raises_its_own_error_alone(ps, first, then, error):
    # pyspark's conversion to pandas warns of a failed Arrow conversion before
    # it raises: the step's own jobs read no rows through it.
    sdf = ps.from_pandas(pd.DataFrame({"t": ["ab", "c", "de", "f", "z"]}))
    with ps.option_context("compute.shortcut_limit", 2), warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        if first:
            sdf = WrangleC().run_step(sdf, first)
        before = list(sdf.columns)
        with pytest.raises(error):
            WrangleC().run_step(sdf, then)
    assert [str(w.message) for w in seen if not issubclass(w.category, (ResourceWarning, DeprecationWarning))] == []
    assert list(sdf.columns) == before


def _export(sdf, tmp_path):
    m = WorksheetManager()
    m.load_df(sdf)
    r = m.export_to_csv(str(tmp_path / "out.csv"))
    assert r.status != "success"
    raise ValueError(r.msg)


# An earlier step's values failing (CODE of an empty text, computed when a
# later read needs them), then each read of every row: the worker's error
# alone, without pyspark's warning of a failed Arrow conversion before it.
@pytest.mark.parametrize("first, read", [
    ("CODE(col[t])", lambda sdf, _: WrangleC().run_step(sdf, mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average",
                                                                COLUMN_LIST=["out"]))),
    ("CODE(col[t])", lambda sdf, _: WrangleC().run_step(sdf, mk("CATEGORICAL_MAP", COLUMN_NAME="out",
                                                                COLUMN_SUFFIX="c"))),
    ("IF(CODE(col[t]) > 0, col[t], 'x')",
     lambda sdf, _: WrangleC().run_step(sdf, mk("SPLIT_COLUMN", COLUMN_NAME="out", SPLIT_USING=","))),
    ("CODE(col[t])", lambda sdf, _: WrangleC().run_step(sdf, mk("ONE_HOT", COLUMN_NAME="out", COLUMN_PREFIX="c"))),
    ("CODE(col[t])", _export),
], ids=["a fill's average", "a map's distinct values", "a split's most separators", "a one-hot's values",
        "an export"])
def test_reads_of_failing_values_raise_the_error_alone(ps, tmp_path, first, read):
    # One partition: with two, the failing task's stage abort can kill the
    # other task first, and Spark then reports that task's cancelled channel,
    # which holds no Python error (seen once under load).
    sdf = ps.from_pandas(pd.DataFrame({"t": ["a", "b", "c", "d", ""]})).spark.repartition(1)
    with ps.option_context("compute.shortcut_limit", 2), warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        sdf = WrangleC().run_step(sdf, formula_step(first))
        with pytest.raises(ValueError, match="only single character"):
            read(sdf, tmp_path)
    assert [str(w.message) for w in seen if not issubclass(w.category, (ResourceWarning, DeprecationWarning))] == []
    assert list(tmp_path.iterdir()) == []


def _stage_failure(spark, cause):
    # A read's failure as Spark 4.0 gives it where it killed the Python worker
    # under a task (one that a killed task of an earlier failing job had given
    # back): the task's cancelled channel, which holds no Python error.
    from py4j.protocol import Py4JJavaError

    jvm = spark.sparkContext._jvm
    cause = (jvm.java.nio.channels.CancelledKeyException() if cause == "lost" else jvm.java.lang.IllegalStateException())
    reason = ("Job aborted due to stage failure: Task 0 in stage 58.0 failed 1 times, most recent failure: Lost "
              f"task 0.0 in stage 58.0 (TID 95) (localhost executor driver): {cause.toString()}")
    return Py4JJavaError("An error occurred while calling o3776.collectToPython.\n",
                         jvm.org.apache.spark.SparkException(reason, cause))


# The job of a step's read failing so is run again: its rows' own error, if
# any, comes then (the flake of a one-hot read after a failing split). Any
# other failure, or the same one again, stands as Spark gave it.
@pytest.mark.parametrize("texts, failures, outcome", [
    (["a", "b", None], ["lost"], [97.0, 98.0, 97.5]),
    (["a", "b", ""], ["lost"], ValueError),
    (["a", "b", None], ["lost", "lost"], "CancelledKeyException"),
    (["a", "b", None], ["other"], "IllegalStateException"),
], ids=["then the values", "then the values' error", "twice", "another failure"])
def test_a_read_whose_python_worker_spark_killed_runs_again(ps, spark, monkeypatch, texts, failures, outcome):
    from py4j.protocol import Py4JJavaError

    sdf = WrangleC().run_step(ps.from_pandas(pd.DataFrame({"t": texts})), formula_step("CODE(col[t])"))
    cls = type(sdf.spark.frame())
    own, calls = cls.collect, []

    def collect(self):
        calls.append(self)
        if len(calls) <= len(failures):
            raise _stage_failure(spark, failures[len(calls) - 1])
        return own(self)

    monkeypatch.setattr(cls, "collect", collect)
    fill = mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["out"])
    if isinstance(outcome, list):
        out = WrangleC().run_step(sdf, fill)
        assert out.to_pandas().sort_index()["out"].tolist() == outcome
    elif outcome is ValueError:
        with pytest.raises(ValueError, match="only single character"):
            WrangleC().run_step(sdf, fill)
    else:
        with pytest.raises(Py4JJavaError, match=outcome):
            WrangleC().run_step(sdf, fill)
    assert len(calls) == (1 if outcome == "IllegalStateException" else 2)


# Rows Spark makes by Python functions, whose plan shows only a scan of an
# RDD, failing in one row: an export, and the first rows a step's type is
# read from, raise the worker's error alone.
@pytest.mark.parametrize("read", [
    _export,
    lambda sdf, _: WrangleC().run_step(sdf, formula_step("UDF_SOME(col[n])", UDF_DEF_CODE_LIST=[UDF_SOME])),
], ids=["an export", "a step's first rows"])
def test_reads_of_rows_made_by_python_raise_the_error_alone(ps, spark, tmp_path, read):
    rdd = spark.sparkContext.parallelize(["1", "2", "x"], 1).map(lambda t: (int(t),))
    sdf = spark.createDataFrame(rdd, "n long").pandas_api()
    with ps.option_context("compute.shortcut_limit", 2), warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        with pytest.raises(ValueError, match="invalid literal for int"):
            read(sdf, tmp_path)
    assert [str(w.message) for w in seen if not issubclass(w.category, (ResourceWarning, DeprecationWarning))] == []
    assert list(tmp_path.iterdir()) == []


def _jvm_failure(spark, F):
    return F.when(F.col("id") == 2, F.raise_error(F.lit("no value at 2"))).otherwise(F.lit("ok"))


# A frame brought whole whose job fails on its own, but not by a Python error
# of a built-in type: Spark's error, from one run of the job (as one read of
# its Arrow batches runs it), without pyspark's warning before it. Rows Spark
# runs Python for are read through toArrow; with a struct, through Spark's
# kept rows.
@pytest.mark.parametrize("columns, says", [
    (lambda spark, F: [F.udf(lambda v: v + 1, "long")("id").alias("p"), _jvm_failure(spark, F).alias("r")],
     "no value at 2"),
    (lambda spark, F: [F.udf(lambda v: int(__import__("decimal").Decimal("x" if v == 2 else "1")), "long")("id")
                       .alias("p")], "InvalidOperation"),
    (lambda spark, F: [F.udf(lambda v: v + 1, "long")("id").alias("p"), F.struct(F.col("id").alias("a")).alias("st"),
                       _jvm_failure(spark, F).alias("r")], "no value at 2"),
], ids=["a value Spark fails to read", "a UDF's error of another type", "beside a struct"])
def test_a_job_failing_on_its_own_runs_once_and_says_so(ps, spark, tmp_path, columns, says):
    from pyspark.sql import functions as F

    tracker = spark.sparkContext.statusTracker()

    def jobs(fn):
        before = set(tracker.getJobIdsForGroup())
        with pytest.raises(Exception) as err:
            fn()
        return len(set(tracker.getJobIdsForGroup()) - before), str(err.value)

    def frame():
        return spark.range(4, numPartitions=1).select(F.col("id"), *columns(spark, F)).pandas_api()

    once, _ = jobs(lambda: frame().spark.frame().toArrow())
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        ran, text = jobs(lambda: _export(frame(), tmp_path))
    assert says in text
    assert ran == once
    assert [str(w.message) for w in seen if not issubclass(w.category, (ResourceWarning, DeprecationWarning))] == []
    assert list(tmp_path.iterdir()) == []


# Rows made in Python beside structs (dates, times and maps in them), read
# whole: on pyspark 4.0 their Arrow batches once by toArrow, as many jobs as
# to_pandas; its values everywhere.
# A struct that may be missing with a field that may not (toArrow's cast
# fails on it after the job) is read through the kept rows, as before.
@pytest.mark.parametrize("missing", [False, True], ids=["structs", "a missing struct of a required field"])
def test_rows_beside_structs_are_read_as_to_pandas_reads_them(ps, spark, tmp_path, missing):
    import pyspark
    from pyspark.sql import functions as F

    def made():
        at = F.timestamp_seconds(F.col("id") * 3600 + 1700000000)
        extra = [F.when(F.col("id") == 1, F.lit(None)).otherwise(F.struct(F.col("id").alias("z"))).alias("m")]
        return spark.range(3, numPartitions=1).select(
            F.col("id"), F.udf(lambda v: v + 1, "long")("id").alias("p"),
            F.struct(F.col("id").alias("a"), at.alias("t"), F.to_date(at).alias("d")).alias("st"),
            F.array(F.struct(F.create_map(F.lit("k"), at).alias("m"))).alias("ar"),
            *(extra if missing else [])).pandas_api()

    tracker = spark.sparkContext.statusTracker()

    def jobs(fn):
        before = set(tracker.getJobIdsForGroup())
        got = fn()
        return got, len(set(tracker.getJobIdsForGroup()) - before)

    own, once = jobs(lambda: made().to_pandas().to_csv(index=False))
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        m = WorksheetManager()
        m.load_df(made())
        r, ran = jobs(lambda: m.export_to_csv(str(tmp_path / "out.csv")))
    assert r.status == "success", r.msg
    assert (tmp_path / "out.csv").read_text() == own
    assert [str(w.message) for w in seen if not issubclass(w.category, (ResourceWarning, DeprecationWarning))] == []
    # A later pandas-on-Spark reads structs by a mode of its own: the kept rows' path.
    kept = missing or not pyspark.__version__.startswith("4.0.")
    assert ran == once + kept


# A struct of two fields of one name, which Spark sends to this process in
# no Arrow batch: an export and a step's first rows read the rows as
# pyspark's read without Arrow reads them (Row values), with no warning.
def test_a_struct_of_two_fields_of_one_name_is_read_as_rows(ps, spark, tmp_path):
    from pyspark.sql import functions as F

    def made():
        return spark.range(3, numPartitions=1).select(
            F.col("id"), F.udf(lambda v: v + 1, "long")("id").alias("p"),
            F.struct(F.col("id").alias("a"), F.lit("x").alias("a")).alias("st"),
            F.array(F.struct(F.lit(1).alias("b"), F.lit(2).alias("b"))).alias("ar")).pandas_api()

    key = "spark.sql.execution.arrow.pyspark.enabled"
    before = spark.conf.get(key)
    spark.conf.set(key, "false")
    try:
        own = made().to_pandas().to_csv(index=False)
    finally:
        spark.conf.set(key, before)
    assert "Row(a=1, a='x')" in own and "[Row(b=1, b=2)]" in own
    twice = "def udf_twice(x):\n    return x * 2\n"
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        m = WorksheetManager()
        m.load_df(made())
        r = m.export_to_csv(str(tmp_path / "out.csv"))
        out = WrangleC().run_step(made(), formula_step("UDF_TWICE(col[id])", UDF_DEF_CODE_LIST=[twice]))
    assert r.status == "success", r.msg
    assert (tmp_path / "out.csv").read_text() == own
    assert [str(w.message) for w in seen if not issubclass(w.category, (ResourceWarning, DeprecationWarning))] == []
    assert list(out.columns) == ["id", "p", "st", "ar", "out"]


# Such a struct goes to a row formula's batches with its fields numbered as
# pyspark 4.0 numbers them, or as missing texts where the formula does not
# read it: the step's column reads on every pyspark (4.3 refused the batches
# at every read of the result), and a UDF's whole numbers stay integers.
@pytest.mark.parametrize("formula, udf, expected", [
    ("UDF_TWICE(col[id])", "def udf_twice(x):\n    return x * 2\n", [0, 2, 4]),
    ("UDF_T(col[st])", "def udf_t(x):\n    return str(x)\n", [str({"a_0": i, "a_1": "x"}) for i in range(3)]),
    ("UDF_N(col[ar])", "def udf_n(x):\n    return len(x)\n", [1, 1, 1]),
], ids=["beside it", "reading it", "inside an array"])
def test_a_row_formula_beside_a_struct_of_two_fields_of_one_name_reads(ps, spark, formula, udf, expected):
    from pyspark.sql import functions as F

    sdf = spark.range(3, numPartitions=1).select(
        F.col("id"), F.struct(F.col("id").alias("a"), F.lit("x").alias("a")).alias("st"),
        F.array(F.struct(F.lit(1).alias("b"), F.lit(2).alias("b"))).alias("ar")).pandas_api()
    out = WrangleC().run_step(sdf, formula_step(formula, UDF_DEF_CODE_LIST=[udf]))
    got = out[["id", "out"]].to_pandas().sort_values("id")["out"]
    assert got.tolist() == expected
    assert got.dtype == pd.Series(expected).dtype == out.dtypes["out"]
    assert list(out.columns) == ["id", "st", "ar", "out"]


def test_a_one_hot_of_values_computed_in_python_keeps_nothing_in_spark(ps, spark):
    # The distinct values are kept while get_dummies reads them, then let go.
    frame = pd.DataFrame({"t": ["xb", "ya", "zb", "xc"]})
    udf = formula_step("UDF_LAST(col[t])", UDF_DEF_CODE_LIST=["def udf_last(x):\n    return x[-1]\n"])
    # the empty prefix names them as pandas does (_a), not as pandas-on-Spark (a)
    step = mk("ONE_HOT", COLUMN_NAME="out", COLUMN_PREFIX="")
    expected = WrangleC().run_step(WrangleC().run_step(frame, udf), step)
    # Kept frames other tests let go may go meanwhile: none may be added.
    persistent = spark.sparkContext._jsc.getPersistentRDDs
    before = set(persistent().keys())
    out = WrangleC().run_step(WrangleC().run_step(ps.from_pandas(frame), udf), step)
    assert set(persistent().keys()) - before == set()
    got = out.to_pandas().sort_index()
    assert list(got.columns) == list(expected.columns) == ["t", "out", "_a", "_b", "_c"]
    dummies = dict.fromkeys(["_a", "_b", "_c"], bool)
    assert got.astype(dummies).equals(expected.astype(dummies))


# A one-hot of values Spark makes in Python, for each type get_dummies
# takes: its values read as rows once (the error alone), and get_dummies'
# columns made of them, as many jobs at the step as get_dummies' own, its
# names, order and values.
@pytest.mark.parametrize("schema, values", [
    ("v long", [3, 1, None, 3]),
    ("v double", [0.5, -2.0, None, 0.5]),
    ("v string", ["b", "a", None, "b"]),
    ("v boolean", [True, False, None, True]),
    ("v date", ["2020-01-31", "1969-12-31", None, "2020-01-31"]),
    ("v decimal(5,2)", ["1.10", "-2.50", None, "1.10"]),
    ("v timestamp", ["2020-01-31 10:00:00", "1969-12-31 00:00:01", None, "2020-01-31 10:00:00"]),
], ids=["integers", "floats", "texts", "truths", "dates", "decimals", "timestamps"])
def test_a_one_hot_of_rows_made_in_python_reads_its_values_once(ps, spark, schema, values):
    import datetime
    from decimal import Decimal

    kind = schema.split()[1]
    read = {"date": datetime.date.fromisoformat, "decimal(5,2)": Decimal,
            "timestamp": datetime.datetime.fromisoformat}.get(kind, lambda v: v)
    rows = [(i, None if v is None else read(v)) for i, v in enumerate(values)]

    def made():
        rdd = spark.sparkContext.parallelize(rows, 2).map(lambda r: r)
        return spark.createDataFrame(rdd, "i long, " + schema).pandas_api().set_index("i")

    tracker = spark.sparkContext.statusTracker()

    def jobs(fn):
        before = set(tracker.getJobIdsForGroup())
        got = fn()
        return got, len(set(tracker.getJobIdsForGroup()) - before)

    out, ours = jobs(lambda: WrangleC().run_step(made(), mk("ONE_HOT", COLUMN_NAME="v", COLUMN_PREFIX="c")))
    frame = made()
    dummies, theirs = jobs(lambda: ps_get_dummies(frame["v"], prefix="c"))
    # Timestamps come as rows in this process's zone, through Arrow in the
    # session's: they are read again by get_dummies, from Spark's cache.
    if kind != "timestamp":
        assert ours == theirs
    expected = frame.to_pandas().join(dummies.to_pandas())
    pd.testing.assert_frame_equal(out.to_pandas().sort_index(), expected.sort_index())


@pytest.fixture
def without_arrow(spark):
    key = "spark.sql.execution.arrow.pyspark.enabled"
    before = spark.conf.get(key)
    spark.conf.set(key, "false")
    yield
    spark.conf.set(key, before)


def _export_ok(sdf, tmp_path):
    m = WorksheetManager()
    m.load_df(sdf)
    assert m.export_to_csv(str(tmp_path / "out.csv")).status == "success"
    return pd.read_csv(tmp_path / "out.csv")


def _one_hot(sdf, _):
    return WrangleC().run_step(sdf, mk("ONE_HOT", COLUMN_NAME="out", COLUMN_PREFIX="c"))


# A session that reads no Arrow batches: pyspark's conversion then reads
# rows, and a failing batch's error comes alone from it. The rows are read as
# the frame's own read reads them (no job keeps them first), the one-hot's
# values as get_dummies reads them; a failing batch's error is the worker's.
@pytest.mark.parametrize("read, own", [
    (_export_ok, lambda sdf: sdf.to_pandas()),
    (_one_hot, lambda sdf: ps_get_dummies(sdf["out"], prefix="c")),
], ids=["an export", "a one-hot"])
def test_without_arrow_the_reads_run_the_frames_own_jobs(ps, spark, without_arrow, tmp_path, read, own):
    tracker = spark.sparkContext.statusTracker()

    def jobs(fn, sdf):
        before = set(tracker.getJobIdsForGroup())
        got = fn(sdf)
        return got, set(tracker.getJobIdsForGroup()) - before

    def computed(texts):
        return WrangleC().run_step(ps.from_pandas(pd.DataFrame({"t": texts})), formula_step("CODE(col[t])"))

    got, ours = jobs(lambda sdf: read(sdf, tmp_path), computed(["a", "b", "c", "a"]))
    _, theirs = jobs(own, computed(["a", "b", "c", "a"]))
    assert len(ours) == len(theirs)
    if read is _one_hot:
        got = got.to_pandas().sort_index()
    assert got.to_dict("list") == {"t": ["a", "b", "c", "a"], "out": [97, 98, 99, 97],
                                   **({"c_97.0": [1, 0, 0, 1], "c_98.0": [0, 1, 0, 0], "c_99.0": [0, 0, 1, 0]}
                                      if read is _one_hot else {})}
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        with pytest.raises(ValueError, match="only single character"):
            (_export if read is _export_ok else read)(computed(["a", "b", ""]), tmp_path)
    assert [str(w.message) for w in seen if not issubclass(w.category, (ResourceWarning, DeprecationWarning))] == []


def ps_get_dummies(column, prefix):
    import pyspark.pandas

    return pyspark.pandas.get_dummies(column, prefix=prefix)


def test_an_export_of_rows_computed_in_python_keeps_no_rows_in_spark(ps, spark, tmp_path):
    # Spark keeps the rows while they are checked and read, then lets them
    # go; a frame the user keeps stays kept. The rows read once are read
    # again without a job, as pandas-on-Spark keeps them.
    from pyspark import StorageLevel

    frame = pd.DataFrame({"t": ["a", "b", "c"]})
    cached = ps.from_pandas(frame).spark.cache()
    assert len(cached) == 3  # kept from here on
    level = cached.spark.storage_level
    sdf = WrangleC().run_step(cached, formula_step("CODE(col[t]) / 2"))
    persistent = spark.sparkContext._jsc.getPersistentRDDs
    texts = []
    for df in (WrangleC().run_step(frame, formula_step("CODE(col[t]) / 2")), sdf):
        m = WorksheetManager()
        m.load_df(df)
        # Kept frames other tests let go may go meanwhile: none may be added.
        before = set(persistent().keys())
        r = m.export_to_csv(str(tmp_path / "out.csv"))
        assert r.status == "success", r.msg
        assert set(persistent().keys()) - before == set()
        texts.append((tmp_path / "out.csv").read_text())
    assert texts[1] == texts[0]
    scheduler = spark.sparkContext._jsc.sc().dagScheduler()
    start = scheduler.numTotalJobs()
    assert m.export_to_csv(str(tmp_path / "out.csv")).status == "success"
    assert scheduler.numTotalJobs() == start
    assert (tmp_path / "out.csv").read_text() == texts[0]
    assert cached.spark.storage_level == level != StorageLevel.NONE
    cached.spark.unpersist()


def _typed(ps):
    import datetime
    from decimal import Decimal

    frame = pd.DataFrame({
        "t": ["a", "b", "c"], "i": [3, 1, 2], "f": [1.5, float("nan"), -0.0], "s": ["x", None, "z"],
        "b": [True, False, True], "d": [datetime.date(2020, 1, 31), None, datetime.date(1969, 12, 31)],
        "ts": pd.to_datetime(["2021-03-04 05:06:07.123456", None, "1970-01-01 00:00:00.000000"]),
        "dec": [Decimal("1.10"), None, Decimal("-2.5")],
    })
    return WrangleC().run_step(ps.from_pandas(frame), formula_step("CODE(col[t])"))


# A frame brought whole where Spark runs Python for its rows: its Arrow
# batches collected once and converted as pyspark's and pandas-on-Spark's own
# read converts them (one job, as that read), for each type, an index of its
# own and no rows; the error alone is the table above.
@pytest.mark.parametrize("made", [
    _typed,
    lambda ps: _typed(ps).set_index("i"),
    lambda ps: WrangleC().run_step(_typed(ps), _filter("col[i] > 5")),
], ids=["types", "an index", "no rows"])
def test_a_frame_brought_whole_reads_its_rows_once_as_its_own_read(ps, spark, tmp_path, made):
    tracker = spark.sparkContext.statusTracker()

    def jobs(fn):
        before = set(tracker.getJobIdsForGroup())
        fn()
        return len(set(tracker.getJobIdsForGroup()) - before)

    def exported(frame, name):
        m = WorksheetManager()
        m.load_df(frame)
        r = m.export_to_json(str(tmp_path / name))
        assert r.status == "success", r.msg
        return (tmp_path / name).read_text()

    sdf, held = made(ps), {}
    ours = jobs(lambda: held.update(text=exported(sdf, "ours.json")))
    theirs = jobs(lambda: held.update(frame=made(ps).to_pandas()))
    assert ours == theirs
    assert held["text"] == exported(held["frame"], "theirs.json")
    # The frame keeps the rows read, as its own read does: given again, no job.
    assert jobs(lambda: held.update(kept=sdf.to_pandas())) == 0
    pd.testing.assert_frame_equal(held["kept"], held["frame"])


def test_reads_of_one_frame_from_many_threads_each_read_its_rows(ps, spark, tmp_path):
    # Exports of one frame whose rows run Python, all at once: each reads
    # the rows Spark computed and kept for it, none let go by another read,
    # and the frame the user holds is left as it is meanwhile; against the
    # export of a frame of the same step read alone.
    import threading
    import time

    def made():
        frame = pd.DataFrame({"t": list("abcdefgh"), "n": range(8)})
        return WrangleC().run_step(ps.from_pandas(frame).spark.coalesce(1), formula_step("CODE(col[t]) - col[n]"))

    def export(sdf, name, start=None):
        m = WorksheetManager()
        m.load_df(sdf)
        if start:
            start.wait(60)
        r = m.export_to_csv(str(tmp_path / f"{name}.csv"))
        assert r.status == "success", r.msg
        return (tmp_path / f"{name}.csv").read_text()

    persistent = spark.sparkContext._jsc.getPersistentRDDs
    # Kept frames other tests let go may go meanwhile: none may be added.
    before = set(persistent().keys())
    sdf, start, texts = made(), threading.Barrier(8), {}
    # The Spark frame pandas-on-Spark reads the rows from, planned once.
    inner = sdf._internal
    planned = inner.to_internal_spark_frame
    threads = [threading.Thread(target=lambda i=i: texts.update({i: export(sdf, i, start)})) for i in range(8)]
    for t in threads:
        t.start()
    seen = set()
    while any(t.is_alive() for t in threads):
        seen.add(id(vars(inner).get("_lazy_to_internal_spark_frame")))
        time.sleep(0.001)
    seen.add(id(vars(inner).get("_lazy_to_internal_spark_frame")))
    alone = export(made(), "alone")
    assert alone.splitlines()[1:4] == ["a,0,97.0", "b,1,97.0", "c,2,97.0"]
    assert texts == dict.fromkeys(range(8), alone)
    assert seen == {id(planned)}
    assert set(persistent().keys()) - before == set()
