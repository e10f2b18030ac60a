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
