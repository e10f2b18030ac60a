"""Column edit steps: delete, rename, change type, update values."""
import warnings

import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle import StepChangeWarning
from tests.wrangle.wrangle_helpers import mk, people, wc  # noqa: F401


def change(name, to):
    return mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=name, COLUMN_TYPE=to)


def update(name, old, new):
    return mk("UPDATE_VALUES", COLUMN_NAME=name, OLD_VALUE=old, NEW_VALUE=new)


def test_delete_and_rename_make_new_frames(wc):
    df = pd.DataFrame({"a": [1], "b": [2], "c": [3]})
    got = wc.run_step(df, mk("DELETE_COLUMNS", COLUMN_LIST=["a", "c"]))
    assert list(got.columns) == ["b"] and list(df.columns) == ["a", "b", "c"]
    with pytest.raises(KeyError):
        wc.run_step(df, mk("DELETE_COLUMNS", COLUMN_LIST=["a", "nope"]))
    assert list(df.columns) == ["a", "b", "c"]
    got = wc.run_step(df, mk("RENAME_COLUMN", FROM_COLUMN_NAME="b", TO_COLUMN_NAME="B"))
    assert list(got.columns) == ["a", "B", "c"] and list(df.columns) == ["a", "b", "c"]
    # A column the frame lacks: an equal frame, and a word that nothing was renamed.
    with pytest.warns(StepChangeWarning, match="^RENAME_COLUMN: the frame has no column 'nope' to rename, so "
                                               "nothing was renamed; the columns are 'a', 'b', 'c'$"):
        same = wc.run_step(df, mk("RENAME_COLUMN", FROM_COLUMN_NAME="nope", TO_COLUMN_NAME="x"))
    pd.testing.assert_frame_equal(same, df)


UNSORTED_LEVELS = [("b", "x", 0), ("a", "y", 1), ("b", "z", 2), ("a", "x", 3), ("a", "x", 4)]


@pytest.mark.parametrize("names, kept", [
    (["b"], [("a", "y", 1), ("a", "x", 3), ("a", "x", 4)]),
    ([("b",)], [("a", "y", 1), ("a", "x", 3), ("a", "x", 4)]),
    ([("a", "x")], [("b", "x", 0), ("a", "y", 1), ("b", "z", 2)]),
    ([("a", "x"), "b", ("a", "y", 1)], []),
], ids=["first-level name", "partial tuple", "two of three levels", "with a whole label"])
def test_delete_of_names_over_columns_not_sorted_by_levels(wc, names, kept):
    # pandas' drop warns of such names on such columns ("indexing past
    # lexsort depth", "dropping on a non-lexsorted multi-index"): warnings
    # fail the tests. The columns dropped are pandas' own.
    df = pd.DataFrame([range(5)], columns=pd.MultiIndex.from_tuples(UNSORTED_LEVELS))
    got = wc.run_step(df, mk("DELETE_COLUMNS", COLUMN_LIST=names))
    assert list(got.columns) == kept
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pd.errors.PerformanceWarning)
        pd.testing.assert_frame_equal(got, df.drop(columns=names))
    with pytest.raises(KeyError, match=r"^\"no column \('q',\); the columns are \('b', 'x', 0\), "):
        wc.run_step(df, mk("DELETE_COLUMNS", COLUMN_LIST=["b", ("q",)]))


@pytest.mark.parametrize("to", ["Text", "String"])
def test_to_text_keeps_missing_values_missing(wc, to):
    df = pd.DataFrame({"v": [1.5, None, 3.0], "d": pd.to_datetime(["2024-01-02", None, "2024-03-04"])})
    assert wc.run_step(df, change("v", to)) is df
    assert df["v"].tolist()[0] == "1.5" and pd.isna(df["v"][1]) and df["v"][2] == "3.0"
    wc.run_step(df, change("d", to))
    assert df["d"][0] == "2024-01-02" and pd.isna(df["d"][1])
    # the running pandas' own text type (pandas 3: `str`; pandas 2: objects)
    texts = pd.Series([1.5]).astype(str).dtype
    assert df["v"].dtype == texts and df["d"].dtype == texts


def test_numeric_date_integer_boolean(wc):
    df = pd.DataFrame({"s": ["2024-05-06", "word"], "n": ["1.5", "2"], "i": [1.0, 2.0], "b": [0, 3]})
    with pytest.warns(StepChangeWarning, match="^CHANGE_COLUMN_TYPE to Date Time of the column 's': 1 of its 2 cells "
                                               "that held a value are missing now, being no date: 'word'$"):
        wc.run_step(df, change("s", "Date Time"))
    assert df["s"][0] == pd.Timestamp("2024-05-06") and pd.isna(df["s"][1])
    wc.run_step(df, change("n", "Double"))
    assert df["n"].tolist() == [1.5, 2.0]
    wc.run_step(df, change("i", "Integer"))
    assert df["i"].dtype == np.int64
    wc.run_step(df, change("b", "Boolean"))
    assert df["b"].tolist() == [False, True]


def test_conversion_failures(wc):
    df = pd.DataFrame({"s": ["2024-05-06", "word"], "m": [1.0, None]})
    with pytest.raises(ValueError):
        wc.run_step(df, change("s", "Decimal"))
    with pytest.raises(Exception):
        wc.run_step(df, change("m", "Integer"))
    assert df["s"].tolist() == ["2024-05-06", "word"] and df["m"].isna().tolist() == [False, True]
    with pytest.raises(AttributeError) as e:
        wc.run_step(df, change("s", "text"))
    assert str(e.value) == ("Unknown data type text (did you mean Text? the types are Text, String, Integer, Decimal, "
                            "Double, Date Time, DateTime and Boolean)")


class NoText:
    def __str__(self):
        raise ValueError("no text here")


PANDAS3 = int(pd.__version__.split(".")[0]) >= 3

# (type, cells, the step's error): pandas' astype refuses the column for a
# cell that is not missing, and the step fails, the column as it was (they
# were left as they were and the step said it succeeded).
REFUSED = [
    ("Boolean", [np.array([1, 2]), pd.NA], "setting an array element with a sequence"),
    ("Boolean", [np.array([1, 2]), "a"], "setting an array element with a sequence"),
    ("Text", [NoText(), None], "no text here"),
]
if PANDAS3:  # its `str` texts are UTF-8
    REFUSED.append(("Text", ["a\ud800", None], "surrogates not allowed \\(pandas' text type holds no text that "
                                                 "UTF-8 cannot encode\\)"))


@pytest.mark.parametrize("to, cells, error", REFUSED)
def test_refused_conversions_fail_the_step(wc, to, cells, error):
    column = pd.Series(cells, dtype=object)
    df = pd.DataFrame({"c": column.copy()})
    with pytest.raises(ValueError, match=f"^CHANGE_COLUMN_TYPE to {to} of the column 'c': .*{error}"):
        wc.run_step(df, change("c", to))
    assert df["c"].dtype == object and df["c"].tolist()[0] is column[0]


def test_dask_text_of_a_cell_with_no_text_fails_the_compute(wc):
    # Each partition kept such a cell as it was, in a column declared texts.
    dask = pytest.importorskip("dask")
    dd = pytest.importorskip("dask.dataframe")
    with dask.config.set({"dataframe.convert-string": False}):  # it would write the texts itself
        ddf = dd.from_pandas(pd.DataFrame({"c": pd.Series(["a", NoText()], dtype=object)}), npartitions=2)
        res = wc.run_step(ddf, change("c", "Text"))
        with pytest.raises(ValueError, match="no text here"):
            res.compute()


@pytest.mark.parametrize(
    "values, old, new, expected",
    [
        ([1.0, 2.0, 1.0], "1", "2.5", [2.5, 2.0, 2.5]),
        ([1, 2, 1], 1.5, "7", [7, 2, 7]),  # 1.5 reads as 1 on an integer column
        ([True, False], "FALSE", "no", [True, True]),
        ([True, False], "0", "1", [True, True]),
        # a truth column takes truths and numbers as they read: they failed
        # on the texts' lower() before
        ([True, False, True], True, False, [False, False, False]),
        ([True, False, True], 0, 1, [True, True, True]),
        ([True, False], np.bool_(False), 2.5, [True, True]),
        ([True, False], 1.0, np.int64(0), [False, False]),
        (["x", "", "y"], "", "blank", ["x", "blank", "y"]),
        ([1.0, None, 3.0], None, "0", [1.0, 0.0, 3.0]),
    ],
)
def test_update_values(wc, values, old, new, expected):
    df = pd.DataFrame({"c": values})
    assert wc.run_step(df, update("c", old, new)) is df
    assert df["c"].tolist() == expected


# Column kinds for UPDATE_VALUES against pandas' own replace and fillna.
UPDATE_COLUMNS = {
    "int": [1, 2, 1],
    "float": [1.0, 2.0, np.nan],
    "float32": pd.Series([1.0, 2.0, np.nan], dtype="float32"),
    "texts": pd.Series(["a", "b", None], dtype=object),
    "mixed objects": pd.Series([1, "x", 2.5], dtype=object),
    "numbers as objects": pd.Series([1, 2, None], dtype=object),
    "truths as objects": pd.Series([True, False, None], dtype=object),
    "objects of one number": pd.Series([1, 2], dtype=object),
    "string": pd.Series(["a", "b", None], dtype="string"),
    "Int64": pd.Series([1, 2, None], dtype="Int64"),
    "boolean": pd.Series([True, False, None], dtype="boolean"),
    "dates": pd.Series(pd.to_datetime(["2020-01-01", None])),
    "categories": pd.Series(["a", "b", "a", None], dtype="category"),
    "number categories": pd.Series([1, 2, 1], dtype="category"),
    "ordered categories": pd.Series(pd.Categorical(["b", "a", "x"], categories=["x", "b", "a"], ordered=True)),
}
if PANDAS3:
    UPDATE_COLUMNS["str"] = pd.Series(["a", "b", None], dtype="str")
UPDATE_VALUES = [("x", 3), ("x", "y"), ("a", 1), ("a", "b"), ("a", "z"), ("b", "x"), ("a", None), (1, "z"), (1, 5), (2, True), (True, False), (None, 0),
                 (None, "b"), (None, 2.5), (None, True)]


def as_the_step_reads(column, value):
    """The step's reading of a value for a column of numpy numbers."""
    if value is None:
        return value
    return {np.dtype(np.float64): float, np.dtype(np.int64): int}.get(column.dtype, lambda v: v)(value)


@pytest.mark.parametrize("old, new", UPDATE_VALUES, ids=repr)
@pytest.mark.parametrize("kind", UPDATE_COLUMNS)
def test_update_values_gives_pandas_own_result_without_its_warning(wc, kind, old, new):
    # pandas 2 converted object columns after a replace or fill (1 for "x":
    # floats) with a FutureWarning, and pandas 3 warns that it will refuse a
    # fill a column cannot hold, each from the step's own call. The values
    # and types are still pandas' own (pandas 3's: no conversion); the
    # suite's warnings filter makes any warning an error.
    import warnings

    column = pd.Series(UPDATE_COLUMNS[kind])
    df = pd.DataFrame({"c": column.copy()})
    try:
        o, n = as_the_step_reads(column, old), as_the_step_reads(column, new)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # pandas' own call's warnings: the step must not give them
            want = column.fillna(value=n) if o is None else column.replace(o, np.nan if n is None else n)
    except (TypeError, ValueError) as e:
        with pytest.raises(type(e)):
            wc.run_step(df, update("c", old, new))
        return
    got = wc.run_step(df, update("c", old, new))["c"]
    pd.testing.assert_series_equal(got, want.rename("c"))


@pytest.mark.parametrize("values, old, new, error, message", [
    ([1.0, 2.0], "abc", 1, ValueError, "UPDATE_VALUES of the column 'c': its cells are numbers (float64), and "
     "OLD_VALUE 'abc' is no number; give a number, such as 2.5 (could not convert string to float: 'abc')"),
    ([1.0, 2.0], 1, "x", ValueError, "UPDATE_VALUES of the column 'c': its cells are numbers (float64), and "
     "NEW_VALUE 'x' is no number; give a number, such as 2.5 (could not convert string to float: 'x')"),
    ([1, 2], "1.5", 2, ValueError, "UPDATE_VALUES of the column 'c': its cells are whole numbers (int64), and "
     "OLD_VALUE '1.5' is no whole number; give a whole number, such as 2 (invalid literal for int() with base 10: "
     "'1.5')"),
    ([1, 2], [1], 2, TypeError, "UPDATE_VALUES of the column 'c': its cells are whole numbers (int64), and "
     "OLD_VALUE [1] is no whole number; give a whole number, such as 2 (int() argument must be a string, a "
     "bytes-like object or a real number, not 'list')"),
    ([True, False], [True], False, AttributeError, "UPDATE_VALUES of the column 'c': its cells are truths (bool), "
     "and OLD_VALUE [True] is no truth; give True or False (or the text 'true' or 'false') ('list' object has no "
     "attribute 'lower')"),
])
def test_update_values_that_the_column_cannot_hold_are_named_in_the_steps_words(wc, values, old, new, error,
                                                                                 message):
    df = pd.DataFrame({"c": values})
    with pytest.raises(error) as e:
        wc.run_step(df, update("c", old, new))
    assert str(e.value) == message
    assert df["c"].tolist() == values


def test_update_values_on_float32_compares_the_raw_value(wc):
    df = pd.DataFrame({"c": np.array([1.0, 2.0], dtype=np.float32)})
    wc.run_step(df, update("c", "1", "2.5"))
    assert df["c"].tolist() == [1.0, 2.0]


def test_update_values_to_missing_and_errors(wc):
    df = pd.DataFrame({"c": [1.0, 2.0, 1.0], "i": [1, 2, 3]})
    wc.run_step(df, update("c", "1", None))
    assert df["c"].isna().tolist() == [True, False, True]
    for old in ["1.5", ""]:
        with pytest.raises(ValueError):
            wc.run_step(df, update("i", old, "2"))
    with pytest.raises(KeyError):
        wc.run_step(df, update("nope", "1", "2"))
    # A fill without a value: pandas 2 refuses it, pandas 3 leaves the column.
    try:
        want = df["c"].fillna(value=None)
    except ValueError:
        with pytest.raises(ValueError):
            wc.run_step(df, update("c", None, None))
    else:
        wc.run_step(df, update("c", None, None))
        pd.testing.assert_series_equal(df["c"], want)


def test_in_place_steps_after_a_filter_do_not_warn(wc, people):
    import warnings

    kept = wc.run_step(people, mk("RUN_FILTER", FILTER_EXPRESSION="col[age] > 20"))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        wc.run_step(kept, change("age", "Decimal"))
        wc.run_step(kept, update("score", None, "0"))
        wc.run_step(kept, mk("CATEGORICAL_MAP", COLUMN_NAME="city", COLUMN_SUFFIX="id"))
        wc.run_step(kept, mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["score"]))
    if hasattr(pd.errors, "SettingWithCopyWarning"):  # the option pandas 3 no longer has
        assert pd.get_option("mode.chained_assignment") == "warn"
    assert kept["score"].tolist() == [1.5, 0.0, 3.0, 0.0]
