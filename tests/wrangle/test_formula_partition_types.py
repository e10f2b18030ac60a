"""Formulas on partitioned frames give one type for the whole column: the one pandas gives the whole frame.

Each partition computes pandas' values for its own rows, whose types can differ from the whole column's
(integers that pass 64 bits in one partition only, a missing cell in one partition only, values of mixed kinds
in some); every partition, and every call a later call reads, must hold the whole column's type.
"""
import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC


def formula_step(formula):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula})


@pytest.fixture
def frame():
    # Three partitions of two rows: only the last holds a square past 64 bits (3037000500 squared), only
    # the second a missing text and a missing date, only the third a missing number.
    return pd.DataFrame(
        {
            "n": [1, 2, 3, 4, 3037000500, 9000000000000000],
            "small": [1, -2, 3, 4, 5, 6],
            "b": [True, False, True, True, False, True],
            "t": ["ab", "cd", "ef", np.nan, "g1", "hi"],
            "x": [1.5, 2.0, 2.5, 3.0, np.nan, -1.0],
            "d": pd.to_datetime(["2020-01-01 00:00", "2020-01-03 05:00", "2020-01-04 00:00", None,
                                 "2020-01-05 00:00", "2020-01-05 07:00"]),
        }
    )


@pytest.fixture(params=["synchronous", "cluster"])
def scheduler(request):
    target = request.getfixturevalue("dask_client") if request.param == "cluster" else "synchronous"
    with dask.config.set(scheduler=target):
        yield request.param


# On pandas 3 Dask declares objects where pandas gives its `str` texts (the type Dask holds pandas 3's text
# results in, not a partition's own type): values compared there. A text test of a `str` column with a
# missing text gives objects on both.
PANDAS3_TEXT_TYPES = {"STR(INT2(col[x]))"}


def assert_like_pandas(frame, ddf_out, formula):
    expected = WrangleC().run_step(frame.copy(), formula_step(formula))["out"]
    declared = ddf_out.dtypes["out"]
    parts = [ddf_out.get_partition(i).compute()["out"].dtype for i in range(ddf_out.npartitions)]
    got = ddf_out.compute()["out"]
    same_type = not (pd.__version__ >= "3" and formula in PANDAS3_TEXT_TYPES)
    if same_type:
        assert declared == expected.dtype, formula
    assert parts == [declared] * ddf_out.npartitions, formula
    pd.testing.assert_series_equal(got.reset_index(drop=True), expected.reset_index(drop=True), check_names=False,
                                   check_dtype=same_type)


CASES = [
    # integers past 64 bits in one partition: floats in all, and for the call that reads them
    "SQUARE(col[n])",
    "STR(SQUARE(col[n]))",
    # the same functions where no value passes 64 bits keep pandas' integers
    "SQUARE(col[small])",
    "ABS(col[n])",
    # a missing date in one partition: the hours are floats in all, as STR reads them
    "STR(HOUR(col[d]))",
    # a missing text in one partition: truths beside a missing cell are objects in all
    "ISALPHA(col[t])",
    "STR(ISALPHA(col[t]))",
    # a missing number in one partition: INT2 gives floats in all
    "STR(INT2(col[x]))",
    # a missing text in one partition: the positions are pandas' Int64 in all, and the call reading them
    # gets Int64 too
    'SEARCH("a", col[t])',
    'FLOOR2(SEARCH("a", col[t]))',
    # only the outer call widens (a missing date): the inner call keeps its own type
    "DAYS_IN_MONTH(EDATE_M(col[d], 2))",
    # objects on no rows, numbers on every row
    "IF(False, col[b], 0)",
    # a partition whose rows all take the integer branch: floats there too, as in the others
    "IF(NOT(col[b]), col[x], 0)",
    # the row numbers across the whole frame
    "CREATE_INDICES()",
    # row by row: numbers and texts mixed, whichever branch a partition's rows take
    "IF(col[b], FACT(0), col[t])",
]


@pytest.mark.parametrize("formula", CASES)
def test_one_type_for_the_whole_column(frame, formula, scheduler):
    out = WrangleC().run_step(dd.from_pandas(frame, npartitions=3), formula_step(formula))
    assert_like_pandas(frame, out, formula)


# pandas' nullable integers beside a text's length: Dask's LEN is float64 (a missing text is NaN there), which
# made the Int64 sum Float64; pandas keeps Int64, which holds the missing rows itself.
NULLABLE_CASES = ["LEN(col[t]) + col[i]", "col[i] * LEN(col[t])", "LEN(col[t]) - col[i] + 1",
                  # fractions stay floats
                  "LEN(col[t]) + col[i] / 2", "LEN(col[t]) / 2 + col[i]"]


@pytest.mark.parametrize("texts", ["none missing", "one missing"])
@pytest.mark.parametrize("formula", NULLABLE_CASES)
def test_nullable_integers_beside_a_length_keep_pandas_type(formula, texts, scheduler):
    # Three partitions of two rows; only the second holds a missing integer.
    frame = pd.DataFrame({"t": ["ab", "c", "xyz", "q", "", "hello"],
                          "i": pd.array([1, 2, None, 4, 5, 6], dtype="Int64")})
    if texts == "one missing":
        frame.loc[4, "t"] = None
    ddf = dd.from_pandas(frame, npartitions=3)
    # Compared with pandas on the texts in Dask's own type (pandas' LEN of objects with a missing text is
    # float64, as Dask's LEN alone is).
    assert_like_pandas(frame.astype({"t": ddf.dtypes["t"]}), WrangleC().run_step(ddf, formula_step(formula)),
                       formula)


def relabelled(ddf):
    """Each partition labels its rows from 0, as a frame read from files in parts does."""
    return ddf.map_partitions(lambda p: p.reset_index(drop=True), meta=ddf._meta)


@pytest.mark.parametrize("shape", ["filtered", "relabelled", "sorted"])
def test_create_indices_numbers_rows_in_frame_order(frame, shape):
    wc = WrangleC()
    pdf, ddf = frame.copy(), dd.from_pandas(frame, npartitions=3)
    if shape == "filtered":
        f = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[small] != 3"})
        pdf, ddf = wc.run_step(pdf, f), wc.run_step(ddf, f)
    elif shape == "relabelled":
        ddf = relabelled(ddf)
    else:
        s = Step(StepType.SORT, {StepParam.COLUMN_LIST: ["small"], StepParam.ASCENDING_LIST: [False]})
        pdf, ddf = wc.run_step(pdf, s), wc.run_step(ddf, s)
    out = wc.run_step(ddf, formula_step("CREATE_INDICES()")).compute()
    expected = wc.run_step(pdf, formula_step("CREATE_INDICES()"))
    assert out["out"].tolist() == list(range(len(expected)))
    # each row keeps its own number: the rows stay in their order beside it
    assert out["small"].tolist() == expected["small"].tolist()
    assert list(out.columns) == list(expected.columns)
