"""Missing-value step: the six techniques."""
import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle import WrangleC
from tests.support.fresh import run_fresh
from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401


@pytest.fixture
def frame():
    return pd.DataFrame(
        {
            "n": [1.0, None, 3.0, None, 5.0],
            "t": ["a", None, "c", "d", None],
            "i": pd.array([1, None, 4, 4, None], dtype="Int64"),
        }
    )


def missing(technique=None, **params):
    if technique is not None:
        params["HANDLE_MISSING_TECHNIQUE"] = technique
    return mk("HANDLE_MISSING", **params)


def test_delete_rows(wc, frame):
    got = wc.run_step(frame, missing("delete"))
    assert got.index.tolist() == [0, 2] and got is not frame and len(frame) == 5
    assert wc.run_step(frame, missing("delete", COLUMN_LIST=["t"])).index.tolist() == [0, 2, 3]


@pytest.mark.parametrize(
    "value, filled",
    [("3.0", 3), ("2.5", 2.5), (" 12 ", 12), ("1e3", 1000), ("abc", "abc"), ("inf", "inf"), ("nan", "nan"), (7, 7),
     (None, "absent")],
)
def test_custom_fill_value(wc, frame, value, filled):
    params = {"COLUMN_LIST": ["t"]}
    if value is not None:
        params["HANDLE_MISSING_CUSTOM_VALUE"] = value
    else:
        filled = 0
    got = wc.run_step(frame, missing("custom", **params))
    assert got is frame
    v = frame.loc[1, "t"]
    assert v == filled and type(v) is type(filled)


@pytest.mark.parametrize("engine", ["pandas", "dask", pytest.param("spark", marks=pytest.mark.slow)])
@pytest.mark.parametrize("listed", [[], ["t"], ["t", "n"], ["i", "n", "t"]])
def test_a_mapping_fills_each_column_it_names_with_its_value(request, wc, frame, engine, listed):
    # Columns the mapping does not name, or the list leaves out, keep their
    # missing cells, as pandas' fillna leaves them.
    mapping = {"t": "none", "n": 0}
    step = missing("custom", COLUMN_LIST=listed, HANDLE_MISSING_CUSTOM_VALUE=mapping)
    names = listed or list(frame.columns)
    want = frame.copy()
    want[names] = want[names].fillna({k: v for k, v in mapping.items() if k in names})
    if engine == "pandas":
        got = wc.run_step(frame.copy(), step)
    elif engine == "dask":
        import dask.dataframe as dd

        got = wc.run_step(dd.from_pandas(frame, npartitions=2), step).compute()
    else:
        request.getfixturevalue("spark")
        import pyspark.pandas as ps

        got = wc.run_step(ps.from_pandas(frame), step).to_pandas()
    assert got.astype(object).where(got.notna(), None).values.tolist() == \
        want.astype(object).where(want.notna(), None).values.tolist()
    assert got["n"].dtype == want["n"].dtype


def _text_types():
    kinds = [object, "string", "string[pyarrow]"]
    if hasattr(pd, "StringDtype") and "na_value" in pd.StringDtype.__init__.__code__.co_varnames:
        kinds.append(pd.StringDtype("pyarrow", na_value=np.nan))  # pandas 3's default `str`
    return kinds


@pytest.mark.parametrize("text_type", _text_types(), ids=str)
@pytest.mark.parametrize("every_column", [False, True])
def test_a_number_fill_of_texts_is_what_pandas_gives(wc, text_type, every_column):
    """Where pandas takes the number (object columns; the `str` type from
    pandas 2.3 on, which then holds objects), the column is pandas' own
    fillna; where its type refuses a number, the number's text. A column
    with no missing cell keeps its type, as in pandas; no warning either way."""
    import warnings

    def make():
        return pd.DataFrame({"t": pd.Series(["a", None, "c"], dtype=text_type),
                             "full": pd.Series(["x", "y", "z"], dtype=text_type)})

    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # pandas 3 warns that it casts
            want = make().fillna(7)
    except TypeError:
        want = make().fillna("7")
    df = make()
    params = {"HANDLE_MISSING_CUSTOM_VALUE": "7"}
    if not every_column:
        params["COLUMN_LIST"] = ["t", "full"]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        got = wc.run_step(df, missing("custom", **params))
    pd.testing.assert_frame_equal(got, want)
    assert [type(v) for v in got["t"]] == [type(v) for v in want["t"]]


def test_custom_without_list_fills_a_new_frame(wc, frame):
    got = wc.run_step(frame, missing("custom", HANDLE_MISSING_CUSTOM_VALUE="0"))
    assert got is not frame and frame["n"].isna().sum() == 2
    assert got["n"].tolist() == [1.0, 0.0, 3.0, 0.0, 5.0]


@pytest.mark.parametrize("technique, fill", [("average", 3.0), ("minimum", 1.0), ("maximum", 5.0)])
def test_numeric_statistics(wc, frame, technique, fill):
    got = wc.run_step(frame, missing(technique, COLUMN_LIST=["n", "t"]))
    assert got is frame
    assert frame["n"].tolist() == [1.0, fill, 3.0, fill, 5.0]
    assert frame["t"].tolist() == ["a", "", "c", "d", ""]


def test_nullable_integers_are_numeric(wc, frame):
    wc.run_step(frame, missing("maximum", COLUMN_LIST=["i"]))
    assert frame["i"].tolist() == [1, 4, 4, 4, 4] and str(frame["i"].dtype) == "Int64"


# (type, cells, technique, type after, cells after): row 1 is the blank where
# there is one; the other rows keep their values. No two cases share their
# cells: Dask's token of a frame ignores a nullable type, and a frame of
# the same cells would be taken for another's.
NULLABLE_INTEGER_FILLS = [
    # A mean with a fraction: the column becomes floats of its own family.
    ("Int64", [1, None, 2, 2], "average", "Float64", [1.0, 5 / 3, 2.0, 2.0]),
    ("Int32", [1, None, 1, 2], "average", "Float64", [1.0, 4 / 3, 1.0, 2.0]),
    ("UInt8", [255, None, 254, 254], "average", "Float64", [255.0, 254 + 1 / 3, 254.0, 254.0]),
    ("int64[pyarrow]", [2, None, 2, 1], "average", "double[pyarrow]", [2.0, 5 / 3, 2.0, 1.0]),
    # A whole mean, no blank, no mean at all, or the extremes: the type stays.
    ("Int64", [1, None, 3, 2], "average", "Int64", [1, 2, 3, 2]),
    ("UInt8", [255, None, 0, 0], "average", "UInt8", [255, 85, 0, 0]),
    ("Int64", [1, 2, 2, 2], "average", "Int64", [1, 2, 2, 2]),
    ("Int64", [None] * 4, "average", "Int64", [None] * 4),
    ("UInt8", [1, None, 2, 3], "minimum", "UInt8", [1, 1, 2, 3]),
    ("Int32", [1, None, 2, 4], "maximum", "Int32", [1, 4, 2, 4]),
    ("uint8[pyarrow]", [3, None, 1, 2], "average", "uint8[pyarrow]", [3, 2, 1, 2]),
]


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("dtype, cells, technique, after, filled", NULLABLE_INTEGER_FILLS,
                         ids=[f"{c[0]}-{c[2]}-{c[4][1]}" for c in NULLABLE_INTEGER_FILLS])
def test_a_blank_in_nullable_integers_takes_the_statistic(wc, engine, dtype, cells, technique, after, filled):
    """pandas refuses a mean with a fraction in Int64 and its kin, and Arrow's
    integers cut its fraction off: the step fails or fills the wrong number.
    Such a column holding a blank becomes floats; every other column, and a
    column the fill fits, is what it was. On Dask the type is declared for
    every partition, the one without a blank too."""
    df = pd.DataFrame({"c": pd.array(cells, dtype=dtype), "f": [0.5, np.nan, 1.0, 1.0],
                       "i": pd.array([1, None, 3, 3], dtype="Int64")})
    step = missing(technique, COLUMN_LIST=["c", "f"])
    if engine == "dask":
        import dask
        import dask.dataframe as dd

        with dask.config.set(scheduler="synchronous"):
            lazy = wc.run_step(dd.from_pandas(df, npartitions=2, sort=False), step)
            got = lazy.compute()
        assert list(lazy.dtypes) == list(got.dtypes)
    else:
        got = wc.run_step(df, step)
    pd.testing.assert_series_equal(got["c"], pd.Series(filled, dtype=after, name="c"), check_exact=False)
    stat = {"average": "mean", "minimum": "min", "maximum": "max"}[technique]
    assert got["f"].dtype == np.float64 and got["f"].tolist()[1] == getattr(df["f"], stat)()
    pd.testing.assert_series_equal(got["i"], df["i"])


NUMPY_FILLS = {
    "date": (pd.to_datetime(pd.Series(["2024-01-02", None])), np.datetime64("2020-01-01T00:00:00.000000000")),
    "day": (pd.to_datetime(pd.Series(["2024-01-02", None])), np.datetime64("2020-01-01")),
    "duration": (pd.to_timedelta(pd.Series(["1h", None])), np.timedelta64(2 * 3600 * 10**9, "ns")),
}


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("name", sorted(NUMPY_FILLS))
def test_a_numpy_date_or_duration_fills_as_itself(wc, engine, name):
    """float() takes a numpy date or duration of nanoseconds as its count,
    which a fill of a number's text must not: the column gets the value,
    as pandas' fillna gives it, not a number among its dates."""
    cells, value = NUMPY_FILLS[name]
    df = pd.DataFrame({"c": cells})
    step = missing("custom", COLUMN_LIST=["c"], HANDLE_MISSING_CUSTOM_VALUE=value)
    if engine == "dask":
        import dask
        import dask.dataframe as dd

        with dask.config.set(scheduler="synchronous"):
            got = wc.run_step(dd.from_pandas(df, npartitions=2, sort=False), step).compute()
    else:
        got = wc.run_step(df.copy(), step)
    pd.testing.assert_frame_equal(got, df.fillna(value))


def test_booleans_are_not_averaged(wc):
    df = pd.DataFrame({"b": pd.array([True, None, False], dtype="boolean")})
    with pytest.raises(TypeError):  # filled with "" as a non-numeric column, which the boolean type refuses
        wc.run_step(df, missing("average", COLUMN_LIST=["b"]))


def test_polynomial(wc):
    x = np.arange(8, dtype=float)
    df = pd.DataFrame({"p": x**3 - 2 * x, "t": list("abcdefgh")})
    df.loc[[3, 5], "p"] = None
    df.loc[2, "t"] = None
    wc.run_step(df, missing("polynomial", COLUMN_LIST=["p", "t"]))
    np.testing.assert_allclose(df["p"], x**3 - 2 * x, rtol=1e-6)
    assert df.loc[2, "t"] == ""


def test_unknown_technique(wc, frame):
    with pytest.raises(AttributeError, match="^Unknown technique Average; did you mean average[?] the techniques are "
                                             "delete, custom, minimum, average, maximum and polynomial$"):
        wc.run_step(frame, missing("Average", COLUMN_LIST=["t", "n"]))
    assert frame["t"].tolist() == ["a", "", "c", "d", ""]  # treated before the failure
    # Without a list nothing is visited, so nothing is reported.
    assert wc.run_step(frame, missing("Average")) is frame


def test_unknown_column(wc, frame):
    with pytest.raises(KeyError):
        wc.run_step(frame, missing("average", COLUMN_LIST=["nope"]))


def _kinds():
    """One column of each kind a frame read from a file or built by hand holds,
    with and without missing cells."""
    gap = [None, 1, None, 3]
    kinds = {
        "int64": np.arange(4), "int32": np.arange(4, dtype="int32"), "bool": np.array([True, False] * 2),
        "float64": np.array(gap, dtype=float), "float64 full": np.arange(4.0),
        "float32": np.array(gap, dtype="float32"), "float32 full": np.arange(4, dtype="float32"),
        "Int64": pd.array(gap, dtype="Int64"), "boolean full": pd.array([True] * 4, dtype="boolean"),
        "object": pd.Series(["a", None, "b", None], dtype=object), "object ints": pd.Series(gap, dtype=object),
        "all None": pd.Series([None] * 4, dtype=object),
        "string": pd.array(["a", None, "b", "c"], dtype="string"),
        "string full": pd.array(["a", "b", "c", "d"], dtype="string"),
        "string[pyarrow]": pd.array([None, "a", "b", "c"], dtype="string[pyarrow]"),
        "dates": pd.to_datetime(pd.Series(["2024-01-02", None, "2024-01-03", None])),
        "dates full": pd.to_datetime(pd.Series(["2024-01-02"] * 4)),
    }
    return {name: pd.Series(v) for name, v in kinds.items()}


def _pandas_fill(column, value):
    """pandas' fillna of one column; a text type that refuses a number takes its text."""
    import warnings

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # pandas' notices that it casts or infers
        try:
            return column.fillna(value)
        except TypeError:
            if isinstance(value, str) or not isinstance(column.dtype, pd.StringDtype):
                raise
            return column.fillna(str(value))


@pytest.mark.parametrize("fill, value", [("0", 0), ("2.5", 2.5), ("abc", "abc"), ("x", "x")])
@pytest.mark.parametrize("listed", [False, True, "reversed"])
@pytest.mark.parametrize("copies", [1, 9])
def test_a_frame_of_many_kinds_fills_as_pandas_fills_each_column(wc, fill, value, listed, copies):
    """The columns of one type are looked at and cast together (one by one,
    or as a part of the frame where a type has many columns): each column
    of the result is pandas' fillna of that column alone (a text type that
    refuses a number takes its text), and where a column refuses the fill,
    the frame fails with that column's error. No warning either way, and
    the input keeps its missing cells."""
    import warnings

    kinds = {f"{name} {i}": column for i in range(copies) for name, column in _kinds().items()}
    alone, errors = {}, set()
    for name, column in kinds.items():
        try:
            alone[name] = _pandas_fill(column, value)
        except (TypeError, ValueError) as e:
            errors.add((type(e), str(e)))
    params = {"HANDLE_MISSING_CUSTOM_VALUE": fill}
    if listed:
        params["COLUMN_LIST"] = list(kinds)[::-1] if listed == "reversed" else list(kinds)
    df = pd.DataFrame(kinds)
    before = df.copy()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        if errors:
            with pytest.raises((TypeError, ValueError)) as got:
                wc.run_step(df, missing("custom", **params))
            assert (got.type, str(got.value)) in errors
            return
        got = wc.run_step(df, missing("custom", **params))
    pd.testing.assert_frame_equal(got, pd.DataFrame(alone))
    if not listed:
        pd.testing.assert_frame_equal(df, before)


@pytest.mark.skipif(int(pd.__version__.split(".")[0]) >= 3, reason="pandas 3 keeps a fill's objects as they are")
@pytest.mark.parametrize("opted_out", [False, True])
@pytest.mark.parametrize("copies", [1, 40])
def test_objects_of_numbers_among_others_are_inferred_as_pandas_2_infers_them(wc, opted_out, copies):
    """On pandas 2 the frame's own fill takes its object columns (numbers,
    texts, both, none) together and infers them again as its fill of each
    gives them, also where the process opted out of that inference: the
    step's result stays what it was. No warning, the input keeps its
    missing cells and the result owns its cells."""
    import warnings

    kinds = {
        "ints": [None, 1, 2, None], "floats": [1.5, None, 2.5, 3.5], "full": [1, 2, 3, 4],
        "texts": ["a", None, "b", "c"], "both": ["a", 1, None, 2.5], "none": [None] * 4,
    }
    columns = {f"{name} {i}": pd.Series(cells, dtype=object) for i in range(copies) for name, cells in kinds.items()}
    columns.update({f"float {i}": pd.Series([1.0, None, 2.0, 3.0]) for i in range(copies)})
    df = pd.DataFrame(columns)
    before = df.copy()
    want = pd.DataFrame({name: _pandas_fill(column, 0) for name, column in columns.items()})
    with pd.option_context("future.no_silent_downcasting", opted_out), warnings.catch_warnings():
        warnings.simplefilter("error")
        got = wc.run_step(df, missing("custom", HANDLE_MISSING_CUSTOM_VALUE="0"))
    pd.testing.assert_frame_equal(got, want, check_exact=True)
    got.iloc[0, 0] = 99  # the result owns its cells
    pd.testing.assert_frame_equal(df, before)


@pytest.mark.parametrize("labels", ["texts", "two levels", "repeated rows"])
@pytest.mark.parametrize("fill, value", [("0", 0), ("abc", "abc")])
@pytest.mark.parametrize("listed", [False, True])
def test_a_frame_with_many_columns_the_step_fills_itself_keeps_each_in_its_place(wc, labels, fill, value, listed):
    """Texts and dates with a blank filled with a number (and, on pandas 2,
    objects) are filled by the step itself; where there are many, the frame
    is put together around them at once. Each column stands where it
    stood and is pandas' fill of it alone, the labels are the input's, no
    warning, and the result owns its cells: a write into it leaves the
    input as it was."""
    import warnings

    kinds = _kinds()
    order = ["string[pyarrow]", "int64", "dates", "float64", "object ints", "float32", "string", "dates full"]
    columns = [(f"{name} {i}", kinds[name]) for i in range(30) for name in order]
    df = pd.DataFrame(dict(columns))
    if labels == "two levels":
        df.columns = pd.MultiIndex.from_tuples([(name, k % 3) for k, (name, _) in enumerate(columns)])
    elif labels == "repeated rows":
        df.index = [7, 7, 3, 3]
    before = df.copy()
    want = pd.DataFrame({k: _pandas_fill(df.iloc[:, k], value) for k in range(df.shape[1])})
    want.columns, want.index = df.columns, df.index
    params = {"HANDLE_MISSING_CUSTOM_VALUE": fill}
    if listed:
        params["COLUMN_LIST"] = list(df.columns)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        got = wc.run_step(df.copy() if listed else df, missing("custom", **params))
        pd.testing.assert_frame_equal(got, want)
        for k in (0, 1, 2, df.shape[1] - 1):
            got.iloc[0, k] = got.iloc[1, k]
    pd.testing.assert_frame_equal(df, before)


def listed_fills_over_two_levels():
    """In a fresh interpreter (as the test below says): listed fills over
    frames whose columns have two levels, of 8 to 240 columns, 0 and
    "abc"; prints each result's missing cells, or the error."""
    kinds = _kinds()
    order = ["string[pyarrow]", "int64", "dates", "float64", "object ints", "float32", "string", "dates full"]
    for copies in (1, 2, 3, 4, 6, 8, 30):
        columns = [(f"{name} {i}", kinds[name]) for i in range(copies) for name in order]
        for fill in ("abc", "0"):
            df = pd.DataFrame(dict(columns))
            df.columns = pd.MultiIndex.from_tuples([(name, k % 3) for k, (name, _) in enumerate(columns)])
            step = missing("custom", HANDLE_MISSING_CUSTOM_VALUE=fill, COLUMN_LIST=list(df.columns))
            try:
                print(int(WrangleC().run_step(df, step).isna().to_numpy().sum()))
            except Exception as e:
                print(f"{type(e).__name__}: {e}")


def test_a_listed_fill_over_two_levels_leaves_no_error_behind(tmp_path):
    # Asking two-level labels whether they hold the list of labels raises
    # TypeError (pandas hashes the key); left set, it made a later call fail
    # with "SystemError: ... returned a result with an exception set", or
    # with an AttributeError of an attribute that exists. Where it surfaces
    # depends on what the process has run: on CPython 3.13 every time in a
    # fresh interpreter, on 3.11 in most.
    r = run_fresh(f"from {__name__} import listed_fills_over_two_levels; listed_fills_over_two_levels()",
                  home=str(tmp_path))
    assert r.returncode == 0, r.stderr[-3000:]
    assert r.stdout.split() == ["0"] * 14, r.stdout



def _two_levels():
    return pd.DataFrame({("a", "x"): [1.0, None, 3.0, 4.0, 5.0], ("a", "y"): ["p", None, "q", "r", "s"],
                         ("b", "x"): [2.0, None, 3.0, 4.0, 5.0], ("c", "z"): [1.0, None, 2.0, 4.0, 9.0]})


@pytest.mark.parametrize("technique", ["delete", "custom", "minimum", "average", "maximum", "polynomial"])
@pytest.mark.parametrize("names, labels", [
    (["a"], [("a", "x"), ("a", "y")]),
    (["b"], [("b", "x")]),
    ([("c", "z"), "a"], [("c", "z"), ("a", "x"), ("a", "y")]),
], ids=["two under it", "one under it", "with a full label"])
def test_a_first_level_name_stands_for_every_column_under_it(wc, technique, names, labels):
    # As pandas' df["a"] and DELETE_COLUMNS read it; before, `delete` failed
    # with pandas' KeyError ['a'], the statistics with "'DataFrame' object
    # has no attribute 'dtype'", `custom` with "Columns must be same length
    # as key".
    params = {"HANDLE_MISSING_CUSTOM_VALUE": "7"}
    want = wc.run_step(_two_levels(), missing(technique, COLUMN_LIST=labels, **params))
    got = wc.run_step(_two_levels(), missing(technique, COLUMN_LIST=names, **params))
    pd.testing.assert_frame_equal(got, want)
    assert not want.equals(_two_levels())


@pytest.mark.parametrize("value", ["7", "x", "mapping"], ids=["number", "text", "mapping"])
@pytest.mark.parametrize("levels, names, labels", [
    (2, [("a", "x"), "a"], [("a", "x"), ("a", "y")]),
    (2, ["a", ("c", "z"), "a"], [("a", "x"), ("a", "y"), ("c", "z")]),
    (2, [("a", "y"), ("a", "y")], [("a", "y")]),
    (1, ["a y", "a x", "a y"], ["a y", "a x"]),
], ids=["label and its name", "name twice", "label twice", "one level"])
def test_a_column_listed_twice_is_filled_once(wc, value, levels, names, labels):
    # pandas set a key repeating a label as a column for each ("Columns must
    # be same length as key"; a mapping on pandas 2.2 recursed without end).
    import warnings

    def frame():
        df = _two_levels()
        return df if levels == 2 else df.set_axis([" ".join(c) for c in df.columns], axis=1)

    if value == "mapping":
        value = {("a", "y"): "k", ("a", "x"): 9} if levels == 2 else {"a x": 9, "a y": "k"}
    params = {"HANDLE_MISSING_CUSTOM_VALUE": value}
    want = wc.run_step(frame(), missing("custom", COLUMN_LIST=labels, **params))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        got = wc.run_step(frame(), missing("custom", COLUMN_LIST=names, **params))
    pd.testing.assert_frame_equal(got, want)
    assert not want.equals(frame())


@pytest.mark.parametrize("technique", ["delete", "custom", "average"])
def test_a_first_level_name_no_column_is_under_is_no_column(wc, technique):
    df = _two_levels()
    with pytest.raises(KeyError, match="no column 'd'"):
        wc.run_step(df, missing(technique, COLUMN_LIST=["a", "d"], HANDLE_MISSING_CUSTOM_VALUE="7"))
    pd.testing.assert_frame_equal(df, _two_levels())


TWO = [("b", "x"), ("a", "y"), ("c", "z"), ("a", "x")]
THREE = [("b", "x", 0), ("a", "y", 1), ("c", "z", 2), ("a", "x", 0), ("a", "x", 3)]


@pytest.mark.parametrize("technique", ["delete", "custom", "average"])
@pytest.mark.parametrize("columns, names, labels", [
    (TWO, [("a",)], [("a", "y"), ("a", "x")]),
    (THREE, [("a", "x")], [("a", "x", 0), ("a", "x", 3)]),
    (THREE, [("a",), ("b", "x", 0)], [("a", "y", 1), ("a", "x", 0), ("a", "x", 3), ("b", "x", 0)]),
], ids=["1 of 2 levels", "2 of 3 levels", "with a full label"])
def test_a_partial_key_over_unsorted_levels_takes_its_columns_without_a_warning(wc, technique, columns, names,
                                                                               labels):
    # Columns not sorted by their levels: pandas' get_loc of a partial key
    # warns "indexing past lexsort depth may impact performance" (warnings
    # fail the tests), which the step is not to pass on.
    cells = {k: [float(k), None, 2.0, None if k % 2 else 3.0, 4.0] for k in range(len(columns))}
    df = pd.DataFrame(cells).set_axis(pd.MultiIndex.from_tuples(columns), axis=1)
    assert not df.columns.is_monotonic_increasing
    params = {"HANDLE_MISSING_CUSTOM_VALUE": "7"}
    want = wc.run_step(df.copy(), missing(technique, COLUMN_LIST=labels, **params))
    got = wc.run_step(df.copy(), missing(technique, COLUMN_LIST=names, **params))
    pd.testing.assert_frame_equal(got, want)
    assert not want.equals(df)
    with pytest.raises(KeyError, match="no column"):
        wc.run_step(df, missing(technique, COLUMN_LIST=[("q",)], **params))


def _float_frames():
    base = pd.DataFrame({"a": [1.0, np.nan, 3.0], "b": [np.nan, 2.0, np.nan]}, index=["x", "y", "z"])
    noted = base.copy()
    noted.attrs["source"] = "sensor"
    return {
        "one block": base,
        "two blocks": base.assign(c=[np.nan, 5.0, 6.0]),
        "named axes": base.rename_axis("row").rename_axis("col", axis=1),
        "two-level labels": base.set_axis(pd.MultiIndex.from_tuples([("m", "a"), ("m", "b")]), axis=1),
        "repeated label": base.set_axis(["a", "a"], axis=1),
        "attrs": noted,
        "no repeated labels allowed": base.set_flags(allows_duplicate_labels=False),
        "big-endian": base.astype(">f8"),
        "no rows": base.iloc[:0],
        "with an int column": base.assign(i=[1, 2, 3]),
    }


@pytest.mark.parametrize("name", list(_float_frames()))
@pytest.mark.parametrize("fill, value", [("0", 0), ("-2.5", -2.5), ("12345678901234567891", 12345678901234567168)])
def test_a_frame_of_floats_fills_as_pandas_fills_it(wc, name, fill, value):
    """A frame of 64-bit floats is filled over its array at once: the cells,
    the types, the labels and what pandas' fillna carries over (attrs, the
    flag against repeated labels) are pandas' own, and the input keeps its
    missing cells."""
    import warnings

    df = _float_frames()[name]
    before = df.copy()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        got = wc.run_step(df, missing("custom", HANDLE_MISSING_CUSTOM_VALUE=fill))
    want = df.fillna(value)
    pd.testing.assert_frame_equal(got, want, check_exact=True)
    assert got.attrs == want.attrs
    assert got.flags.allows_duplicate_labels == want.flags.allows_duplicate_labels
    assert got.columns.names == want.columns.names and got.index.name == want.index.name
    pd.testing.assert_frame_equal(df, before)
    if len(got):
        got.iloc[0, 0] = 99.0  # the result owns its cells
        pd.testing.assert_frame_equal(df, before)


@pytest.mark.parametrize("fill", ["0", "2.5", "abc"])
@pytest.mark.parametrize("listed", [False, True])
@pytest.mark.parametrize("kinds", [("float64", "dates", "string", "object", "int64"),
                                   ("float32", "string[pyarrow]", "all None", "float64 full"),
                                   ("Int64", "bool", "object ints", "dates full")])
def test_repeated_labels_fill_each_column_as_a_label_of_its_own_would(wc, fill, listed, kinds):
    """A label that names several columns of different types: each column is
    filled, cast or refused as it is under a label of its own (the label's
    columns were read as one column, and the step failed with
    AttributeError). Listed, the label takes in every column it names."""
    import warnings

    columns = _kinds()
    labels = ["a", "b", "a", "a", "b"][: len(kinds)]
    df = pd.DataFrame({f"{label}{i}": columns[k] for i, (label, k) in enumerate(zip(labels, kinds))})
    unique = list(df.columns)
    repeated = df.set_axis(labels, axis=1)
    before = repeated.copy()
    on_repeated = {"HANDLE_MISSING_CUSTOM_VALUE": fill}
    on_unique = dict(on_repeated)
    if listed:
        on_repeated["COLUMN_LIST"] = ["a"]
        on_unique["COLUMN_LIST"] = [name for name in unique if name.startswith("a")]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        try:
            want = wc.run_step(df.copy(), missing("custom", **on_unique))
        except (TypeError, ValueError) as e:
            with pytest.raises(type(e)) as got:
                wc.run_step(repeated.copy(), missing("custom", **on_repeated))
            assert str(got.value) == str(e)
            return
        got = wc.run_step(repeated.copy() if listed else repeated, missing("custom", **on_repeated))
    pd.testing.assert_frame_equal(got, want.set_axis(labels, axis=1), check_exact=True)
    pd.testing.assert_frame_equal(repeated, before)


@pytest.mark.parametrize("label", [True, False])
@pytest.mark.parametrize("technique, first", [("custom", [0.0, 1.0]), ("average", [1.0, 1.0]), ("delete", [1.0])])
@pytest.mark.parametrize("engine", ["pandas", "dask"])
def test_a_column_labelled_with_a_truth_is_filled_as_a_label(label, technique, first, engine):
    # pandas reads the list [True] as a mask of the columns.
    from moravelcore.steps import Step, StepParam as SP, StepType as ST

    df = pd.DataFrame({label: [None, 1.0], "b": [None, 2.0]})
    if engine == "dask":
        import dask.dataframe as dd

        df = dd.from_pandas(df, npartitions=1)
    step = Step(ST.HANDLE_MISSING, {SP.HANDLE_MISSING_TECHNIQUE: technique, SP.COLUMN_LIST: [label],
                                    SP.HANDLE_MISSING_CUSTOM_VALUE: 0.0})
    out = WrangleC().run_step(df, step)
    out = out.compute() if engine == "dask" else out
    assert list(out.columns) == [label, "b"]
    assert out[label].tolist() == first
    assert out["b"].isna().tolist() == ([False] if technique == "delete" else [True, False])
