"""The order statistics, the modes and the median in a RUN_FORMULA step over
columns with blank cells: a blank in any argument gives its row a missing
result, wherever it stands; the rows without a blank keep their values."""
import numpy as np
import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

# Row 0 has no blank; rows 1 to 3 have one in a, b and c in turn.
def frame():
    return pd.DataFrame({"a": [5, np.nan, 4, 2], "b": [1, 3, np.nan, 7], "c": [3, 9, 8, np.nan]})


# The formula and its value on row 0 (the only row without a blank).
CASES = [
    ("LARGE(col[a], col[b], col[c], 1)", 5),
    ("LARGE(col[a], col[b], col[c], 2)", 3),
    ("SMALL(col[a], col[b], col[c], 1)", 1),
    ("RANK(1, col[a], col[b], col[c])", 5),
    ("RANK(2, col[a], col[b], col[c])", 3),
    ("RANK_EQ(1, col[a], col[b], col[c])", 5.0),
    ("MEDIAN(col[a], col[b], col[c])", 3),
    ("MODE(col[a], col[b], col[c], col[a])", 5),
    ("MODE_SNGL(col[c], col[b], col[a], col[c])", 3),
]


def step(formula):
    return Step(StepType.RUN_FORMULA, {StepParam.NEW_COLUMN_NAME: "out", StepParam.FORMULA_EXPRESSION: formula})


def check(out, first):
    assert len(out) == 4
    assert out.iloc[0] == first
    assert out.iloc[1:].isna().all(), list(out)
    assert out.dtype == "float64"  # the missing results are NaN, as a number function's


@pytest.mark.parametrize("formula, first", CASES)
def test_a_blank_anywhere_on_pandas(formula, first):
    out = WrangleC().run_step(frame(), step(formula))["out"]
    check(out, first)


@pytest.mark.parametrize("formula, first", CASES)
def test_a_blank_anywhere_on_dask(formula, first):
    dd = pytest.importorskip("dask.dataframe")
    out = WrangleC().run_step(dd.from_pandas(frame(), npartitions=2), step(formula)).compute()
    check(out.sort_index()["out"], first)


def test_rows_without_a_blank_keep_their_values_and_errors():
    df = pd.DataFrame({"a": [5, 1], "b": [1, 3], "c": [3, 9]})
    assert list(WrangleC().run_step(df, step("RANK(1, col[a], col[b], col[c])"))["out"]) == [5, 9]
    assert list(WrangleC().run_step(df, step("MEDIAN(col[a], col[b], col[c])"))["out"]) == [3, 3]
    with pytest.raises(ValueError, match="^Wrong Kth largest: 4"):
        WrangleC().run_step(frame(), step("LARGE(col[a], col[b], col[c], 4)"))


def test_texts_with_a_blank():
    df = pd.DataFrame({"a": ["b", None, "x"], "b": ["a", "c", "y"]})
    out = WrangleC().run_step(df, step("LARGE(col[a], col[b], 1)"))["out"]
    assert out.iloc[0] == "b" and pd.isna(out.iloc[1]) and out.iloc[2] == "y"
