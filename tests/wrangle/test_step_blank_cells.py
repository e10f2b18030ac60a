"""A blank cell in a column that a step reads: the step does not fail for it,
the rows without a blank give what they give without it, and the blank row
gives what pandas' own method gives for that column.

Each step kind that reads a column's values runs on a column holding one
blank, of every kind a column shows one: read_csv's NaN among texts and
numbers, None among objects, pandas' NA in Arrow texts and nullable numbers
and truths, NaT among dates, pandas 3's own missing text. The reference is
pandas' own idiom, on the frame as the engine holds it (Dask makes its own
texts of object columns); where the step's own rules decide (the codes of a
map, a change of type), the same step on the column without the blank."""
import io
import json

import numpy as np
import pandas as pd
import pytest

from moravelcore.req_base import InMemoryConnConf
from moravelcore.steps import Step, StepParam, StepType
from moravelcore.wrangle import WrangleC

from tests.support.fresh import run_fresh

PANDAS3 = int(pd.__version__.split(".")[0]) >= 3

# Row 1 is the blank; row 3 repeats row 0, so groups and codes repeat too.
CSV = "t,x,d\nab,1.5,2020-01-02\n,,\nc d,3.0,2021-03-04\nab,1.5,2020-01-02\n"


def read_csv_column(name):
    return pd.read_csv(io.StringIO(CSV), parse_dates=["d"])[name]


def texts(blank, dtype):
    return lambda: pd.Series(["ab", blank, "c d", "ab"], dtype=dtype)


# (id, kind of values, the column with row 1 blank)
COLUMNS = [
    ("read_csv texts", "text", lambda: read_csv_column("t")),
    ("None among texts", "text", texts(None, object)),
    ("NA in Arrow texts", "text", texts(pd.NA, "string[pyarrow]")),
    ("read_csv numbers", "number", lambda: read_csv_column("x")),
    ("NA in Int64", "number", lambda: pd.Series([1, pd.NA, 3, 1], dtype="Int64")),
    ("NA in Float64", "number", lambda: pd.Series([1.5, pd.NA, 3.0, 1.5], dtype="Float64")),
    ("read_csv dates", "date", lambda: read_csv_column("d")),
    ("NA in boolean", "truth", lambda: pd.Series([True, pd.NA, False, True], dtype="boolean")),
]
if PANDAS3:
    COLUMNS.append(("pandas 3 str", "text", texts(np.nan, "str")))

RIGHT = pd.DataFrame({"k": ["ab", "c d", "zz"], "w": [10, 20, 30]})
RIGHT_KEY = "RIGHT"  # the idiom's right-hand frame, as the engine holds it


def mk(kind, **params):
    return Step(StepType[kind], {StepParam[k]: v for k, v in params.items()})


def frame(column):
    return pd.DataFrame({"c": column, "g": ["x", "y", "x", "y"], "n": [1, 2, 3, 4]})


def held(mask):
    """A mask's rows that hold: a missing truth holds for no row, as in a query."""
    return np.array([False if pd.isna(v) else bool(v) for v in mask], dtype=bool)


def flat(res):
    res.columns = ["_".join(c) for c in res.columns]
    return res.reset_index()


# Steps whose result pandas' own idiom gives: (id, kinds, step, idiom).
IDIOMS = [
    ("sort", None, mk("SORT", COLUMN_LIST=["c"]), lambda df: df.sort_values("c")),
    ("sort descending", None, mk("SORT", COLUMN_LIST=["c"], ASCENDING_LIST=[False]),
     lambda df: df.sort_values("c", ascending=False)),
    ("filter blank", None, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] == BLANK"), lambda df: df[df["c"].isna()]),
    ("filter not blank", None, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] != BLANK"),
     lambda df: df[df["c"].notna()]),
    ("filter equal", {"text"}, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] == 'ab'"),
     lambda df: df[held(df["c"] == "ab")]),
    ("filter greater", {"text"}, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] > 'b'"),
     lambda df: df[held(df["c"] > "b")]),
    ("filter startswith", {"text"}, mk("RUN_FILTER", FILTER_EXPRESSION="col[c].startswith('a')"),
     lambda df: df[held(df["c"].str.startswith("a"))]),
    ("filter number", {"number"}, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] + 1 > 2"),
     lambda df: df[held(df["c"] + 1 > 2)]),
    ("filter date", {"date"}, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] > '2020-06-01'"),
     lambda df: df[held(df["c"] > "2020-06-01")]),
    ("group by it", None, mk("GROUP_BY", COLUMN_LIST=["c"], GROUP_BY_AGG_DICT={"n": ["sum", "count"]}),
     lambda df: flat(df.groupby("c").agg({"n": ["sum", "count"]}))),
    ("aggregate it", None,
     mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={"c": ["count", "nunique", "first", "last"]}),
     lambda df: flat(df.groupby("g").agg({"c": ["count", "nunique", "first", "last"]}))),
    ("sum it", {"number"},
     mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={"c": ["sum", "mean", "median", "std", "min", "idxmin"]}),
     lambda df: flat(df.groupby("g").agg({"c": ["sum", "mean", "median", "std", "min", "idxmin"]}))),
    # pandas 2 fails on the min of objects holding a blank among texts; the
    # step skips it, as pandas does for numbers and pandas 3 for its texts
    ("text extremes", {"text"}, mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={"c": ["min", "max", "count"]}),
     lambda df: flat(df.dropna(subset=["c"]).groupby("g").agg({"c": ["min", "max"]})).assign(
         c_count=df.groupby("g")["c"].count().to_numpy())),
    ("date extremes", {"date"}, mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={"c": ["min", "max"]}),
     lambda df: flat(df.groupby("g").agg({"c": ["min", "max"]}))),
    ("one-hot", None, mk("ONE_HOT", COLUMN_NAME="c", COLUMN_PREFIX="c"),
     lambda df: df.join(pd.get_dummies(df["c"], prefix="c"))),
    ("join left", {"text"},
     mk("JOIN", CONN_CONF=InMemoryConnConf(df=RIGHT), LEFT_KEY_COLUMN_NAME="c", RIGHT_KEY_COLUMN_NAME="k",
        JOIN_TECHNIQUE="left", JOIN_SUFFIX_FOR_OVERLAP="_r", JOIN_SUMMARY_COLUMN=False),
     lambda df, right: df.merge(right, left_on="c", right_on="k", how="left")),
    ("join inner", {"text"},
     mk("JOIN", CONN_CONF=InMemoryConnConf(df=RIGHT), LEFT_KEY_COLUMN_NAME="c", RIGHT_KEY_COLUMN_NAME="k",
        JOIN_TECHNIQUE="inner", JOIN_SUFFIX_FOR_OVERLAP="_r", JOIN_SUMMARY_COLUMN=False),
     lambda df, right: df.merge(right, left_on="c", right_on="k", how="inner")),
]

# Steps whose values their own rules give, row by row: (id, kinds, step,
# the columns it writes). Rows 0, 2 and 3 give what they give without the
# blank; the blank row stays missing in every column written.
ROWWISE = [
    ("split", {"text"}, mk("SPLIT_COLUMN", COLUMN_NAME="c", SPLIT_USING=" "), ["c_1", "c_2"]),
    ("split once", {"text"}, mk("SPLIT_COLUMN", COLUMN_NAME="c", SPLIT_USING=" ", NUMBER_OF_SPLITS=1),
     ["c_1", "c_2"]),
    ("replace a text", {"text"}, mk("UPDATE_VALUES", COLUMN_NAME="c", OLD_VALUE="ab", NEW_VALUE="X"), ["c"]),
    ("replace a number", {"number"}, mk("UPDATE_VALUES", COLUMN_NAME="c", OLD_VALUE=1.5, NEW_VALUE=7), ["c"]),
    ("replace a truth", {"truth"}, mk("UPDATE_VALUES", COLUMN_NAME="c", OLD_VALUE=True, NEW_VALUE=False), ["c"]),
    ("as text", None, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Text"), ["c"]),
    ("as decimal", {"number", "date"}, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Decimal"), ["c"]),
    ("as date", {"date"}, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Date Time"), ["c"]),
    # The blank's own truth is the type change's rule (pandas reads NaN as
    # true; nullable numbers keep it missing, see below); the column is
    # truths all the same.
    ("as truth", {"number", "truth"}, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Boolean"), "truths"),
]


def table(entries):
    out = []
    for ident, kinds, st, extra in entries:
        for label, kind, column in COLUMNS:
            if kinds is None or kind in kinds:
                out.append(pytest.param(st, extra, column, id=f"{ident}-{label}"))
    return out


class Pandas:
    @staticmethod
    def of(df):
        return df

    @staticmethod
    def back(df):
        return df


class Dask:
    @staticmethod
    def of(df):
        dd = pytest.importorskip("dask.dataframe")
        return dd.from_pandas(df, npartitions=2)

    @staticmethod
    def back(df):
        return df.compute()


ENGINES = [pytest.param(Pandas, id="pandas"), pytest.param(Dask, id="dask")]


def run(engine, df, st):
    res = WrangleC().run_step(engine.of(df.copy()), st)
    if engine is Dask and st.step_type == StepType.SORT:
        # A sort's bounds, which Dask reads from its key's quantiles when
        # anything asks for them: a later concat or merge, or the step itself
        # while a distributed scheduler runs in this process.
        assert len(res.divisions) == res.npartitions + 1
    return engine.back(res)


def equal(a, b):
    return (pd.isna(a) and pd.isna(b)) if pd.isna(a) or pd.isna(b) else bool(a == b)


def same_frames(got, want):
    got, want = got.reset_index(drop=True), want.reset_index(drop=True)
    pd.testing.assert_frame_equal(got, want, check_dtype=True)


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("st, idiom, column", table(IDIOMS))
def test_a_blank_cell_gives_what_pandas_own_method_gives(engine, st, idiom, column):
    df = frame(column())
    # The frames as the engine holds them: Dask makes Arrow texts of objects.
    held = engine.back(engine.of(df.copy()))
    got = run(engine, df, st)
    if idiom.__code__.co_argcount == 2:
        want = idiom(held.copy(), engine.back(engine.of(RIGHT.copy())))
    else:
        want = idiom(held.copy())
    assert list(got.columns) == list(want.columns)
    kind = st.step_type
    if engine is Dask and kind in (StepType.SORT, StepType.GROUP_BY, StepType.JOIN):
        # Dask orders neither equal keys nor groups as pandas does; where the
        # blank goes is what counts here
        if kind == StepType.SORT:
            assert [equal(a, b) for a, b in zip(got["c"], want["c"])] == [True] * len(want)
        by = list(want.columns[:1]) + (["n"] if "n" in want.columns else [])
        got, want = got.sort_values(by, na_position="last"), want.sort_values(by, na_position="last")
    same_frames(got, want)


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("blank", [None, np.nan], ids=["None", "NaN"])
def test_text_extremes_of_a_group_of_blanks_are_missing(engine, blank):
    df = pd.DataFrame({"g": ["x", "y", "x", "z", "y"], "c": ["b", blank, "a", "q", blank], "n": [1, 2, 3, 4, 5]})
    got = run(engine, df, mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={
        "n": ["min"], "c": ["max", "nunique", "min", "first", "count", "size", "last"]})).sort_values(
        "g", ignore_index=True)
    assert list(got.columns) == ["g", "n_min", "c_max", "c_nunique", "c_min", "c_first", "c_count", "c_size",
                                 "c_last"]
    assert got["n_min"].tolist() == [1, 2, 4]
    assert got[["c_nunique", "c_count", "c_size"]].values.tolist() == [[2, 2, 2], [0, 0, 2], [1, 1, 1]]
    for name, want in [("c_max", ["b", None, "q"]), ("c_min", ["a", None, "q"]), ("c_first", ["b", None, "q"]),
                       ("c_last", ["a", None, "q"])]:
        assert [None if pd.isna(v) else v for v in got[name]] == want, name


# Texts take their extremes from the frame's own grouping, other objects from
# pandas' grouping of the present cells: either way pandas' values and types
# of the present cells, a group of blanks alone missing, a row whose key is
# missing in no group.
@pytest.mark.parametrize("cells", [
    ["b", None, "a", "q", np.nan, "é", "a"],
    [3, None, 1, 7, np.nan, 9, 1],
], ids=["texts", "numbers"])
def test_object_extremes_are_pandas_own_of_the_present_cells(cells):
    df = pd.DataFrame({"g": ["x", "y", "x", "z", "y", None, "x"], "c": pd.Series(cells, dtype=object)})
    got = run(Pandas, df, mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={"c": ["max", "min"]}))
    want = df.dropna(subset=["c"]).groupby("g")["c"].agg(["max", "min"]).reindex(df.groupby("g").size().index)
    want.columns = ["c_max", "c_min"]
    pd.testing.assert_frame_equal(got, want.reset_index())


# A file read into pandas' nullable or Arrow types (read_csv's
# dtype_backend), row 1 blank: (id, dtype_backend, step, idiom).
TYPED_CSV = "t,b,n\nab,True,1\n,,2\nc d,False,3\nab,True,4\n"
TYPED_READS = [
    # pandas' query reads == and != of a text as isin: the blank is unequal
    ("nullable texts !=", "numpy_nullable", mk("RUN_FILTER", FILTER_EXPRESSION="col[t] != 'ab'"),
     lambda df: df.query("t != 'ab'")),
    ("nullable texts not ==", "numpy_nullable", mk("RUN_FILTER", FILTER_EXPRESSION="not col[t] == 'ab'"),
     lambda df: df.query("not t == 'ab'")),
    ("nullable texts ==", "numpy_nullable", mk("RUN_FILTER", FILTER_EXPRESSION="'ab' == col[t]"),
     lambda df: df.query("'ab' == t")),
    ("Arrow texts split", "pyarrow", mk("SPLIT_COLUMN", COLUMN_NAME="t", SPLIT_USING=" "),
     lambda df: df.join(df["t"].str.split(" ", expand=True).rename(columns={0: "t_1", 1: "t_2"}))),
    ("Arrow truths sort", "pyarrow", mk("SORT", COLUMN_LIST=["b"]), lambda df: df.sort_values("b")),
    ("Arrow truths sort descending", "pyarrow", mk("SORT", COLUMN_LIST=["b"], ASCENDING_LIST=[False]),
     lambda df: df.sort_values("b", ascending=False)),
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("backend, st, idiom", [pytest.param(*c[1:], id=c[0]) for c in TYPED_READS])
def test_a_blank_cell_read_into_nullable_types_gives_what_pandas_gives(engine, backend, st, idiom):
    # Dask failed to split Arrow's texts on pandas 2 (whose own split of no
    # text fails: Dask's sample) and to sort by Arrow's truths; pandas'
    # nullable texts dropped the blank row under !=.
    df = pd.read_csv(io.StringIO(TYPED_CSV), dtype_backend=backend)
    want = idiom(engine.back(engine.of(df.copy())))
    got = run(engine, df, st)
    if engine is Dask and st.step_type == StepType.SORT:  # equal keys in an order of Dask's own
        assert [equal(a, b) for a, b in zip(got["b"], want["b"])] == [True] * len(want)
        got, want = got.sort_values(["b", "n"]), want.sort_values(["b", "n"])
    same_frames(got, want)


def test_a_split_of_arrow_texts_all_blank_gives_one_blank_segment():
    # pandas 3's split; pandas 2's own fails on Arrow's texts without a text
    pa = pytest.importorskip("pyarrow")
    df = pd.DataFrame({"t": pd.Series([None, None], dtype=pd.ArrowDtype(pa.string())), "n": [1, 2]})
    got = WrangleC().run_step(df, mk("SPLIT_COLUMN", COLUMN_NAME="t", SPLIT_USING=" "))
    same_frames(got, df.assign(t_1=df["t"]))


@pytest.mark.parametrize("label, kind, column", COLUMNS, ids=[c[0] for c in COLUMNS])
def test_a_dask_sort_has_bounds_with_a_blank_key(label, kind, column):
    # A partition a row: the blank's holds no present key. Dask's quantiles
    # of nullable numbers and truths failed on their NA (truths' in every
    # partition, numbers' where a partition holds only the blank).
    dd = pytest.importorskip("dask.dataframe")
    df = frame(column())
    held = dd.from_pandas(df.copy(), npartitions=4).compute()
    for ascending in (True, False):
        res = WrangleC().run_step(dd.from_pandas(df.copy(), npartitions=4),
                                  mk("SORT", COLUMN_LIST=["c"], ASCENDING_LIST=[ascending]))
        assert len(res.divisions) == res.npartitions + 1
        got, want = res.compute(), held.sort_values("c", ascending=ascending)
        assert got["c"].dtype == want["c"].dtype
        assert [equal(a, b) for a, b in zip(got["c"], want["c"])] == [True] * len(want), (ascending, got)
        assert sorted(got["n"]) == [1, 2, 3, 4]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("st, written, column", table(ROWWISE))
def test_a_blank_cell_keeps_the_other_rows_and_stays_blank(engine, st, written, column):
    df = frame(column())
    whole = df.copy()
    whole.loc[1, "c"] = whole.loc[0, "c"]  # the same column, its blank row filled
    got = run(engine, df, st)
    without = run(engine, whole, st)
    assert list(got.columns) == list(without.columns)
    made = [c for c in got.columns if c not in ("g", "n")]
    for c in made:
        for i in (0, 2, 3):
            assert equal(got[c].iloc[i], without[c].iloc[i]), (c, i, got[c].iloc[i], without[c].iloc[i])
    if written == "truths":
        assert pd.api.types.is_bool_dtype(got["c"].dtype), got["c"].dtype
        return
    for c in written:
        assert pd.isna(got[c].iloc[1]), (c, got[c].iloc[1])


# A categorical mapped one to one stays categorical with its blank, which
# refused the blank's code as a new category (pandas: float categories; Dask:
# any partition whose cells take every code but the blank's)
CATEGORICALS = [
    ("NaN in a categorical", "category", lambda: pd.Series(["ab", None, "c d", "ab"], dtype="category")),
    ("NaN in a categorical of numbers", "category", lambda: pd.Series([1.5, None, 3.0, 1.5], dtype="category")),
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("label, kind, column", COLUMNS + CATEGORICALS, ids=[c[0] for c in COLUMNS + CATEGORICALS])
def test_a_blank_cell_has_a_code_of_its_own(engine, label, kind, column):
    st = mk("CATEGORICAL_MAP", COLUMN_NAME="c", COLUMN_SUFFIX="code")
    got = run(engine, frame(column()), st)["c_code"]
    codes = list(got)
    # every row coded, in whole numbers; the blank's code is no value's
    assert pd.api.types.is_integer_dtype(got.dtype), got.dtype
    # pandas' type of codes for the column's type (from pandas 3: Int64 of nullable numbers and truths; Dask gave
    # int64); texts int64 on Dask, which holds them all as Arrow texts
    if kind != "text":
        assert got.dtype == run(Pandas, frame(column()), st)["c_code"].dtype
    assert codes[0] == codes[3] and len({codes[0], codes[1], codes[2]}) == 3, codes
    if engine is Pandas:  # codes in the order the values come
        assert codes == [1, 2, 3, 1]


def test_the_codes_of_a_blank_are_the_ones_the_mapping_says(capsys):
    # pandas' map finds NaN's code but not NA's or None's among numbers: the
    # blank row lost its code and the column became floats.
    for column in (pd.Series([1, pd.NA, 3, 1], dtype="Int64"), pd.Series([1, None, 3, 1], dtype=object)):
        got = WrangleC().run_step(frame(column), mk("CATEGORICAL_MAP", COLUMN_NAME="c", COLUMN_SUFFIX="code"))
        assert list(got["c_code"]) == [1, 2, 3, 1]
        assert f"{column.iloc[1]!r}: 2" in capsys.readouterr().out


@pytest.mark.parametrize("engine", ENGINES)
def test_a_missing_date_is_no_integer(engine):
    # A missing date's nanoseconds would be the smallest integer: refused as
    # any missing cell is for an Integer column, and missing as a decimal.
    df = frame(read_csv_column("d"))
    with pytest.raises(ValueError, match="NaT"):
        run(engine, df, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Integer"))
    got = run(engine, df, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Decimal"))["c"]
    # the dates' own unit: nanoseconds on pandas 2, as read on pandas 3, in
    # whole numbers (Dask's floats cut a date's nanoseconds past 2^53)
    assert pd.isna(got.iloc[1]) and got.iloc[0] == pd.to_numeric(df["c"].dropna()).iloc[0]
    assert got.dtype == "Int64"
    late = pd.DataFrame({"c": pd.to_datetime(["2020-01-02 00:00:00.000000001", None]), "n": [1, 2]})
    exact = run(engine, late, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Decimal"))["c"]
    assert exact.iloc[0] == pd.Timestamp("2020-01-02 00:00:00.000000001").value
    if engine is Pandas:
        with pytest.raises(ValueError, match="1 cell is missing, and an Integer column holds no missing cell"):
            run(engine, df, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Integer"))


# (id, dtype, cells with row 1 blank, the pandas engine's type of them,
# their truths, how Dask reads them: "nullable" as pandas' nullable truths,
# "texts" as its own texts, None where its texts are not these cells)
NULLABLE_TRUTH_SOURCES = [
    ("Int64", "Int64", [2, pd.NA, 0, 1], "boolean", [True, None, False, True], "nullable"),
    ("Float64", "Float64", [2, pd.NA, 0, 1], "boolean", [True, None, False, True], "nullable"),
    ("UInt8", "UInt8", [2, pd.NA, 0, 1], "boolean", [True, None, False, True], "nullable"),
    ("int64[pyarrow]", "int64[pyarrow]", [2, pd.NA, 0, 1], "boolean", [True, None, False, True], "nullable"),
    ("boolean", "boolean", [True, pd.NA, False, True], "boolean", [True, None, False, True], "nullable"),
    # pandas' astype(bool) refuses the blank and the step keeps the column
    ("bool[pyarrow]", "bool[pyarrow]", [True, pd.NA, False, True], "bool[pyarrow]", [True, None, False, True],
     "nullable"),
    # Texts beside pandas' NA: astype(bool) refused the column, which the
    # step left as it was, saying it succeeded.
    ("string", "string[python]", ["a", pd.NA, "", "0"], "boolean", [True, None, False, True], "texts"),
    ("string[pyarrow]", "string[pyarrow]", ["a", pd.NA, "", "0"], "boolean", [True, None, False, True], "texts"),
    ("Arrow large_string", "large_string[pyarrow]", ["a", pd.NA, "", "0"], "boolean", [True, None, False, True],
     "texts"),
    ("objects with NA", object, ["a", pd.NA, "", "0"], "boolean", [True, None, False, True], "texts"),
    # The other cells as astype(bool) reads them without the NA: None
    # false, NaN true.
    ("objects with NA, None and NaN", object, [7, pd.NA, 0, None, np.nan, "", "x"], "boolean",
     [True, None, False, False, True, False, True], None),
]
if PANDAS3:
    # pandas' own truths: its missing text is NaN, which is true
    NULLABLE_TRUTH_SOURCES.append(("str", "str", ["a", np.nan, "", "0"], bool, [True, True, False, True], "texts"))


def truth_cases():
    for label, dtype, cells, pandas_type, truths, dask in NULLABLE_TRUTH_SOURCES:
        for engine in ENGINES:
            if engine.values[0] is Pandas or dask is not None:
                yield pytest.param(engine.values[0], dtype, cells, pandas_type, truths, dask,
                                   id=f"{engine.id}-{label}")


@pytest.mark.filterwarnings("ignore::moravelcore.wrangle.StepChangeWarning")  # texts' truths: said elsewhere
@pytest.mark.parametrize("engine, dtype, cells, pandas_type, truths, dask", list(truth_cases()))
def test_nullable_numbers_and_truths_with_a_blank_become_truths(engine, dtype, cells, pandas_type, truths, dask):
    # Dask read the blank as pandas' own missing text (False on pandas 2,
    # True on 3); numbers' blank did so on pandas too, which kept them
    # numbers. The blank stays missing, in pandas' nullable truths; without
    # one the pandas engine gives plain truths, as astype(bool) does, and
    # Dask declares its type before it reads a cell: nullable truths either
    # way, each partition computing the declared type. Dask's texts are its
    # own Arrow ones whatever the frame held: their blank is the running
    # pandas' own missing text (the README lists it).
    step = mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Boolean")
    n = len(cells)
    df = pd.DataFrame({"c": pd.Series(cells, dtype=dtype), "g": ["x", "y"] * (n // 2) + ["x"] * (n % 2),
                       "n": range(n)})
    blank = engine.of(df.copy())
    res = WrangleC().run_step(blank, step)
    got = engine.back(res)["c"]
    if engine is Dask:
        assert res["c"].dtype == got.dtype
    if engine is Dask and dask == "texts":
        assert got.dtype == bool
        truths = [PANDAS3 if t is None else t for t in truths]
    else:
        assert got.dtype == (pandas_type if engine is Pandas else "boolean")
    assert [None if pd.isna(v) else bool(v) for v in got] == truths
    present = [c for c in cells if not (c is pd.NA or c is None or c is np.nan)]
    whole = run(engine, frame(pd.Series([present[0], present[0], present[1], present[2]], dtype=dtype)), step)["c"]
    assert whole.dtype == (bool if engine is Pandas or dask == "texts" else "boolean")
    assert list(whole) == [truths[0], truths[0], truths[2], truths[3]]


# On Spark (a step costs about a second there): the columns as read_csv
# gives them, each step's values as pandas gives them for the same frame.
# pandas-on-Spark holds every blank as its null, and orders neither equal
# keys nor groups: the rows are compared as sets, the sort's blank by place.
SPARK_STEPS = [
    ("sort", None, mk("SORT", COLUMN_LIST=["c"])),
    ("filter blank", None, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] == BLANK")),
    ("filter not blank", None, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] != BLANK")),
    ("filter equal", {"text"}, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] == 'ab'")),
    ("filter startswith", {"text"}, mk("RUN_FILTER", FILTER_EXPRESSION="col[c].startswith('a')")),
    ("filter number", {"number"}, mk("RUN_FILTER", FILTER_EXPRESSION="col[c] + 1 > 2")),
    ("group by it", None, mk("GROUP_BY", COLUMN_LIST=["c"], GROUP_BY_AGG_DICT={"n": ["sum", "count"]})),
    ("aggregate it", None, mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={"c": ["count", "nunique"]})),
    ("map", None, mk("CATEGORICAL_MAP", COLUMN_NAME="c", COLUMN_SUFFIX="code")),
    ("split", {"text"}, mk("SPLIT_COLUMN", COLUMN_NAME="c", SPLIT_USING=" ")),
    ("replace a text", {"text"}, mk("UPDATE_VALUES", COLUMN_NAME="c", OLD_VALUE="ab", NEW_VALUE="X")),
    ("as text", {"text", "number"}, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Text")),
    ("as decimal", {"number"}, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Decimal")),
]
SPARK_COLUMNS = [c for c in COLUMNS if c[0].startswith("read_csv")]


def cells(df):
    """The frame's rows as plain values, a blank as None."""
    return [tuple(None if pd.isna(v) else v.item() if hasattr(v, "item") else v for v in row)
            for row in df.itertuples(index=False)]


@pytest.mark.slow
@pytest.mark.parametrize("label, kind, column", SPARK_COLUMNS, ids=[c[0] for c in SPARK_COLUMNS])
def test_a_blank_cell_on_spark_gives_what_pandas_gives(ps, label, kind, column):
    df = frame(column())
    problems = []
    for ident, kinds, st in SPARK_STEPS:
        if kinds is not None and kind not in kinds:
            continue
        want = WrangleC().run_step(df.copy(), st)
        try:
            got = WrangleC().run_step(ps.from_pandas(df.copy()), st).to_pandas()
        except Exception as e:  # noqa: BLE001 - each failure is the table's finding
            problems.append(f"{ident}: the step failed: {e!r}")
            continue
        if list(got.columns) != list(want.columns):
            problems.append(f"{ident}: columns {list(got.columns)}, pandas {list(want.columns)}")
        elif st.step_type == StepType.SORT and [v is None for v in cells(got[["c"]])] != [
                v is None for v in cells(want[["c"]])]:
            problems.append(f"{ident}: the blank's place {cells(got[['c']])}, pandas {cells(want[['c']])}")
        elif st.step_type == StepType.CATEGORICAL_MAP:
            # Spark numbers the values in an order of its own: each its code
            codes = list(got["c_code"])
            if codes[0] != codes[3] or len({codes[0], codes[1], codes[2]}) != 3:
                problems.append(f"{ident}: the codes {codes}")
        elif sorted(cells(got), key=repr) != sorted(cells(want), key=repr):
            problems.append(f"{ident}: {cells(got)}, pandas {cells(want)}")
    assert not problems, "\n".join(problems)


# (id, read_csv's dtype_backend or None, the column read, the step)
SPARK_TYPED = [
    ("map read_csv truths", None, "b", mk("CATEGORICAL_MAP", COLUMN_NAME="c", COLUMN_SUFFIX="code")),
    ("map nullable truths", "numpy_nullable", "b", mk("CATEGORICAL_MAP", COLUMN_NAME="c", COLUMN_SUFFIX="code")),
    ("Boolean of nullable integers", "numpy_nullable", "i",
     mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Boolean")),
    ("Boolean of nullable decimals", "numpy_nullable", "x",
     mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Boolean")),
    ("a date removed beside a blank", None, "d",
     mk("UPDATE_VALUES", COLUMN_NAME="c", OLD_VALUE=pd.Timestamp("2020-01-02"), NEW_VALUE=None)),
]


@pytest.mark.slow
def test_a_blank_truth_or_nullable_number_on_spark_gives_what_pandas_gives(ps):
    # Spark refused the map of truths (its CASE's default was a missing
    # truth beside the codes), blank or not; "Boolean" of nullable numbers
    # holding a blank kept the numbers, saying it succeeded; a date removed
    # failed in pandas-on-Spark's replace.
    csv = "b,i,x,d\nTrue,2,1.5,2020-01-02\n,,,\nFalse,0,0.0,2021-03-04\nTrue,2,1.5,2020-01-02\n"
    problems = []
    for ident, backend, name, st in SPARK_TYPED:
        read = pd.read_csv(io.StringIO(csv), parse_dates=["d"], **({"dtype_backend": backend} if backend else {}))
        df = frame(read[name])
        want = WrangleC().run_step(df.copy(), st)
        got = WrangleC().run_step(ps.from_pandas(df.copy()), st).to_pandas()
        if st.step_type == StepType.CATEGORICAL_MAP:  # codes in Spark's order: each value its own
            codes = list(got["c_code"])
            if codes[0] != codes[3] or len({codes[0], codes[1], codes[2]}) != 3:
                problems.append(f"{ident}: the codes {codes}")
        elif got["c"].dtype != want["c"].dtype or cells(got) != cells(want):
            problems.append(f"{ident}: {got['c'].dtype} {cells(got)}, pandas {want['c'].dtype} {cells(want)}")
    assert not problems, "\n".join(problems)


def test_dask_joins_of_frames_alike_but_for_their_nullable_types():
    # Dask names a pandas frame by a token that reads nullable cells as
    # objects: the second join's right-hand frame was the first one's, its
    # types and values with it (Float64's 1.5 came back as UInt8's 1).
    dd = pytest.importorskip("dask.dataframe")
    left = dd.from_pandas(pd.DataFrame({"c": ["ab", "c d", "zz"], "n": [1, 2, 3]}), npartitions=2)
    joined = []
    for dtype in ("UInt8", "Int32", "Float64"):
        right = pd.DataFrame({"k": ["ab", "zz"], "w": pd.array([1, pd.NA], dtype=dtype)})
        st = mk("JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME="c", RIGHT_KEY_COLUMN_NAME="k",
                JOIN_TECHNIQUE="inner", JOIN_SUFFIX_FOR_OVERLAP="_r", JOIN_SUMMARY_COLUMN=False)
        joined.append((dtype, right, WrangleC().run_step(left, st)))  # all kept alive
    for dtype, right, res in joined:
        assert list(right.columns) == ["k", "w"]
        got = res.compute().sort_values("c")
        assert list(res.columns) == ["c", "n", "k", "w"]
        assert res["w"].dtype == dtype and got["w"].dtype == dtype
        assert [None if pd.isna(v) else v for v in got["w"]] == [1, None]


OBJECT_CELLS = [
    ("numbers with None", [1, None, 0, 2]),
    ("numbers", [1, 3, 0, 2]),
    ("floats with NaN", [1.5, 0.0, np.nan, 2.0]),
    ("truths with None", [True, None, False, True]),
    ("truths", [True, False, False, True]),
    ("texts with None", ["a", None, "", "0"]),
    ("mixed", [1, "a", False, None, 0.0, "", True, 0]),
]


@pytest.mark.filterwarnings("ignore::moravelcore.wrangle.StepChangeWarning")
@pytest.mark.parametrize("cells", [c[1] for c in OBJECT_CELLS], ids=[c[0] for c in OBJECT_CELLS])
def test_dask_truths_of_objects_are_pandas_truths(cells):
    # Dask's from_pandas makes Arrow texts of object columns (its
    # "dataframe.convert-string"), and a text "0" or "False" is true as
    # pandas reads texts. A frame that keeps its objects gives what the
    # pandas engine gives for them, partition by partition, None false.
    dask = pytest.importorskip("dask")
    dd = pytest.importorskip("dask.dataframe")
    df = pd.DataFrame({"c": pd.Series(cells, dtype=object), "n": range(len(cells))})
    step = mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Boolean")
    want = WrangleC().run_step(df.copy(), step)["c"]
    with dask.config.set({"dataframe.convert-string": False}):
        ddf = dd.from_pandas(df.copy(), npartitions=2)
    assert ddf["c"].dtype == object
    res = WrangleC().run_step(ddf, step)
    got = res.compute()["c"]
    assert res["c"].dtype == got.dtype == want.dtype == bool
    assert list(got) == list(want)


BIG = 2**53  # float64 holds BIG and BIG + 2, not BIG + 1 or BIG + 3
SORT_KEYS = [
    ("Int64 beyond float64", pd.array([BIG + 3, pd.NA, BIG + 1, BIG, BIG + 2, -5], dtype="Int64")),
    ("UInt64 beyond float64", pd.array([BIG + 3, BIG + 1, pd.NA, BIG, BIG + 2, 7], dtype="UInt64")),
    ("int64[pyarrow]", pd.array([3, pd.NA, 1, -2, pd.NA, 1], dtype="int64[pyarrow]")),
    ("boolean", pd.array([True, pd.NA, False, True, pd.NA, False], dtype="boolean")),
]


@pytest.mark.parametrize("ascending", [[True, False], [False, True]], ids=["up-down", "down-up"])
@pytest.mark.parametrize("key", [k[1] for k in SORT_KEYS], ids=[k[0] for k in SORT_KEYS])
def test_a_dask_sort_by_a_nullable_key_and_another_is_pandas_order(key, ascending):
    # The bounds come from the key as float64, each partition sorted by the
    # keys themselves: integers float64 makes equal keep their order, a
    # missing key goes last both ways, ties follow the second key.
    dd = pytest.importorskip("dask.dataframe")
    df = pd.DataFrame({"c": key, "n": [1, 2, 3, 4, 5, 6]})
    st = mk("SORT", COLUMN_LIST=["c", "n"], ASCENDING_LIST=ascending)
    want = df.sort_values(["c", "n"], ascending=ascending)
    res = WrangleC().run_step(dd.from_pandas(df.copy(), npartitions=6), st)
    assert len(res.divisions) == res.npartitions + 1
    got = res.compute()
    assert list(got.columns) == ["c", "n"] and got["c"].dtype == key.dtype
    assert list(got["n"]) == list(want["n"]), (ascending, got)


NA = pd.NA
# (key, partitions, rows kept by a filter before the sort: None keeps all)
KEY_FRAMES = [
    ("Int64 all missing", pd.array([NA] * 6, dtype="Int64"), 3, None),
    ("Int64, a partition of missing keys", pd.array([NA, NA, 3, 1, 2, 3], dtype="Int64"), 3, None),
    ("boolean with missing keys", pd.array([True, NA, False, True, NA, False], dtype="boolean"), 3, None),
    ("bool[pyarrow] with missing keys", pd.array([True, NA, False, NA, True, False], dtype="bool[pyarrow]"), 2, None),
    ("Int64, empty partitions after a filter", pd.array([4, 1, NA, 2, 9, 2], dtype="Int64"), 3, 3),
    ("UInt64 in one partition", pd.array([BIG + 3, NA, BIG + 1, BIG, BIG + 2, 7], dtype="UInt64"), 1, None),
    ("float64, a partition of NaN", np.array([np.nan, np.nan, 3, 1, 2, 3]), 3, None),
    ("float32 with infinities", np.array([np.inf, 5, np.nan, 1, -np.inf, 2], dtype="float32"), 3, None),
    ("Float64 with infinities", pd.array([np.inf, 5, NA, 1, -np.inf, 2], dtype="Float64"), 3, None),
    ("double[pyarrow] with infinities", pd.array([-np.inf, NA, 4, np.inf, 1, 2], dtype="double[pyarrow]"), 3, None),
]


def sorted_through(res, through):
    """The sorted frame computed straight (Dask gathers a sort's rows into
    one partition), or partition by partition as a later step reads it, or
    as the user's own map over its partitions reads them."""
    dask = pytest.importorskip("dask")
    if through == "compute":
        return res.compute()
    if through == "map_partitions":
        res = res.map_partitions(pd.DataFrame.copy)
    parts = dask.compute(*res.to_delayed())
    assert len(parts) == res.npartitions
    return pd.concat(parts)


@pytest.mark.parametrize("through", ["compute", "partitions", "map_partitions"])
@pytest.mark.parametrize("ascending", [[True, False], [False, True]], ids=["up-down", "down-up"])
@pytest.mark.parametrize("key,parts,kept", [k[1:] for k in KEY_FRAMES], ids=[k[0] for k in KEY_FRAMES])
def test_a_dask_sort_by_a_nullable_key_is_pandas_order_both_ways(key, parts, kept, ascending, through):
    # Dask's own bounds of these keys fail (a partition of missing keys, a
    # missing truth) or misplace rows (a partition of NaN, infinities); read
    # straight or by partitions, the rows come in pandas' order, a missing
    # key last both ways, the types kept.
    dd = pytest.importorskip("dask.dataframe")
    df = pd.DataFrame({"c": key, "n": [1, 2, 3, 4, 5, 6]})
    st = mk("SORT", COLUMN_LIST=["c", "n"], ASCENDING_LIST=ascending)
    frame = dd.from_pandas(df.copy(), npartitions=parts)
    if kept is not None:
        frame, df = frame[frame["n"] > kept], df[df["n"] > kept]
    want = df.sort_values(["c", "n"], ascending=ascending)
    res = WrangleC().run_step(frame, st)
    assert len(res.divisions) == res.npartitions + 1
    got = sorted_through(res, through)
    assert list(got.columns) == ["c", "n"] and got["c"].dtype == key.dtype
    assert list(got["n"]) == list(want["n"]), (ascending, got)


def placed_keys_order(dtype):
    """In a fresh interpreter (as equal_keys_order, below): whether a compute
    of the sort by one key of truths or nullable integers keeps pandas'
    stable order both ways, and the type."""
    import dask.dataframe as dd

    values = {"boolean": [True, False, NA, False, True, True, NA],
              "Int64": [3, -2, NA, 3, 0, -2, NA],
              "Int64 wide": [2**63 - 1, -2**63, NA, 0, 2**63 - 1, -2**63, 5],
              "UInt8": [200, 0, NA, 7, 200, 0, 7],
              "int64[pyarrow]": [-10**12, 4, NA, 4, -10**12, 10**12, NA]}[dtype]
    df = pd.DataFrame({"c": pd.array(values * 7, dtype=dtype.split()[0]), "n": range(49)})
    out = []
    for ascending in (True, False):
        want = df.sort_values("c", ascending=ascending, kind="stable")
        st = mk("SORT", COLUMN_LIST=["c"], ASCENDING_LIST=[ascending])
        got = WrangleC().run_step(dd.from_pandas(df.copy(), npartitions=4), st).compute()
        out += [list(got.index) == list(want.index), list(got["n"]) == list(want["n"]),
                got["c"].dtype == df["c"].dtype]
    print(json.dumps(out))


@pytest.mark.parametrize("dtype", ["boolean", "Int64", "Int64 wide", "UInt8", "int64[pyarrow]"])
def test_a_computed_dask_sort_by_truths_or_integers_keeps_equal_keys_in_frame_order(dtype, tmp_path):
    # Truths are placed by a count of each, nullable integers by a radix
    # sort, neither compared: equal keys keep the frame's order past the 16
    # rows pandas' own sort keeps so, a missing key last both ways, the type
    # kept.
    pytest.importorskip("dask.dataframe")
    if "pyarrow" in dtype:
        pytest.importorskip("pyarrow")
    r = run_fresh(f"from {__name__} import placed_keys_order; placed_keys_order({dtype!r})", home=str(tmp_path))
    assert r.returncode == 0, r.stderr[-3000:]
    assert json.loads(r.stdout.strip().splitlines()[-1]) == [True] * 6


def equal_keys_order(dtype):
    """In a fresh interpreter (a distributed Client another test left open
    would rightly make the step lower the sort): whether a compute of the
    sort keeps equal keys in pandas' stable order, in the key's type."""
    import dask.dataframe as dd

    key = pd.array([2, 1, NA, 2, 1, NA, 2, 1], dtype="Int64")
    if dtype == "boolean":
        key = pd.array([True, False, NA, True, False, NA, True, False], dtype="boolean")
    df = pd.DataFrame({"c": key, "n": range(8)})
    want = df.sort_values("c", kind="stable")
    got = WrangleC().run_step(dd.from_pandas(df.copy(), npartitions=4), mk("SORT", COLUMN_LIST=["c"])).compute()
    print(json.dumps([list(got.index) == list(want.index), str(got["c"].dtype) == dtype]))


@pytest.mark.parametrize("dtype", ["Int64", "boolean"])
def test_a_computed_dask_sort_by_a_nullable_key_keeps_equal_keys_in_pandas_order(dtype, tmp_path):
    # A compute of the sort sorts the gathered rows once, as pandas does.
    pytest.importorskip("dask.dataframe")
    r = run_fresh(f"from {__name__} import equal_keys_order; equal_keys_order({dtype!r})", home=str(tmp_path))
    assert r.returncode == 0, r.stderr[-3000:]
    assert json.loads(r.stdout.strip().splitlines()[-1]) == [True, True]


def sorted_from_pickle(path):
    """In a fresh interpreter, which has sorted nothing: the pickled sorted
    frame's rows, straight and by partitions."""
    import pickle

    import dask

    with open(path, "rb") as f:
        res = pickle.load(f)
    parts = pd.concat(dask.compute(*res.to_delayed()))
    print(json.dumps([list(res.compute()["n"]), list(parts["n"])]))


def test_a_pickled_dask_sort_computes_in_a_process_that_sorted_nothing(tmp_path):
    # Dask ships frames by pickle; the sort's expression class is made at
    # the first sort of a process, so the receiving one makes it too.
    import pickle

    dd = pytest.importorskip("dask.dataframe")
    df = pd.DataFrame({"c": pd.array([NA, NA, 3, 1, 2, 3], dtype="Int64"), "n": range(6)})
    res = WrangleC().run_step(dd.from_pandas(df.copy(), npartitions=3), mk("SORT", COLUMN_LIST=["c", "n"]))
    path = tmp_path / "sorted.pickle"
    path.write_bytes(pickle.dumps(res))
    r = run_fresh(f"from {__name__} import sorted_from_pickle; sorted_from_pickle({str(path)!r})", home=str(tmp_path))
    assert r.returncode == 0, r.stderr[-3000:]
    want = list(df.sort_values(["c", "n"])["n"])
    assert json.loads(r.stdout.strip().splitlines()[-1]) == [want, want]
