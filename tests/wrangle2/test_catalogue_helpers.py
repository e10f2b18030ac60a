"""The column helpers of the column-wise formula methods."""
import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle2 import WrangleC2 as W


@pytest.mark.parametrize("engine", ["PANDAS", "DASK", "RAPIDS", "RAPIDS_DASK", "SPARK", "anything"])
def test_get_pdx_is_pandas_for_every_engine(engine):
    assert W.get_pdx(engine) is pd


@pytest.mark.parametrize("dtype", ["int", "float", "string", "", None])
def test_column_passes_through_unconverted(dtype):
    s = pd.Series([1.5, 2.5], index=[7, 8])
    assert W.get_column(pd, 2, dtype, s) is s


def test_datetime_dtype_converts_columns():
    texts = pd.Series(["2021-01-05", "2021-02-06 10:00:00"])
    got = W.get_column(pd, 2, "datetime64[ns]", texts)
    assert got.tolist() == [pd.Timestamp("2021-01-05"), pd.Timestamp("2021-02-06 10:00:00")]
    stamps = pd.Series(pd.to_datetime(["2020-03-01", "2020-03-02"]))
    assert W.get_column(pd, 2, "datetime64[ns]", stamps).tolist() == stamps.tolist()


def test_failed_datetime_conversion_falls_back_to_constant_column():
    # The column cannot be parsed, so it goes to the Series constructor instead.
    bad = pd.Series(["not a date"], index=[4])
    got = W.get_column(pd, 1, "datetime64[ns]", bad)
    expected = pd.Series(bad, dtype="datetime64[ns]", index=range(0, 1))
    assert got is not bad
    assert got.tolist() == expected.tolist() and list(got.index) == list(expected.index)


# The running pandas' type of a column of texts (object before pandas 3, `str` since).
TEXT = str(pd.Series(["x"]).dtype)


@pytest.mark.parametrize(
    "length,dtype,value,expected,expected_dtype",
    [
        (3, "int", 5, [5, 5, 5], "int64"),
        (2, "float", None, [None, None], "float64"),
        (2, "datetime64[ns]", "2021-01-05", [pd.Timestamp("2021-01-05")] * 2, "datetime64[ns]"),
        (2, "", 7, ["7", "7"], TEXT),
        (2, None, 7, ["7", "7"], TEXT),
        (0, "int", 5, [], "int64"),
    ],
)
def test_scalar_becomes_constant_column(length, dtype, value, expected, expected_dtype):
    got = W.get_column(pd, length, dtype, value)
    assert isinstance(got, pd.Series)
    assert list(got.index) == list(range(length))
    assert str(got.dtype) == expected_dtype
    if expected_dtype == "float64":
        assert got.isna().all() and len(got) == length
    else:
        assert got.tolist() == expected


def test_numpy_values_count_as_columns():
    one = np.float64(2.5)
    assert W.get_column(pd, 3, "float", one) is one
    arr = np.array([1, 2])
    assert W.get_column(pd, 2, "int", arr) is arr


def test_scalar_that_the_dtype_cannot_hold_raises():
    with pytest.raises(ValueError):
        W.get_column(pd, 2, "int", "abc")


def test_constant_column_pairs_by_label():
    df = pd.DataFrame({"a": [1.0, 2.0]}, index=[5, 0])
    total = df["a"] + W.get_column(pd, 2, "float", 1.0)
    assert total.loc[0] == 3.0 and np.isnan(total.loc[5])


def test_get_column_n_returns_its_value():
    obj = object()
    assert W.get_column_n(pd, 3, obj) is obj
    assert W.get_column_n(None, None, 5) == 5
