"""Column-wise comparisons of numbers with texts, blank cells among them, on every text type.

== and != never find a number equal to a text; a row is missing where a side holding pandas' NA (its nullable
numbers, the `string` texts) is missing, in pandas' nullable booleans, whichever side is written first. pandas
itself failed on some of these pairs ("boolean value of NA is ambiguous", Arrow's "no kernel matching") and lost
the missing rows of others. An order of numbers and texts still fails, in the host's words, and its help names
the comparison, not the functions around it."""
import dask
import dask.dataframe as dd
import pandas as pd
import pytest

from moravelcore.wrangle import WrangleC
from tests.wrangle.wrangle_helpers import mk

TEXT_TYPES = ["object", "string[python]", "string[pyarrow]"] + (["str"] if pd.__version__ >= "3" else [])
NA_TEXTS = {"string[python]", "string[pyarrow]"}


def frame(texts):
    # s is blank in row 1, t in row 2, i in row 3.
    return pd.DataFrame({"s": pd.Series(["ab", None, "x", "y"], dtype=texts),
                         "t": pd.Series(["a", "b", None, "c"], dtype=texts),
                         "i": pd.array([1, 2, 3, None], dtype="Int64")})


def formula(df, text):
    return WrangleC().run_step(df, mk("RUN_FORMULA", NEW_COLUMN_NAME="out", FORMULA_EXPRESSION=text))["out"]


# The formula, the value of a row without a blank, and the rows that are missing by the text type: LEN gives
# nullable integers of the `string` texts (NaN among floats of the others).
CASES = [
    ("LEN(col[s]) == col[t]", False, lambda t: [1, 2] if t in NA_TEXTS else []),
    ("col[t] != LEN(col[s])", True, lambda t: [1, 2] if t in NA_TEXTS else []),
    ("LEN(col[s]) != col[s]", True, lambda t: [1] if t in NA_TEXTS else []),
    ("col[i] == col[t]", False, lambda t: [2, 3]),
    ("col[t] == col[i]", False, lambda t: [2, 3]),
    ("col[i] != col[t]", True, lambda t: [2, 3]),
    ("col[t] != col[i]", True, lambda t: [2, 3]),
]


@pytest.mark.parametrize("texts", TEXT_TYPES)
def test_numbers_never_equal_texts_and_a_blank_beside_pandas_na_is_missing(texts):
    df = frame(texts)
    for text, value, missing in CASES:
        out = formula(df.copy(), text)
        blank = missing(texts)
        assert out.dtype == ("boolean" if blank else "bool"), (text, out.dtype)
        assert [k for k in range(4) if out.isna().iloc[k]] == blank, (text, out.tolist())
        assert all(out.iloc[k] == value for k in range(4) if k not in blank), (text, out.tolist())


@pytest.mark.parametrize("texts", TEXT_TYPES)
@pytest.mark.parametrize("text, says", [
    ("LEN(col[s]) < col[t]", "'<' not supported between instances of 'int' and 'str'"),
    ("col[t] >= col[i]", "'>=' not supported between instances of 'str' and 'int'"),
])
def test_an_order_of_numbers_and_texts_fails_in_the_hosts_words_naming_the_comparison(texts, text, says):
    with pytest.raises(TypeError) as err:
        formula(frame(texts), text)
    message = str(err.value)
    # (pandas compares objects and LEN's floats cell by cell, in the host's words too)
    assert message.startswith(says if texts in NA_TEXTS else "'"), message
    assert "not supported between instances of" in message, message
    assert "orders values of one kind" in message and "takes Text" not in message, message


def test_dask_gives_pandas_answer_for_nullable_numbers_beside_texts():
    df = frame("string[pyarrow]")
    with dask.config.set(scheduler="synchronous"):
        ddf = dd.from_pandas(df, npartitions=2)
        for text in ("col[i] == col[t]", "col[t] != col[i]"):
            out = formula(ddf, text)
            assert str(out.dtype) == "boolean"
            pd.testing.assert_series_equal(out.compute(), formula(df.copy(), text))


# pandas' nullable numbers and truths and Arrow's, which the other engines know by their type alone (a value
# of each its own: Dask 2024 names a frame of Float64 and one of Arrow doubles alike when their values are).
NUMBER_TYPES = [("Int64", 4), ("Float64", 4.5), ("boolean", True), ("int64[pyarrow]", 5), ("double[pyarrow]", 5.5)]
ORDERS = [("RUN_FORMULA", "col[n] < col[t]"), ("RUN_FORMULA", "col[t] >= col[n]"), ("RUN_FILTER", "col[n] < col[t]")]


def step(kind, text):
    if kind == "RUN_FILTER":
        return mk(kind, FILTER_EXPRESSION=text)
    return mk(kind, NEW_COLUMN_NAME="out", FORMULA_EXPRESSION=text)


def typed(dtype, value):
    return pd.DataFrame({"t": pd.Series(["a", None, "c"], dtype="string[pyarrow]"),
                         "n": pd.array([value, None, value], dtype=dtype)})


def pandas_error(df, kind, text):
    with pytest.raises(Exception) as err:
        WrangleC().run_step(df, step(kind, text))
    return type(err.value), str(err.value)


@pytest.mark.parametrize("dtype, value", NUMBER_TYPES)
def test_dask_refuses_an_order_of_typed_numbers_and_texts_at_the_step_in_pandas_words(dtype, value):
    df = typed(dtype, value)
    with dask.config.set(scheduler="synchronous"):
        ddf = dd.from_pandas(df, npartitions=2)
        for kind, text in ORDERS:
            # (pandas on the frame's own types: Dask's texts are Arrow's)
            want = pandas_error(df.copy(), kind, text)
            with pytest.raises(want[0]) as err:
                WrangleC().run_step(ddf, step(kind, text))  # no compute
            assert str(err.value) == want[1], (kind, text)
        # Equality keeps pandas' answer (Arrow's numbers too, beside the partitions' object texts).
        for text in ("col[n] == col[t]", "col[t] != col[n]"):
            got = formula(ddf, text).compute()
            pd.testing.assert_series_equal(got, formula(df.copy(), text))
        # pandas' filter refuses == / != of its nullable numbers with its texts where a text is missing:
        # Dask too, at the step; without a missing text both keep the same rows.
        for kind, text in (("RUN_FILTER", "col[n] != col[t]"), ("RUN_FILTER", "col[t] == col[n]")):
            for texts in (df, df.fillna({"t": "b"})):
                try:
                    want = WrangleC().run_step(texts.copy(), step(kind, text))
                except Exception as e:  # noqa: BLE001 (pandas' own error, whichever it is)
                    with pytest.raises(type(e)) as err:
                        WrangleC().run_step(dd.from_pandas(texts, npartitions=2), step(kind, text))  # no compute
                    assert str(err.value) == str(e), text
                    continue
                got = WrangleC().run_step(dd.from_pandas(texts, npartitions=2), step(kind, text)).compute()
                pd.testing.assert_frame_equal(got, want)


@pytest.mark.slow
def test_spark_refuses_an_order_of_nullable_numbers_and_texts_at_the_step_in_pandas_words(ps):
    df = typed("Int64", 4).astype({"t": object})
    sdf = ps.from_pandas(df.where(df.notna(), None).astype({"n": "Int64"}))
    for kind, text in (ORDERS[1], ORDERS[2]):
        want = pandas_error(df.copy(), kind, text)
        with pytest.raises(want[0]) as err:
            WrangleC().run_step(sdf, step(kind, text))
        assert str(err.value) == want[1], (kind, text)
