"""CHANGE_COLUMN_TYPE gives one type on every engine: a Dask column is
computed in the type it declares, and holds the pandas engine's values in it,
for the frame as Dask holds it; the pandas engine gives pandas' own idiom."""
import warnings

import dask.dataframe as dd
import pandas as pd
import pytest

from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC


def mk(kind, **params):
    return Step(StepType[kind], {StepParam[k]: v for k, v in params.items()})


def change(df, kind):
    with warnings.catch_warnings():
        # The notice that truths are no dates is the step's, and not what is tested.
        warnings.simplefilter("ignore")
        return WrangleC().run_step(df, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE=kind))


TRUTHS = {
    "bool": [True, False, True, False],
    "boolean": [True, None, False, True],
    "bool[pyarrow]": [True, None, False, True],
}
IDIOMS = {
    "Decimal": pd.to_numeric,
    "Date Time": lambda c: pd.to_datetime(c, errors="coerce"),
}


def same_column(got, want):
    assert str(got.dtype) == str(want.dtype)
    assert got.reset_index(drop=True).equals(want.reset_index(drop=True)), (got.tolist(), want.tolist())


@pytest.mark.parametrize("target", sorted(IDIOMS))
@pytest.mark.parametrize("dtype", sorted(TRUTHS))
def test_truths_change_to_numbers_and_dates_alike_on_pandas_and_dask(dtype, target):
    # pandas keeps truths under to_numeric and makes no dates of them: Dask
    # declared Arrow's integers for Arrow's truths, and refused to make dates.
    df = pd.DataFrame({"c": pd.Series(TRUTHS[dtype], dtype=dtype), "n": range(4)})
    want = IDIOMS[target](df["c"])
    same_column(change(df.copy(), target)["c"], want)
    res = change(dd.from_pandas(df, npartitions=2), target)
    got = res.compute()["c"]
    assert str(res["c"].dtype) == str(got.dtype)
    same_column(got, want)
