"""A person's slips in a step's parameters, on every engine the step runs on: each error names the step kind, the
key or the column, what was given and what would work; a value written as pandas users write it (a single flag for
the sort, a single aggregation name) is read as pandas reads it, never as an empty list."""
import numpy as np
import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf
from tests.wrangle.wrangle_helpers import mk, raw, wc  # noqa: F401

FRAME = pd.DataFrame({"city": ["Oslo", "Rome", "Oslo", "Bonn", "Rome"], "spend": [30, 10, 20, 50, 40],
                      "kind": ["Business", "Home", "12", "Home", "Shop"], "m": [1.0, None, 2.5, 3.0, 4.0]})
TYPES = "the types are Text, String, Integer, Decimal, Double, Date Time, DateTime and Boolean"
TECHNIQUES = "the techniques are delete, custom, minimum, average, maximum and polynomial"
FLAGS = ("SORT step parameter ASCENDING_LIST must be a list of flags, one per column of COLUMN_LIST (True for "
         "ascending, False for descending), or one flag for every column; ")


def frame_on(engine, request, pdf=FRAME):
    if engine == "pandas":
        return pdf.copy()
    if engine == "dask":
        import dask.dataframe as dd

        return dd.from_pandas(pdf, npartitions=2)
    request.getfixturevalue("spark")  # skips where pyspark is not installed
    import pyspark.pandas as ps

    return ps.from_pandas(pdf)


def computed(df):
    if hasattr(df, "to_pandas"):
        return df.to_pandas()
    return df.compute() if hasattr(df, "compute") else df


ENGINES = ["pandas", "dask", pytest.param("spark", marks=pytest.mark.slow)]
PANDAS_2_2 = tuple(map(int, pd.__version__.split(".")[:2])) < (2, 3)

CUSTOM = ("HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE must be one value to put in every missing cell, "
          "such as 0 or 'none', or a mapping from a column name to its value, such as {'m': 0}; ")
CODE = "def add_z(df):\n    df['z'] = 1\n    return df\n"
CODE_FLAG = ("RUN_CODE step parameter CODE_BLOCK_IS_ENCODED must be a flag, True when CODE_BLOCK is the code's UTF-8 "
             "in base64 and False when it is the code itself; ")


def undecoded(code):
    """Python's own words for code that is no base64 of a text."""
    import base64

    try:
        base64.b64decode(code).decode("utf-8")
    except ValueError as e:
        return str(e)
    raise AssertionError("it decodes")

# (step, exception, the whole message)
REFUSED = [
    (mk("SORT", COLUMN_LIST=["spend"], ASCENDING_LIST="desc"), TypeError, FLAGS + "got str 'desc'"),
    (mk("SORT", COLUMN_LIST=["city", "spend"], ASCENDING_LIST=[False, "no"]), TypeError,
     FLAGS + "item 2 is 'no' (str)"),
    (mk("SORT", COLUMN_LIST=["spend"], ASCENDING_LIST={"spend": False}), TypeError,
     FLAGS + "got dict {'spend': False}"),
    (mk("SORT", COLUMN_LIST=["city", "spend"], ASCENDING_LIST=[False]), ValueError, FLAGS + "got 1 flag for 2 columns"),
    (mk("SORT", COLUMN_LIST=["city"], ASCENDING_LIST=[True, False]), ValueError, FLAGS + "got 2 flags for 1 column"),
    (mk("UPDATE_VALUES", COLUMN_NAME="m", OLD_VALUE="abc", NEW_VALUE=1), ValueError,
     "UPDATE_VALUES of the column 'm': its cells are numbers (float64), and OLD_VALUE 'abc' is no number; give a "
     "number, such as 2.5 (could not convert string to float: 'abc')"),
    (mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT=[("spend", "sum")]), TypeError,
     "GROUP_BY step parameter GROUP_BY_AGG_DICT must be a mapping from a column name to a list of aggregation "
     "names, such as {'spend': ['sum', 'mean']}; got list [('spend', 'sum')]"),
    (mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={}), ValueError,
     "GROUP_BY step parameter GROUP_BY_AGG_DICT names no aggregation; give a mapping from a column name to a list "
     "of aggregation names, such as {'spend': ['sum', 'mean']}; got {}"),
    (mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"spend": []}), ValueError,
     "GROUP_BY step parameter GROUP_BY_AGG_DICT names no aggregation; give a mapping from a column name to a list "
     "of aggregation names, such as {'spend': ['sum', 'mean']}; got {'spend': []}"),
    (mk("SPLIT_COLUMN", COLUMN_NAME="spend", SPLIT_USING="0", NUMBER_OF_SPLITS=1), AttributeError,
     "SPLIT_COLUMN of the column 'spend': its cells are int64, not texts; change its type to Text first (a "
     "CHANGE_COLUMN_TYPE step)"),
    (mk("SPLIT_COLUMN", COLUMN_NAME="m", SPLIT_USING="."), AttributeError,
     "SPLIT_COLUMN of the column 'm': its cells are float64, not texts; change its type to Text first (a "
     "CHANGE_COLUMN_TYPE step)"),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="spend", COLUMN_TYPE="int"), AttributeError,
     f"Unknown data type int (did you mean Integer? {TYPES})"),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="spend", COLUMN_TYPE="datetime"), AttributeError,
     f"Unknown data type datetime (did you mean Date Time? {TYPES})"),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="spend", COLUMN_TYPE="Bool"), AttributeError,
     f"Unknown data type Bool (did you mean Boolean? {TYPES})"),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="spend", COLUMN_TYPE="Currency"), AttributeError,
     f"Unknown data type Currency ({TYPES})"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="mean", COLUMN_LIST=["m"]), AttributeError,
     f"Unknown technique mean; did you mean average? {TECHNIQUES}"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="maximun", COLUMN_LIST=["m"]), AttributeError,
     f"Unknown technique maximun; did you mean maximum? {TECHNIQUES}"),
    # a list where one value is meant (pandas: '"value" parameter must be a scalar or dict')
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m"], HANDLE_MISSING_CUSTOM_VALUE=[0]),
     TypeError, CUSTOM + "got list [0]"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=[], HANDLE_MISSING_CUSTOM_VALUE=(0, "")),
     TypeError, CUSTOM + "got tuple (0, '')"),
    # a column parameter of another kind than names (pandas grouped by a mapping's keys gave no row at all)
    (mk("GROUP_BY", COLUMN_LIST={"city": 1}, GROUP_BY_AGG_DICT={"spend": ["sum"]}), TypeError,
     "GROUP_BY step parameter COLUMN_LIST must be a list of column names, such as ['city']; got dict {'city': 1}"),
    (mk("GROUP_BY", COLUMN_LIST=[], GROUP_BY_AGG_DICT={"spend": ["sum"]}), ValueError,
     "GROUP_BY step parameter COLUMN_LIST names no column to group by; give a list of column names, such as "
     "['city']; got []"),
    (mk("SORT", COLUMN_LIST=None), TypeError,
     "SORT step parameter COLUMN_LIST must be a list of column names, such as ['city']; got NoneType None"),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=["spend"], COLUMN_TYPE="Text"), TypeError,
     "CHANGE_COLUMN_TYPE step parameter COLUMN_NAME must be the name of one column; got list ['spend']"),
    (mk("UPDATE_VALUES", COLUMN_NAME={"m": 1}, OLD_VALUE=1.0, NEW_VALUE=2.0), TypeError,
     "UPDATE_VALUES step parameter COLUMN_NAME must be the name of one column; got dict {'m': 1}"),
    # a flag given as a text, read as true, over code that is not encoded
    (mk("RUN_CODE", CODE_BLOCK=CODE, CODE_BLOCK_IS_ENCODED="yes"), TypeError,
     f"{CODE_FLAG}got str 'yes', and CODE_BLOCK is no base64 of a text ({undecoded(CODE)})"),
    (mk("RUN_CODE", CODE_BLOCK=CODE, CODE_BLOCK_IS_ENCODED="false"), TypeError,
     f"{CODE_FLAG}got str 'false', and CODE_BLOCK is no base64 of a text ({undecoded(CODE)})"),
    (mk("RUN_CODE", CODE_BLOCK=CODE, CODE_BLOCK_IS_ENCODED=True), ValueError,
     "RUN_CODE step parameter CODE_BLOCK_IS_ENCODED is True, but CODE_BLOCK is no base64 of a text; give False for "
     f"the code itself ({undecoded(CODE)})"),
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("step, exc, message", REFUSED, ids=lambda v: getattr(v, "step_type", None))
def test_a_value_of_another_shape_or_name_is_refused_in_the_users_terms(request, wc, engine, step, exc, message):
    df = frame_on(engine, request)
    with pytest.raises(exc) as e:
        computed(wc.run_step(df, step))
    assert str(e.value) == message


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("step", [
    mk("SORT", COLUMN_LIST="spnd", ASCENDING_LIST=[True]),
    mk("GROUP_BY", COLUMN_LIST="spnd", GROUP_BY_AGG_DICT={"m": "sum"}),
    mk("DELETE_COLUMNS", COLUMN_LIST="spnd"),
    mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete", COLUMN_LIST="spnd"),
], ids=lambda v: v.step_type.value)
def test_one_text_for_a_list_of_columns_is_one_name_when_it_is_missing_too(request, wc, engine, step):
    with pytest.raises(KeyError) as e:
        computed(wc.run_step(frame_on(engine, request), step))
    assert e.value.args[0] == "no column 'spnd'; did you mean 'spend'? the columns are 'city', 'spend', 'kind', 'm'"


@pytest.mark.parametrize("kind, params", [("CATEGORICAL_MAP", {"COLUMN_SUFFIX": "_n"}),
                                           ("UPDATE_VALUES", {"OLD_VALUE": 1, "NEW_VALUE": 2})])
@pytest.mark.parametrize("name", [None, 5])
def test_a_single_name_that_labels_no_column_is_named_as_missing(wc, kind, params, name):
    with pytest.raises(KeyError) as e:
        wc.run_step(FRAME.copy(), mk(kind, COLUMN_NAME=name, **params))
    assert e.value.args[0] == f"no column {name!r}; the columns are 'city', 'spend', 'kind', 'm'"


def test_numbers_that_label_columns_stay_their_names(wc):
    df = pd.DataFrame([[3, "a"], [1, "b"]])
    pd.testing.assert_frame_equal(wc.run_step(df.copy(), mk("SORT", COLUMN_LIST=0)), df.iloc[::-1])
    pd.testing.assert_frame_equal(wc.run_step(df.copy(), mk("UPDATE_VALUES", COLUMN_NAME=1, OLD_VALUE="a",
                                                            NEW_VALUE="z")), df.replace({1: {"a": "z"}}))


# A name or value that can mean nothing to any engine, refused in the step's words before the frame is read: pandas
# failed with "unhashable type", "Need to specify at least one of 'labels'...", "Must specify a fill 'value'" or its
# replace's errors, or made a column labelled None or a list, or split every cell to a missing one without a word
TO_NAME = "RENAME_COLUMN step parameter TO_COLUMN_NAME must be the column's new name, such as 'unit_price'; got "
NEW_NAME = ("RUN_FORMULA step parameter NEW_COLUMN_NAME must be the name of the column the formula makes or replaces, "
            "such as 'total'; got ")
SEPARATOR = "SPLIT_COLUMN step parameter SPLIT_USING must be the separator, a text such as ',' (or None for blanks); got "
SPLITS = ("SPLIT_COLUMN step parameter NUMBER_OF_SPLITS must be the largest number of splits of a cell, a whole number "
          "such as 2 (-1 for no limit); got ")
OLD = ("UPDATE_VALUES step parameter OLD_VALUE must be the value to replace: a text or a number, a list of them, or "
       "None for the missing cells; got ")
NEW = ("UPDATE_VALUES step parameter NEW_VALUE must be the value to put in their place: a text or a number, or None "
       "to make them missing; got ")
PREFIX = ("ONE_HOT step parameter COLUMN_PREFIX must be the text the indicator columns' names begin with, such as "
          "'city' (city_Oslo), or None for the values alone; got ")
SUFFIX = ("CATEGORICAL_MAP step parameter COLUMN_SUFFIX must be the text the code column's name ends with, such as "
          "'id' (city_id); got ")
WRONG_KIND = [
    (mk("RENAME_COLUMN", FROM_COLUMN_NAME=["m"], TO_COLUMN_NAME="n"), TypeError,
     "RENAME_COLUMN step parameter FROM_COLUMN_NAME must be the name of one column; got list ['m']"),
    (mk("RENAME_COLUMN", FROM_COLUMN_NAME="m", TO_COLUMN_NAME=None), TypeError, TO_NAME + "NoneType None"),
    (mk("RENAME_COLUMN", FROM_COLUMN_NAME="m", TO_COLUMN_NAME={"n": 1}), TypeError, TO_NAME + "dict {'n': 1}"),
    (mk("RUN_FORMULA", NEW_COLUMN_NAME=None, FORMULA_EXPRESSION="col[spend] * 2"), TypeError,
     NEW_NAME + "NoneType None"),
    (mk("RUN_FORMULA", NEW_COLUMN_NAME=["o"], FORMULA_EXPRESSION="col[spend] * 2"), TypeError,
     NEW_NAME + "list ['o']"),
    (mk("DELETE_COLUMNS", COLUMN_LIST=None), TypeError,
     "DELETE_COLUMNS step parameter COLUMN_LIST must be a list of column names, such as ['city']; got NoneType None"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete", COLUMN_LIST={"m": 1}), TypeError,
     "HANDLE_MISSING step parameter COLUMN_LIST must be a list of column names, such as ['city']; got dict {'m': 1}"),
    (mk("DELETE_COLUMNS", COLUMN_LIST=5), KeyError, "no column 5; the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("SPLIT_COLUMN", COLUMN_NAME="kind", SPLIT_USING=5), TypeError, SEPARATOR + "int 5"),
    (mk("SPLIT_COLUMN", COLUMN_NAME="kind", SPLIT_USING=b" "), TypeError, SEPARATOR + "bytes b' '"),
    (mk("SPLIT_COLUMN", COLUMN_NAME="kind", SPLIT_USING=" ", NUMBER_OF_SPLITS=""), TypeError, SPLITS + "str ''"),
    (mk("SPLIT_COLUMN", COLUMN_NAME="kind", SPLIT_USING=" ", NUMBER_OF_SPLITS=[]), TypeError, SPLITS + "list []"),
    (mk("SPLIT_COLUMN", COLUMN_NAME="kind", SPLIT_USING=" ", NUMBER_OF_SPLITS=1.5), TypeError, SPLITS + "float 1.5"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m"], HANDLE_MISSING_CUSTOM_VALUE=None),
     TypeError, CUSTOM + "got NoneType None"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=[], HANDLE_MISSING_CUSTOM_VALUE={"m": None}),
     TypeError, CUSTOM + "got dict {'m': None}"),
    (mk("UPDATE_VALUES", COLUMN_NAME="city", OLD_VALUE={"Oslo": "Bonn"}, NEW_VALUE="x"), TypeError,
     OLD + "dict {'Oslo': 'Bonn'}"),
    (mk("UPDATE_VALUES", COLUMN_NAME="city", OLD_VALUE="Oslo", NEW_VALUE=["Bonn"]), TypeError,
     NEW + "list ['Bonn'] (a list of new values takes a list of as many old values in OLD_VALUE, each replaced by "
     "the new value in its place)"),
    (mk("UPDATE_VALUES", COLUMN_NAME="m", OLD_VALUE=None, NEW_VALUE={1: 0.0}), TypeError, NEW + "dict {1: 0.0}"),
]
# A name that labels a column nan or <NA>, a mapping given for a list, and a fill that is itself missing (it filled
# nothing and the step succeeded): the text "nan" still names a column and fills with that text
OBJ = object()
UNFILLED = (", itself a missing value, which fills no missing cell; give the value to put in them, such as 0 or 'none' "
            "(the technique delete drops their rows)")
CUSTOM_IS = "HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE is "
MEANS_NOTHING = [
    (mk("DELETE_COLUMNS", COLUMN_LIST={"m": 1}), TypeError,
     "DELETE_COLUMNS step parameter COLUMN_LIST must be a list of column names, such as ['city']; got dict {'m': 1}"),
    (mk("RENAME_COLUMN", FROM_COLUMN_NAME="m", TO_COLUMN_NAME=float("nan")), TypeError, TO_NAME + "float nan"),
    (mk("RUN_FORMULA", NEW_COLUMN_NAME=pd.NA, FORMULA_EXPRESSION="col[spend] * 2"), TypeError,
     NEW_NAME + "NAType <NA>"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m"], HANDLE_MISSING_CUSTOM_VALUE=np.nan),
     ValueError, CUSTOM_IS + "float nan" + UNFILLED),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=[], HANDLE_MISSING_CUSTOM_VALUE=pd.NA),
     ValueError, CUSTOM_IS + "NAType <NA>" + UNFILLED),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", HANDLE_MISSING_CUSTOM_VALUE=pd.NaT), ValueError,
     CUSTOM_IS + "NaTType NaT" + UNFILLED),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m", "kind"],
        HANDLE_MISSING_CUSTOM_VALUE={"kind": "-", "m": np.float32("nan")}), ValueError,
     f"HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE gives column 'm' float32 {np.float32('nan')!r}" +
     UNFILLED),
    # a set has no order to sort or group by: pandas said "'set' object is not callable" or took it for a label
    (mk("SORT", COLUMN_LIST={"spend"}), TypeError,
     "SORT step parameter COLUMN_LIST must be a list of column names, such as ['city']; got set {'spend'}"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST={"m"}), TypeError,
     "HANDLE_MISSING step parameter COLUMN_LIST must be a list of column names, such as ['city']; got set {'m'}"),
    (mk("GROUP_BY", COLUMN_LIST=pd.NA, GROUP_BY_AGG_DICT={"spend": ["sum"]}), TypeError,
     "GROUP_BY step parameter COLUMN_LIST must be a list of column names, such as ['city']; got NAType <NA>"),
    # pandas: "[nan] not found in axis", "boolean value of NA is ambiguous"; Dask: "'float' object is not iterable"
    (mk("DELETE_COLUMNS", COLUMN_LIST=np.nan), KeyError, "no column nan; the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete", COLUMN_LIST=2.5), KeyError,
     "no column 2.5; the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE=pd.NA, COLUMN_LIST=["m"]), AttributeError,
     "Unknown technique <NA>; " + TECHNIQUES),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="spend", COLUMN_TYPE=pd.NA), AttributeError,
     f"Unknown data type <NA> ({TYPES})"),
    # pandas cut every cell before its first character: an empty first part, the whole cell in the second
    (mk("SPLIT_COLUMN", COLUMN_NAME="kind", SPLIT_USING=""), ValueError,
     "SPLIT_COLUMN step parameter SPLIT_USING is the empty text, which separates nothing; give the separator, a text "
     "such as ',' (or None for blanks)"),
    # pandas iterated a byte text ("no column 109"), and said "[1] not found in axis", "None of [Index([1]...)] are in
    # the [columns]", "'NoneType' object is not callable", "cannot insert city, already exists" or "value parameter
    # must be a scalar or dict"; Dask iterated numpy's numbers and dates
    (mk("DELETE_COLUMNS", COLUMN_LIST=b"m"), KeyError, "no column b'm'; the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=pd.Timestamp("2020-01-01")), KeyError,
     "no column Timestamp('2020-01-01 00:00:00'); the columns are 'city', 'spend', 'kind', 'm'"),
    # a date or a duration labels no column (a worksheet opened with its data names them by their texts); pandas:
    # "[Timestamp('2020-01-01 00:00:00')] not found in axis"
    (mk("DELETE_COLUMNS", COLUMN_LIST=[pd.Timestamp("2020-01-01"), "m"]), KeyError,
     "no column Timestamp('2020-01-01 00:00:00'); the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("DELETE_COLUMNS", COLUMN_LIST=[pd.Timedelta(1, "s")]), KeyError,
     "no column Timedelta('0 days 00:00:01'); the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("SORT", COLUMN_LIST=np.int64(1)), TypeError,
     f"SORT step parameter COLUMN_LIST must be a list of column names, such as ['city']; got int64 {np.int64(1)!r}"),
    (mk("GROUP_BY", COLUMN_LIST=[None], GROUP_BY_AGG_DICT={"spend": ["sum"]}), KeyError,
     "no column None; the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("GROUP_BY", COLUMN_LIST=["city", "city"], GROUP_BY_AGG_DICT={"spend": ["sum"]}), ValueError,
     "GROUP_BY step parameter COLUMN_LIST names the column 'city' twice; name each column to group by once"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", HANDLE_MISSING_CUSTOM_VALUE={"m": [1]}), TypeError,
     CUSTOM + "got dict {'m': [1]}"),
    # a two-level name among one-level columns: pandas' "[('m', 'x')] not found in axis" and "None of [Index([('m',
    # 'x')], dtype='object')] are in the [columns]"; a tuple among the old values, numpy's "operands could not be
    # broadcast together" (Dask's "eq not implemented for <class 'tuple'>"); a bare name, pandas' "name 'zz' is not
    # defined"
    (mk("DELETE_COLUMNS", COLUMN_LIST=[("m", "x")]), KeyError,
     "no column ('m', 'x'); the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m", ("m", "x")]), KeyError,
     "no column ('m', 'x'); the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("UPDATE_VALUES", COLUMN_NAME="city", OLD_VALUE=["Oslo", ("m", "x")], NEW_VALUE="y"), TypeError,
     "UPDATE_VALUES step parameter OLD_VALUE must be the value to replace: a text or a number, a list of them, or "
     "None for the missing cells; got list ['Oslo', ('m', 'x')] (its value ('m', 'x') is a tuple, which no cell is)"),
    (mk("RUN_FILTER", FILTER_EXPRESSION="zz > 1"), pd.errors.UndefinedVariableError,
     "name 'zz' is not defined\nRUN_FILTER step parameter FILTER_EXPRESSION 'zz > 1' uses a name that is no column: "
     "write a column as col[name] and a text in quotes ('text')"),
    # pandas-on-Spark dropped 'm' of the tuple and said nothing of 'x', and failed on None ("object of type
    # 'NoneType' has no len()")
    (mk("DELETE_COLUMNS", COLUMN_LIST=("m", "x")), KeyError,
     "no column 'x'; the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("DELETE_COLUMNS", COLUMN_LIST=["m", None]), KeyError,
     "no column None; the columns are 'city', 'spend', 'kind', 'm'"),
    # pandas' "invalid syntax" alone
    (mk("RUN_FILTER", FILTER_EXPRESSION=""), ValueError,
     "Filter expression could not be read: \nRUN_FILTER step parameter FILTER_EXPRESSION is empty (''): write what the "
     "rows to keep must meet, such as col[amount] > 0 or col[city] != BLANK"),
    # an object of no kind a label or a cell has: pandas said "[<object ...>] not found in axis", "'object' object is
    # not callable" and "Expecting 'to_replace' to be either a scalar, array-like, dict or None"; Dask "'object'
    # object is not iterable" and "object() cannot be deterministically hashed"
    (mk("DELETE_COLUMNS", COLUMN_LIST=OBJ), KeyError, f"no column {OBJ!r}; the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("GROUP_BY", COLUMN_LIST=OBJ, GROUP_BY_AGG_DICT={"spend": ["sum"]}), TypeError,
     f"GROUP_BY step parameter COLUMN_LIST must be a list of column names, such as ['city']; got object {OBJ!r}"),
    (mk("UPDATE_VALUES", COLUMN_NAME="city", OLD_VALUE=OBJ, NEW_VALUE="x"), TypeError, OLD + f"object {OBJ!r}"),
    # every engine wrote the value's text into the new labels: "['zz']_Oslo", "nan_Oslo", "city_[]", "city_None"
    (mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX=["zz"]), TypeError, PREFIX + "list ['zz']"),
    (mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX={"city": "zz"}), TypeError, PREFIX + "dict {'city': 'zz'}"),
    (mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX=np.nan), TypeError, PREFIX + "float nan"),
    (mk("CATEGORICAL_MAP", COLUMN_NAME="city", COLUMN_SUFFIX=[]), TypeError, SUFFIX + "list []"),
    (mk("CATEGORICAL_MAP", COLUMN_NAME="city", COLUMN_SUFFIX=None), TypeError, SUFFIX + "NoneType None"),
]
WRONG_KIND += MEANS_NOTHING
WRONG_KIND_IDS = [f"{s.step_type.value}-{i}" for i, (s, _, _) in enumerate(WRONG_KIND)]


def said(e):
    return e.value.args[0] if e.type is KeyError else str(e.value)


@pytest.mark.parametrize("step, exc, message", WRONG_KIND, ids=WRONG_KIND_IDS)
def test_a_name_or_value_that_can_mean_nothing_is_refused_in_the_steps_words(wc, step, exc, message):
    df = FRAME.copy()
    with pytest.raises(exc) as e:
        wc.run_step(df, step)
    assert said(e) == message
    pd.testing.assert_frame_equal(df, FRAME)


# The step's own check, the same before every engine (a few of the kinds)
@pytest.mark.parametrize("engine", ["dask", pytest.param("spark", marks=pytest.mark.slow)])
@pytest.mark.parametrize("step, exc, message", [WRONG_KIND[i] for i in (1, 3, 6, 10, 13, 16)],
                         ids=[WRONG_KIND_IDS[i] for i in (1, 3, 6, 10, 13, 16)])
def test_a_name_or_value_that_can_mean_nothing_is_refused_alike_on_every_engine(request, wc, engine, step, exc,
                                                                                message):
    with pytest.raises(exc) as e:
        computed(wc.run_step(frame_on(engine, request), step))
    assert said(e) == message


# Every row on Dask, a few on Spark
@pytest.mark.parametrize("engine, row", [("dask", i) for i in range(len(MEANS_NOTHING))] +
                         [pytest.param("spark", i, marks=pytest.mark.slow) for i in (0, 3, 10, -6, -5, -4, -1)])
def test_a_missing_name_or_fill_and_a_mapping_of_columns_are_refused_alike_on_every_engine(request, wc, engine, row):
    step, exc, message = MEANS_NOTHING[row]
    with pytest.raises(exc) as e:
        computed(wc.run_step(frame_on(engine, request), step))
    assert said(e) == message


# Names and values pandas holds as they are, which Dask's graph cannot hash ("object() cannot be deterministically
# hashed") and Spark's columns cannot hold ("Type <class 'object'> was not understood", "Unsupported type object",
# an AssertionError)
UNHASHED = (", which a Dask frame cannot take: Dask names each task by a hash of its values, and this one has no "
            "stable hash (object() cannot be deterministically hashed); give a text or a number")
UNHELD = (", which the SPARK engine cannot take: its columns hold texts, numbers, truths and dates, and are named by "
          "texts; give a text or a number")


@pytest.mark.parametrize("engine, why", [("dask", UNHASHED), pytest.param("spark", UNHELD, marks=pytest.mark.slow)])
@pytest.mark.parametrize("step, key", [
    (mk("RENAME_COLUMN", FROM_COLUMN_NAME="m", TO_COLUMN_NAME=OBJ), "TO_COLUMN_NAME"),
    (mk("RUN_FORMULA", NEW_COLUMN_NAME=OBJ, FORMULA_EXPRESSION="col[spend] * 2"), "NEW_COLUMN_NAME"),
    (mk("UPDATE_VALUES", COLUMN_NAME="city", OLD_VALUE="Oslo", NEW_VALUE=OBJ), "NEW_VALUE"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m"], HANDLE_MISSING_CUSTOM_VALUE=OBJ),
     "HANDLE_MISSING_CUSTOM_VALUE"),
], ids=lambda v: getattr(v, "step_type", None))
def test_on_dask_and_spark_a_name_or_value_they_cannot_hold_is_refused_in_the_steps_words(request, wc, engine, why,
                                                                                          step, key):
    wc.run_step(FRAME.copy(), step)  # pandas holds it
    with pytest.raises(TypeError) as e:
        wc.run_step(frame_on(engine, request), step)
    assert str(e.value) == f"{step.step_type.value} step parameter {key} is object {OBJ!r}{why}"


# A fill's mapping whose keys name no column filled nothing there, the step saying it succeeded: refused as a listed
# column the frame lacks is (a key of a column the list leaves out stays unused); Dask iterated a truth as the list
# ("'bool' object is not iterable")
UNMAPPED = "HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE gives a value for no column "
NO_COLUMN = [
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", HANDLE_MISSING_CUSTOM_VALUE={"zz": 1}),
     UNMAPPED + "'zz', which would fill nothing; the columns are 'city', 'spend', 'kind', 'm'"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m"],
        HANDLE_MISSING_CUSTOM_VALUE={"m": 0, "kind": "-", "mm": 1, "spnd": 2}),
     UNMAPPED + "'mm' nor 'spnd', which would fill nothing; did you mean 'm'? the columns are 'city', 'spend', "
     "'kind', 'm'"),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=True),
     "no column True; the columns are 'city', 'spend', 'kind', 'm'"),
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("step, message", NO_COLUMN, ids=["key", "keys", "truth"])
def test_a_fills_key_or_a_truth_that_names_no_column_is_refused_on_every_engine(request, wc, engine, step, message):
    df = frame_on(engine, request)
    with pytest.raises(KeyError) as e:
        computed(wc.run_step(df, step))
    assert e.value.args[0] == message
    if engine == "pandas":
        pd.testing.assert_frame_equal(df, FRAME)


def test_a_fills_key_of_the_first_level_fills_every_column_under_it(wc):
    # the step filled none of them; pandas' fillna fills each, the first key that names a column giving its value
    two = pd.DataFrame([[1.0, None, None], [None, 2.0, 3.0]],
                       columns=pd.MultiIndex.from_tuples([("a", "x"), ("a", "y"), ("b", "z")]))
    fill = {"a": 0, ("a", "y"): 9, ("b", "z"): 5}
    got = wc.run_step(two.copy(), mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom",
                                      HANDLE_MISSING_CUSTOM_VALUE=fill))
    assert got.values.tolist() == [[1.0, 0.0, 5.0], [0.0, 2.0, 3.0]]
    assert list(got.columns) == list(two.columns) and got.dtypes.tolist() == two.dtypes.tolist()


@pytest.mark.parametrize("engine", ["pandas", "dask"])
def test_a_truth_that_labels_a_column_is_the_fills_one_column(request, wc, engine):
    # pandas: "DataFrame type pandas.core.series.Series unknown"; Dask: "'bool' object is not iterable"
    df = pd.DataFrame({True: [1.0, None], "b": [None, 2.0]})
    got = computed(wc.run_step(frame_on(engine, request, df), mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom",
                                                                  COLUMN_LIST=True)))
    assert got.sort_index().fillna(-1).values.tolist() == [[1.0, -1.0], [0.0, 2.0]]


@pytest.mark.parametrize("engine", ["pandas", "dask"])
def test_a_number_as_the_fills_column_list_is_the_one_column_it_labels(request, wc, engine):
    # 0 was read as no list, every column: the fill and the delete took all of them (Dask failed to iterate 1)
    df = pd.DataFrame({0: ["a", None, "c"], 1: [1.0, None, None], 2: [None, 2.0, 3.0]})
    got = computed(wc.run_step(frame_on(engine, request, df), mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom",
                                                                  COLUMN_LIST=0, HANDLE_MISSING_CUSTOM_VALUE="x")))
    assert got.sort_index().astype(object).where(got.notna(), None).values.tolist() == [
        ["a", 1.0, None], ["x", None, 2.0], ["c", None, 3.0]]
    got = computed(wc.run_step(frame_on(engine, request, df), mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete",
                                                                  COLUMN_LIST=np.int64(1))))
    assert got.index.tolist() == [0]


@pytest.mark.parametrize("engine", ENGINES)
def test_values_pandas_reads_with_a_meaning_are_read_so_on_every_engine(request, wc, engine):
    # pandas-on-Spark failed on a count of None ("'<=' not supported") and on a set of old values, put the text
    # "NaN" in place of NaN and failed in py4j's words on pandas' NA
    got = computed(wc.run_step(frame_on(engine, request), mk("SPLIT_COLUMN", COLUMN_NAME="city", SPLIT_USING="o",
                                                              NUMBER_OF_SPLITS=None))).sort_index()
    assert got["city_1"].tolist() == ["Osl", "R", "Osl", "B", "R"]
    for missing in (np.nan, pd.NA):
        got = computed(wc.run_step(frame_on(engine, request), mk("UPDATE_VALUES", COLUMN_NAME="city",
                                                                  OLD_VALUE={"Oslo", "Bonn"}, NEW_VALUE=missing)))
        assert got.sort_index()["city"].isna().tolist() == [True, False, True, True, False]


@pytest.mark.parametrize("engine", ENGINES)
def test_old_values_no_text_cell_holds_and_splits_at_blanks_are_read_alike_on_every_engine(request, wc, engine):
    # pandas-on-Spark refused a byte text or NA as the old value and compared a truth with texts in Spark's words,
    # pandas 2.2's Arrow texts (Dask's) matched b'Oslo' with 'Oslo', Spark failed to count the blanks of a split, and
    # newest Dask failed to join indicator columns named by the values alone ("InvalidIndexError")
    for old in (True, b"Oslo"):
        got = computed(wc.run_step(frame_on(engine, request), mk("UPDATE_VALUES", COLUMN_NAME="city", OLD_VALUE=old,
                                                                  NEW_VALUE="x")))
        assert got.sort_index()["city"].tolist() == FRAME["city"].tolist()
    pdf = FRAME.assign(city=["Oslo", None, "Oslo", "Bonn", "Rome"], kind=["a b c", " x  y ", "Home", None, "Shop"])
    got = computed(wc.run_step(frame_on(engine, request, pdf), mk("UPDATE_VALUES", COLUMN_NAME="city",
                                                                   OLD_VALUE=pd.NA, NEW_VALUE="x")))
    assert got.sort_index()["city"].tolist() == ["Oslo", "x", "Oslo", "Bonn", "Rome"]
    got = computed(wc.run_step(frame_on(engine, request, pdf), mk("SPLIT_COLUMN", COLUMN_NAME="kind", SPLIT_USING=None)))
    parts = got.sort_index()[["kind_1", "kind_2", "kind_3"]]
    assert parts.astype(object).where(parts.notna(), None).values.tolist() == [
        ["a", "b", "c"], ["x", "y", None], ["Home", None, None], [None, None, None], ["Shop", None, None]]
    got = computed(wc.run_step(frame_on(engine, request), mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX=None)))
    assert list(got.columns)[4:] == ["Bonn", "Oslo", "Rome"] and got.sort_index()["Oslo"].tolist() == [
        True, False, True, False, False]


@pytest.mark.parametrize("engine", ["pandas", "dask"])
def test_a_byte_text_or_numpys_number_as_the_new_value_is_held_as_pandas_holds_it(request, wc, engine):
    # pandas 2.2's Arrow texts (Dask's) refused it, and numpy's numbers, in pyarrow's words ("Scalar must be NA or
    # str")
    for new in (b"m", np.int64(1)):
        got = computed(wc.run_step(frame_on(engine, request), mk("UPDATE_VALUES", COLUMN_NAME="city",
                                                                  OLD_VALUE="Oslo", NEW_VALUE=new)))
        assert got.sort_index()["city"].tolist() == [new, "Rome", new, "Bonn", "Rome"]


@pytest.mark.parametrize("engine", ["pandas", "dask"])
@pytest.mark.parametrize("texts", [object, "string[pyarrow]"])
def test_a_byte_fill_and_old_values_of_two_kinds_in_texts_are_held_as_pandas_holds_them(request, wc, engine, texts):
    # pandas 2.2's Arrow texts (Dask's) took a byte fill as its Python text "b'm'", and refused a number among the
    # old values in Arrow's words ("Expected bytes, got a 'int' object")
    pdf = FRAME.assign(city=pd.Series(["Oslo", None, "Oslo", "Bonn", "Rome"], dtype=texts))
    got = computed(wc.run_step(frame_on(engine, request, pdf), mk(
        "HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["city"], HANDLE_MISSING_CUSTOM_VALUE=b"m")))
    assert got.sort_index()["city"].tolist() == ["Oslo", b"m", "Oslo", "Bonn", "Rome"]
    for new in ("x", 5):
        step = mk("UPDATE_VALUES", COLUMN_NAME="city", OLD_VALUE=["Oslo", 0], NEW_VALUE=new)
        if new == 5 and engine == "pandas" and texts != object and PANDAS_2_2:
            # pandas 2.2's own text types hold texts only (from 2.3 on they become objects)
            with pytest.raises(TypeError, match=r"^UPDATE_VALUES of the column 'city': its cells are texts \(string\), "
                               r"which pandas 2.2 holds as texts only, and NEW_VALUE 5 is no text; give a text, such "
                               r"as '5' \("):
                wc.run_step(frame_on(engine, request, pdf), step)
            continue
        got = computed(wc.run_step(frame_on(engine, request, pdf), step))
        assert got.sort_index()["city"].tolist()[2:] == [new, "Bonn", "Rome"]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("expression, gives", [
    ("m", "numbers (float64) for each row, not truths"), ("col[spend] * 2", "numbers (int64) for each row, not truths"),
    ("col[kind]", "texts"), ("1", "one value, 1 (int), not a truth for each row"),
    ("'Oslo'", "one value, 'Oslo' (str), not a truth for each row"),
])
def test_a_filter_of_values_not_truths_is_refused_in_the_steps_words(request, wc, engine, expression, gives):
    # pandas read the values as row labels ("KeyError: '[nan, 2.5] not in index'"), and one value as one row's,
    # which it gave as a Series; Spark said ValueError, and of one value "'int' object has no attribute 'dtype'"
    with pytest.raises(KeyError) as e:
        computed(wc.run_step(frame_on(engine, request), mk("RUN_FILTER", FILTER_EXPRESSION=expression)))
    assert e.value.args[0].startswith(f"RUN_FILTER step parameter FILTER_EXPRESSION gives {gives}")
    assert ", and a filter keeps the rows where it is true: compare the values" in e.value.args[0]


# A Spark column holds one type: what pandas would hold as objects beside the cells is refused in the step's words
# (Spark said "Unsupported type bytes", "DATATYPE_MISMATCH" or "Type <class 'tuple'> was not understood")
ON_SPARK = [
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m"], HANDLE_MISSING_CUSTOM_VALUE=b"0"),
     ValueError, "HANDLE_MISSING step parameter HANDLE_MISSING_CUSTOM_VALUE is b'0', a byte text, which no column "
     "takes as a fill on the SPARK engine; give a text, such as '0'"),
    (mk("UPDATE_VALUES", COLUMN_NAME="city", OLD_VALUE="Oslo", NEW_VALUE=True), ValueError,
     "The new value True does not fit the text column 'city' on the SPARK engine: the column there takes texts, such "
     "as 'True'"),
    (mk("RENAME_COLUMN", FROM_COLUMN_NAME="m", TO_COLUMN_NAME=("m",)), TypeError,
     "RENAME_COLUMN step parameter TO_COLUMN_NAME ('m',) is a tuple, which labels a column of several levels, and the "
     "frame's columns have one level on the SPARK engine; give the new name as a text, such as 'unit_price'"),
    # pandas-on-Spark wrote the formula over the column 'm' and said it succeeded
    (mk("RUN_FORMULA", NEW_COLUMN_NAME=("m",), FORMULA_EXPRESSION="col[spend] * 2"), TypeError,
     "RUN_FORMULA step parameter NEW_COLUMN_NAME ('m',) is a tuple, which labels a column of several levels, and the "
     "frame's columns have one level on the SPARK engine; give the new name as a text, such as 'total'"),
]


@pytest.mark.slow
@pytest.mark.parametrize("step, exc, message", ON_SPARK, ids=lambda v: getattr(v, "step_type", None))
def test_on_spark_a_value_its_columns_cannot_hold_is_refused_in_the_steps_words(request, wc, step, exc, message):
    with pytest.raises(exc) as e:
        computed(wc.run_step(frame_on("spark", request), step))
    assert str(e.value) == message


def test_names_and_values_pandas_reads_with_a_meaning_still_work(wc):
    import re

    df = pd.DataFrame([["a b", 1.0], ["c d", None]])  # a file read without its header: columns 0 and 1
    assert list(wc.run_step(df.copy(), mk("RENAME_COLUMN", FROM_COLUMN_NAME=1, TO_COLUMN_NAME=5)).columns) == [0, 5]
    assert list(wc.run_step(df.copy(), mk("DELETE_COLUMNS", COLUMN_LIST=1)).columns) == [0]
    got = wc.run_step(pd.DataFrame({"s": [1, 2]}), mk("RUN_FORMULA", NEW_COLUMN_NAME=2, FORMULA_EXPRESSION="col[s] * 2"))
    assert got[2].tolist() == [2, 4]
    # blanks, a compiled pattern, numpy's whole number, None (no limit) and a decimal of whole value split as
    # pandas splits (pandas itself made every cell of a decimal count missing)
    want = wc.run_step(df.copy(), mk("SPLIT_COLUMN", COLUMN_NAME=0, SPLIT_USING=" ", NUMBER_OF_SPLITS=-1))
    assert want["0_2"].tolist() == ["b", "d"]
    for using, n in [(None, np.int64(1)), (re.compile(r"\s"), None), (" ", -1.0), (" ", 1.0)]:
        step = mk("SPLIT_COLUMN", COLUMN_NAME=0, SPLIT_USING=using, NUMBER_OF_SPLITS=n)
        pd.testing.assert_frame_equal(wc.run_step(df.copy(), step), want)
    # a tuple that labels no column renames nothing, with the step's notice (pandas 3's rename failed)
    from moravelcore.wrangle import StepChangeWarning

    with pytest.warns(StepChangeWarning, match="no column \\('m',\\) to rename"):
        got = wc.run_step(FRAME.copy(), mk("RENAME_COLUMN", FROM_COLUMN_NAME=("m",), TO_COLUMN_NAME="n"))
    assert list(got.columns) == ["city", "spend", "kind", "m"]
    # several old values, each with its new one; None as the old value fills the missing cells
    got = wc.run_step(df.copy(), mk("UPDATE_VALUES", COLUMN_NAME=0, OLD_VALUE=["a b", "c d"], NEW_VALUE=["x", "y"]))
    assert got[0].tolist() == ["x", "y"]
    got = wc.run_step(df.copy(), mk("UPDATE_VALUES", COLUMN_NAME=1, OLD_VALUE=None, NEW_VALUE=0))
    assert got[1].tolist() == [1.0, 0.0]


def right_frame(engine, request):
    return frame_on(engine, request, pd.DataFrame({"city": ["Oslo", "Rome"], "country": ["NO", "IT"]}))


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("technique, near", [("Leftt", "did you mean left? "), ("innr", "did you mean inner? "),
                                             ("full", ""), ("asof", "")])
def test_a_join_technique_that_is_none_is_named_with_the_techniques(request, wc, engine, technique, near):
    step = mk("JOIN", CONN_CONF=InMemoryConnConf(df=right_frame(engine, request)), LEFT_KEY_COLUMN_NAME="city",
              RIGHT_KEY_COLUMN_NAME="city", JOIN_TECHNIQUE=technique, JOIN_SUFFIX_FOR_OVERLAP="_r",
              JOIN_SUMMARY_COLUMN=False)
    with pytest.raises(ValueError) as e:
        wc.run_step(frame_on(engine, request), step)
    assert str(e.value) == (f"JOIN step parameter JOIN_TECHNIQUE is {technique!r}, which is no join technique; "
                            f"{near}the techniques are left, right, inner, outer and cross")


def join(engine, request, **params):
    return mk("JOIN", **{"CONN_CONF": InMemoryConnConf(df=right_frame(engine, request)), "LEFT_KEY_COLUMN_NAME": "city",
                         "RIGHT_KEY_COLUMN_NAME": "city", "JOIN_TECHNIQUE": "left", "JOIN_SUFFIX_FOR_OVERLAP": "_r",
                         "JOIN_SUMMARY_COLUMN": False, **params})


KEY = "JOIN step parameter {}_KEY_COLUMN_NAME must be the name of the {}-hand frame's key column, or a list of names, such as 'city'; got "
# pandas said 'Must pass "left_on" OR "left_index"', "boolean value of NA is ambiguous", a bare KeyError of the mapping
# or of the name, "len(right_on) must equal len(left_on)"; a suffix or a flag of another kind named the columns
# "m5" and "false" (Dask failed on them)
JOIN_REFUSED = [
    (dict(LEFT_KEY_COLUMN_NAME=None), TypeError, KEY.format("LEFT", "left") + "NoneType None"),
    (dict(RIGHT_KEY_COLUMN_NAME={"city": 1}), TypeError, KEY.format("RIGHT", "right") + "dict {'city': 1}"),
    (dict(RIGHT_KEY_COLUMN_NAME=pd.NA), TypeError, KEY.format("RIGHT", "right") + "NAType <NA>"),
    (dict(LEFT_KEY_COLUMN_NAME=[]), ValueError,
     "JOIN step parameter LEFT_KEY_COLUMN_NAME names no key column; give the name of the left-hand frame's key column, "
     "or a list of names, such as 'city'; got []"),
    (dict(LEFT_KEY_COLUMN_NAME=["city", "spend"]), ValueError,
     "JOIN step parameters LEFT_KEY_COLUMN_NAME and RIGHT_KEY_COLUMN_NAME name 2 and 1 key columns: give as many of "
     "each, the keys paired in order (pandas: len(right_on) must equal len(left_on))"),
    (dict(LEFT_KEY_COLUMN_NAME="ctiy"), KeyError,
     "JOIN step parameter LEFT_KEY_COLUMN_NAME: no column 'ctiy'; did you mean 'city'? the columns are 'city', "
     "'spend', 'kind', 'm'"),
    (dict(RIGHT_KEY_COLUMN_NAME=["town"]), KeyError,
     "JOIN step parameter RIGHT_KEY_COLUMN_NAME: no column 'town'; the columns are 'city', 'country'"),
    (dict(JOIN_SUFFIX_FOR_OVERLAP=5), TypeError,
     "JOIN step parameter JOIN_SUFFIX_FOR_OVERLAP must be the text put after the name of each right-hand column the "
     "left-hand frame has too, such as '_right'; got int 5"),
    (dict(JOIN_SUMMARY_COLUMN="false"), TypeError,
     "JOIN step parameter JOIN_SUMMARY_COLUMN must be a flag: True for a column _join_summary that says where each "
     "row's key was found, False for none; got str 'false'"),
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("params, exc, message", JOIN_REFUSED,
                         ids=["none", "mapping", "na", "no-key", "lengths", "near", "absent", "suffix", "flag"])
def test_a_join_key_suffix_or_flag_of_another_kind_is_refused_in_the_steps_words(request, wc, engine, params, exc,
                                                                               message):
    with pytest.raises(exc) as e:
        computed(wc.run_step(frame_on(engine, request), join(engine, request, **params)))
    assert said(e) == message


@pytest.mark.parametrize("engine", ["pandas", "dask"])
def test_a_join_keys_tuple_and_a_flag_of_numpy_or_1_are_read_as_pandas_reads_them(request, wc, engine):
    # Dask said "<class 'tuple'> not a supported type for partitioning_index", pandas "indicator option can only
    # accept boolean or string arguments"
    want = computed(wc.run_step(frame_on(engine, request), join(engine, request, JOIN_SUMMARY_COLUMN=True)))
    for params in [dict(LEFT_KEY_COLUMN_NAME=("city",), RIGHT_KEY_COLUMN_NAME=("city",), JOIN_SUMMARY_COLUMN=1),
                   dict(JOIN_SUMMARY_COLUMN=np.bool_(True))]:
        got = computed(wc.run_step(frame_on(engine, request), join(engine, request, **params)))
        # (Dask's merge gives the rows in an order of its own)
        pd.testing.assert_frame_equal(got.sort_values(["city", "spend"]).reset_index(drop=True),
                                      want.sort_values(["city", "spend"]).reset_index(drop=True))
    assert "_join_summary" in want.columns


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("flag, ascending", [(False, False), (True, True), (0, False), (1, True)])
def test_a_single_sort_flag_is_read_as_pandas_reads_ascending(request, wc, engine, flag, ascending):
    got = computed(wc.run_step(frame_on(engine, request), mk("SORT", COLUMN_LIST=["city", "spend"],
                                                              ASCENDING_LIST=flag)))
    want = FRAME.sort_values(by=["city", "spend"], ascending=ascending)
    assert got["spend"].tolist() == want["spend"].tolist()
    # The same as one flag per column.
    listed = computed(wc.run_step(frame_on(engine, request), mk("SORT", COLUMN_LIST=["city", "spend"],
                                                                 ASCENDING_LIST=[flag, flag])))
    assert got["spend"].tolist() == listed["spend"].tolist()


@pytest.mark.parametrize("engine", ENGINES)
def test_a_single_aggregation_name_is_read_as_pandas_reads_it(request, wc, engine):
    one = computed(wc.run_step(frame_on(engine, request), mk("GROUP_BY", COLUMN_LIST=["city"],
                                                              GROUP_BY_AGG_DICT={"spend": "sum", "m": ["max"]})))
    assert list(one.columns) == ["city", "spend_sum", "m_max"]
    one = one.sort_values("city").reset_index(drop=True)
    assert one["spend_sum"].tolist() == [50, 50, 50] and one["city"].tolist() == ["Bonn", "Oslo", "Rome"]


# A tuple of names where a list is meant, and a single name of HANDLE_MISSING's COLUMN_LIST, are read as that list on
# every engine (pandas took a tuple for one label of two-level columns, and the step a text for its letters); a bare
# flag (one flag, or none) then stands for each of the tuple's columns. (step, the same step as written with a list)
AS_LISTED = [
    (mk("DELETE_COLUMNS", COLUMN_LIST=("city", "spend")), mk("DELETE_COLUMNS", COLUMN_LIST=["city", "spend"])),
    (mk("SORT", COLUMN_LIST=("city", "spend")), mk("SORT", COLUMN_LIST=["city", "spend"])),
    (mk("SORT", COLUMN_LIST=("city", "spend"), ASCENDING_LIST=False),
     mk("SORT", COLUMN_LIST=["city", "spend"], ASCENDING_LIST=[False, False])),
    (mk("SORT", COLUMN_LIST=("city", "spend"), ASCENDING_LIST=None), mk("SORT", COLUMN_LIST=["city", "spend"])),
    (mk("SORT", COLUMN_LIST=("city", "spend"), ASCENDING_LIST=(True, False)),
     mk("SORT", COLUMN_LIST=["city", "spend"], ASCENDING_LIST=[True, False])),
    (mk("GROUP_BY", COLUMN_LIST=("city",), GROUP_BY_AGG_DICT={"spend": ["sum"]}),
     mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"spend": ["sum"]})),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=("m", "kind"), HANDLE_MISSING_CUSTOM_VALUE=0),
     mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m", "kind"], HANDLE_MISSING_CUSTOM_VALUE=0)),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST="m", HANDLE_MISSING_CUSTOM_VALUE=0),
     mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["m"], HANDLE_MISSING_CUSTOM_VALUE=0)),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete", COLUMN_LIST="m"),
     mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete", COLUMN_LIST=["m"])),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST="spend"),
     mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["spend"])),
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("step, listed", AS_LISTED, ids=lambda v: getattr(v, "step_type", None))
def test_a_tuple_or_a_single_name_is_read_as_the_list_it_stands_for(request, wc, engine, step, listed):
    got = computed(wc.run_step(frame_on(engine, request), step))
    want = computed(wc.run_step(frame_on(engine, request), listed))
    pd.testing.assert_frame_equal(got.reset_index(drop=True), want.reset_index(drop=True))
    assert len(got) and (step.step_type != "SORT" or got["spend"].tolist() != FRAME["spend"].tolist())


def test_a_tuple_that_labels_a_column_stays_that_label(wc):
    two = pd.DataFrame({("a", "x"): [2, 1, 3], ("a", "y"): [1, 2, 3]})
    got = wc.run_step(two.copy(), mk("SORT", COLUMN_LIST=("a", "x"), ASCENDING_LIST=False))
    assert got[("a", "x")].tolist() == [3, 2, 1]
    assert list(wc.run_step(two.copy(), mk("DELETE_COLUMNS", COLUMN_LIST=("a", "x"))).columns) == [("a", "y")]
    labelled = pd.DataFrame({("a", "x"): [1], "a": [2], "x": [3]})
    assert list(wc.run_step(labelled, mk("DELETE_COLUMNS", COLUMN_LIST=("a", "x"))).columns) == ["a", "x"]


@pytest.mark.parametrize("flag", ["yes", "false", 1])
def test_a_flag_of_another_kind_over_encoded_code_runs_as_it_always_has(wc, flag):
    import base64

    encoded = base64.b64encode(CODE.encode("utf-8")).decode("ascii")
    got = wc.run_step(FRAME.copy(), mk("RUN_CODE", CODE_BLOCK=encoded, CODE_BLOCK_IS_ENCODED=flag))
    assert got["z"].tolist() == [1] * 5


# A name of the first level of two-level columns, where a kind takes one column, or a list of single columns
TWO = pd.DataFrame([[1.0, None, "p", "q r"], [None, 2.0, "s", "t u"], [3.0, 4.0, "p", "v w"]],
                   columns=pd.MultiIndex.from_tuples([("a", "x"), ("a", "y"), ("b", "z"), ("c", "")]))
OVER_A = "'a' is a name of the first level, over the columns ('a', 'x') and ('a', 'y'); "
OVER_B = "'b' is a name of the first level, over the column ('b', 'z'); "
LEVELS = "the frame's columns have 2 levels, and "
ONE_LEVEL = "make the frame's columns one level first (a RUN_CODE step can join the levels)"
FIRST_LEVEL = [
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="a", COLUMN_TYPE="Text"), KeyError,
     f"CHANGE_COLUMN_TYPE: {LEVELS}{OVER_A}name the column by its whole label, such as ('a', 'x')"),
    (mk("UPDATE_VALUES", COLUMN_NAME="b", OLD_VALUE="p", NEW_VALUE="P"), KeyError,
     f"UPDATE_VALUES: {LEVELS}{OVER_B}name the column by its whole label, such as ('b', 'z')"),
    (mk("CATEGORICAL_MAP", COLUMN_NAME="b", COLUMN_SUFFIX="_n"), KeyError,
     f"CATEGORICAL_MAP: {LEVELS}{OVER_B}name the column by its whole label, such as ('b', 'z')"),
    (mk("SORT", COLUMN_LIST=[("b", "z"), "a"]), KeyError,
     f"SORT: {LEVELS}{OVER_A}name each column by its whole label, such as ('a', 'x')"),
    (mk("GROUP_BY", COLUMN_LIST=["b"], GROUP_BY_AGG_DICT={("a", "x"): ["sum"]}), KeyError,
     f"GROUP_BY: {LEVELS}{OVER_B}name each column by its whole label, such as ('b', 'z')"),
    (mk("GROUP_BY", COLUMN_LIST=[("b", "z")], GROUP_BY_AGG_DICT={"a": ["sum"]}), KeyError,
     f"GROUP_BY: {LEVELS}{OVER_A}name each column by its whole label, such as ('a', 'x')"),
    # where the kind's calls take whole labels only, a name pandas reads as one column too
    (mk("UPDATE_VALUES", COLUMN_NAME="c", OLD_VALUE="q r", NEW_VALUE="Q"), KeyError,
     f"UPDATE_VALUES: {LEVELS}'c' is a name of the first level, over the column ('c', ''); name the column by its "
     "whole label, such as ('c', '')"),
    (mk("GROUP_BY", COLUMN_LIST=[("b", "z")], GROUP_BY_AGG_DICT={"c": ["count"]}), KeyError,
     f"GROUP_BY: {LEVELS}'c' is a name of the first level, over the column ('c', ''); name each column by its "
     "whole label, such as ('c', '')"),
    (mk("RUN_FORMULA", NEW_COLUMN_NAME="n", FORMULA_EXPRESSION="col[a] * 2"), KeyError,
     f"RUN_FORMULA: {LEVELS}{OVER_A}a formula reads columns by names of one level: {ONE_LEVEL}"),
    (mk("RUN_FILTER", FILTER_EXPRESSION="col[b] == 'p'"), KeyError,
     f"RUN_FILTER: {LEVELS}{OVER_B}a filter reads columns by names of one level: {ONE_LEVEL}"),
    # pandas cannot join their columns of one level to the frame's, whatever they name
    (mk("ONE_HOT", COLUMN_NAME=("b", "z"), COLUMN_PREFIX="h"), ValueError,
     f"ONE_HOT: {LEVELS}ONE_HOT adds columns of one level beside them; {ONE_LEVEL}"),
    (mk("SPLIT_COLUMN", COLUMN_NAME="c", SPLIT_USING=" "), ValueError,
     f"SPLIT_COLUMN: {LEVELS}SPLIT_COLUMN adds columns of one level beside them; {ONE_LEVEL}"),
]


@pytest.mark.parametrize("step, exc, message", FIRST_LEVEL, ids=lambda v: getattr(v, "step_type", None))
def test_a_first_level_name_where_one_column_is_meant_is_refused(wc, step, exc, message):
    df = TWO.copy()
    with pytest.raises(exc) as e:
        wc.run_step(df, step)
    assert (e.value.args[0] if exc is KeyError else str(e.value)) == message
    pd.testing.assert_frame_equal(df, TWO)


# A tuple of fewer parts than the levels, on columns not sorted by their levels (pandas' own look-up warned "indexing
# past lexsort depth" before the kind failed in pandas' words), and a tuple on columns of one level
UNSORTED = TWO[[("b", "z"), ("a", "y"), ("c", ""), ("a", "x")]]
THREE = pd.DataFrame([[1.0, 2.0]], columns=pd.MultiIndex.from_tuples([("b", "x", "u"), ("a", "y", "v")]))
ONE = FRAME[["city", "spend"]]
UNDER_A = "('a',) names the first level only, over the columns ('a', 'y') and ('a', 'x'); "
PARTIAL = [
    (UNSORTED, mk("SORT", COLUMN_LIST=[("a",)]), f"SORT: {LEVELS}{UNDER_A}name each column by its whole label, such "
     "as ('a', 'y')"),
    (UNSORTED, mk("UPDATE_VALUES", COLUMN_NAME=("c",), OLD_VALUE="q r", NEW_VALUE="Q"),
     f"UPDATE_VALUES: {LEVELS}('c',) names the first level only, over the column ('c', ''); name the column by its "
     "whole label, such as ('c', '')"),
    (UNSORTED, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=("a",), COLUMN_TYPE="Text"),
     f"CHANGE_COLUMN_TYPE: {LEVELS}{UNDER_A}name the column by its whole label, such as ('a', 'y')"),
    (UNSORTED, mk("GROUP_BY", COLUMN_LIST=[("b", "z")], GROUP_BY_AGG_DICT={("a",): ["sum"]}),
     f"GROUP_BY: {LEVELS}{UNDER_A}name each column by its whole label, such as ('a', 'y')"),
    (UNSORTED, mk("CATEGORICAL_MAP", COLUMN_NAME=("q",), COLUMN_SUFFIX="_n"),
     "no column ('q',); the columns are ('b', 'z'), ('a', 'y'), ('c', ''), ('a', 'x')"),
    (UNSORTED, mk("SORT", COLUMN_LIST=[("b", "q")]),
     "no column ('b', 'q'); did you mean ('b', 'z')? the columns are ('b', 'z'), ('a', 'y'), ('c', ''), ('a', 'x')"),
    (THREE, mk("GROUP_BY", COLUMN_LIST=[("b", "x")], GROUP_BY_AGG_DICT={("a", "y", "v"): ["sum"]}),
     "GROUP_BY: the frame's columns have 3 levels, and ('b', 'x') names the first 2 levels only, over the column "
     "('b', 'x', 'u'); name each column by its whole label, such as ('b', 'x', 'u')"),
    (ONE, mk("UPDATE_VALUES", COLUMN_NAME=("city",), OLD_VALUE="Oslo", NEW_VALUE="Bergen"),
     "UPDATE_VALUES: no column ('city',): the frame's columns have one level, and a tuple names a column of several "
     "levels; name the column as 'city'"),
    (ONE, mk("SORT", COLUMN_LIST=[("spend",), "city"]),
     "SORT: no column ('spend',): the frame's columns have one level, and a tuple names a column of several levels; "
     "name the column as 'spend'"),
    (ONE, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={("spend", "x"): ["sum"]}),
     "no column ('spend', 'x'); the columns are 'city', 'spend'"),
    # pandas' bare KeyError ('city',)
    (ONE, mk("ONE_HOT", COLUMN_NAME=("city",), COLUMN_PREFIX="c"),
     "ONE_HOT: no column ('city',): the frame's columns have one level, and a tuple names a column of several "
     "levels; name the column as 'city'"),
    (ONE, mk("SPLIT_COLUMN", COLUMN_NAME=("city",), SPLIT_USING="o"),
     "SPLIT_COLUMN: no column ('city',): the frame's columns have one level, and a tuple names a column of several "
     "levels; name the column as 'city'"),
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("frame, step, message", PARTIAL, ids=lambda v: getattr(v, "step_type", ""))
def test_a_tuple_that_labels_no_column_is_refused_in_the_steps_words(request, wc, engine, frame, step, message):
    if engine != "pandas" and isinstance(frame.columns, pd.MultiIndex):
        pytest.skip("Dask's frames take columns of one level")
    df = frame_on(engine, request, frame)
    with pytest.raises(KeyError) as e:
        computed(wc.run_step(df, step))
    assert e.value.args[0] == message
    if engine == "pandas":
        pd.testing.assert_frame_equal(df, frame)


@pytest.mark.parametrize("step, want", [
    # pandas reads a name whose label's other levels are empty as that one column
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="c", COLUMN_TYPE="Text"), TWO),
    (mk("RUN_FILTER", FILTER_EXPRESSION="col[c] == 'q r'"), TWO.iloc[:1]),
    (mk("SORT", COLUMN_LIST=["c"], ASCENDING_LIST=False), TWO.iloc[::-1]),
    (mk("UPDATE_VALUES", COLUMN_NAME=("c", ""), OLD_VALUE="q r", NEW_VALUE="Q"),
     TWO.replace({("c", ""): {"q r": "Q"}})),
    # every column under the name
    (mk("DELETE_COLUMNS", COLUMN_LIST=["a"]), TWO[[("b", "z"), ("c", "")]]),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST="a", HANDLE_MISSING_CUSTOM_VALUE=0),
     TWO.fillna({("a", "x"): 0, ("a", "y"): 0})),
    # one whole label, as one name
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=("a", "x"), HANDLE_MISSING_CUSTOM_VALUE=0),
     TWO.fillna({("a", "x"): 0})),
    (mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=("a", "y")), TWO.fillna({("a", "y"): 3.0})),
    (mk("GROUP_BY", COLUMN_LIST=[("b", "z")], GROUP_BY_AGG_DICT={("a", "x"): ["sum"]}),
     pd.DataFrame({("b", "z"): ["p", "s"], "('a', 'x')_sum": [4.0, 0.0]})),
], ids=lambda v: getattr(v, "step_type", None))
def test_a_first_level_name_that_stands_for_what_the_kind_takes_works(wc, step, want):
    pd.testing.assert_frame_equal(wc.run_step(TWO.copy(), step), want)


def pandas_says(column, kind):
    try:
        FRAME[column].astype(int) if kind == "Integer" else pd.to_numeric(FRAME[column])
    except (ValueError, TypeError) as e:
        return str(e)
    raise AssertionError("pandas converts it")


@pytest.mark.parametrize("column, kind, message", [
    ("kind", "Integer", "CHANGE_COLUMN_TYPE to Integer of the column 'kind': the cells 'Business', 'Home' and "
                        "'Home' (4 cells in all) are no numbers"),
    ("kind", "Decimal", "CHANGE_COLUMN_TYPE to Decimal of the column 'kind': the cells 'Business', 'Home' and "
                        "'Home' (4 cells in all) are no numbers"),
    ("m", "Integer", "CHANGE_COLUMN_TYPE to Integer of the column 'm': 1 cell is missing, and an Integer column "
                     "holds no missing cell (fill them first, or use Decimal)"),
])
def test_a_type_change_that_fails_names_the_column_and_the_cells(wc, column, kind, message):
    df = FRAME.copy()
    with pytest.raises(ValueError) as e:
        wc.run_step(df, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=column, COLUMN_TYPE=kind))
    # pandas' own words follow, in brackets.
    assert str(e.value) == f"{message} ({pandas_says(column, kind)})"
    pd.testing.assert_frame_equal(df, FRAME)


@pytest.mark.parametrize("column, kind, said", [
    ("kind", "Integer", "the cell 'Home' is no numbers"),
    ("kind", "Decimal", "the cell 'Home' is no numbers"),
    ("m", "Integer", "1 cell is missing, and an Integer column holds no missing cell (fill them first, or use Decimal)"),
])
def test_on_dask_a_type_change_that_fails_at_the_compute_says_so_in_the_steps_words(request, wc, column, kind, said):
    # Dask runs the conversion when the frame is computed: the partition that
    # fails (the second alone here) says what the pandas engine says when the
    # step runs.
    pdf = pd.DataFrame({"kind": ["1", "2", "3", "Home"], "m": [1.0, 2.0, None, 3.0]})
    df = wc.run_step(frame_on("dask", request, pdf), mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=column, COLUMN_TYPE=kind))
    with pytest.raises(ValueError) as e:
        df.compute()
    head = f"CHANGE_COLUMN_TYPE to {kind} of the column {column!r}: in one partition, {said} ("
    assert str(e.value).startswith(head), str(e.value)


def test_a_local_join_of_a_file_names_the_in_memory_connection(wc):
    step = mk("JOIN", CONN_CONF=DiskFileConnConf(file_path="prices.csv"), LEFT_KEY_COLUMN_NAME="city",
              RIGHT_KEY_COLUMN_NAME="city", JOIN_TECHNIQUE="left", JOIN_SUFFIX_FOR_OVERLAP="_r",
              JOIN_SUMMARY_COLUMN=False)
    with pytest.raises(AssertionError) as e:
        wc.run_step(FRAME.copy(), step)
    assert str(e.value).startswith("Local moravelcore can only join in memory. Use Node for other connections: ")
    assert "InMemoryConnConf(df=<frame>)" in str(e.value) and "DiskFileConnConf" in str(e.value)


# What a step changes that its parameters did not ask for: (step, frame, the warning's text)
DATES = pd.DataFrame({"d": ["2021-02-01", "2021-02-30", None, "not a date", "2021-03-01"], "n": range(5)})
UNASKED = [
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="d", COLUMN_TYPE="Date Time"), DATES,
     "CHANGE_COLUMN_TYPE to Date Time of the column 'd': 2 of its 4 cells that held a value are missing now, being "
     "no date: '2021-02-30' and 'not a date'"),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="d", COLUMN_TYPE="DateTime"),
     pd.DataFrame({"d": ["soon", "2021-02-01", "March 3, 2021", "x1", "y2", "z3"]}),
     "CHANGE_COLUMN_TYPE to DateTime of the column 'd': 4 of its 6 cells that held a value are missing now, being "
     "no date: 'soon', 'x1' and 'y2' (4 in all); its texts are not all in the format of the first one, so each cell "
     "was read on its own"),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="b", COLUMN_TYPE="Boolean"),
     pd.DataFrame({"b": ["yes", "no", "", None, "False", "no"]}),
     "CHANGE_COLUMN_TYPE to Boolean of the column 'b': every text that is not empty became True: 'yes', 'no' and "
     "'False'"),
    (mk("RENAME_COLUMN", FROM_COLUMN_NAME="spnd", TO_COLUMN_NAME="total"), FRAME,
     "RENAME_COLUMN: the frame has no column 'spnd' to rename, so nothing was renamed; did you mean 'spend'? the "
     "columns are 'city', 'spend', 'kind', 'm'"),
]


def pandas_gives(step, frame):
    """The values the step always gave: pandas' own call, its warnings silenced."""
    import warnings

    df = frame.copy()
    p = step.step_params
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        if "COLUMN_TYPE" in p and p["COLUMN_TYPE"] != "Boolean":
            df[p["COLUMN_NAME"]] = pd.to_datetime(df[p["COLUMN_NAME"]], errors="coerce")
        elif "COLUMN_TYPE" in p:
            df[p["COLUMN_NAME"]] = df[p["COLUMN_NAME"]].astype("bool")
        else:
            df = df.rename(columns={p["FROM_COLUMN_NAME"]: p["TO_COLUMN_NAME"]})
    return df


@pytest.mark.parametrize("step, frame, said", UNASKED, ids=lambda v: getattr(v, "step_type", None))
def test_what_a_step_changes_unasked_is_said_and_the_values_stay(wc, step, frame, said):
    from moravelcore.wrangle import StepChangeWarning

    # One warning, of the package's class only (pandas' "Could not infer format" is not passed on).
    with pytest.warns(StepChangeWarning) as caught:
        got = wc.run_step(frame.copy(), step)
    assert [(w.category, str(w.message)) for w in caught] == [(StepChangeWarning, said)]
    pd.testing.assert_frame_equal(got, pandas_gives(step, frame))


LONG = pd.DataFrame({"d": [None] * 30 + ["now"] + [f"2021-01-{i % 28 + 1:02d}" for i in range(68)] + ["bad"]})


# The step reads pandas' string types as pandas reads them (Arrow's a slice at a time), and counts every cell
# once one is lost.
@pytest.mark.parametrize("dtype", ["object", "string[python]", "string[pyarrow]"])
@pytest.mark.parametrize("step, frame, said", UNASKED[:2] + [
    (UNASKED[0][0], LONG, "CHANGE_COLUMN_TYPE to Date Time of the column 'd': 1 of its 70 cells that held a value are "
                          "missing now, being no date: 'bad'")], ids=["date", "mixed", "long"])
def test_dates_in_pandas_string_types_are_said_as_in_objects(wc, dtype, step, frame, said):
    from moravelcore.wrangle import StepChangeWarning

    typed = frame.astype({"d": dtype})
    with pytest.warns(StepChangeWarning) as caught:
        got = wc.run_step(typed.copy(), step)
    assert [str(w.message) for w in caught] == [said]
    want = pandas_gives(step, typed)
    if not typed["d"].isin(["now"]).any():
        pd.testing.assert_frame_equal(got, want)
    else:  # "now" is the moment of each reading
        assert got["d"].isna().tolist() == want["d"].isna().tolist()


@pytest.mark.parametrize("texts", [
    ["01/02/2021", "13/02/2021", None, "02/28/2021"], ["2021/01/02", "2021/1/3", ""], ["02-Jan-2021", "03-Feb-2021", "x"],
    ["January 2, 2021 10:00", "March 3, 2021 11:30"], ["20210102", "20210304", "2021"],
    ["1/2/2021 10:00 PM", "1/3/2021 11:00 AM"], ["02.01.2021", "31.12.2021"], ["now", "01/02/2021", "03/04/2021"],
    ["2021-01-02T10:00:00+01:00", "02/03/2021"],
], ids=lambda t: t[0])
@pytest.mark.parametrize("dtype", ["object", "string[pyarrow]"])
def test_dates_of_other_forms_are_read_as_pandas_reads_them(wc, texts, dtype):
    """The step hands pandas the format it guesses from the same first text; pandas' own call is the reference."""
    import warnings

    df = pd.DataFrame({"d": texts}, dtype=dtype)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        want = pd.to_datetime(df["d"], errors="coerce")
        got = wc.run_step(df.copy(), mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="d", COLUMN_TYPE="Date Time"))["d"]
    if texts[0] == "now":  # the moment of each reading
        assert got.isna().tolist() == want.isna().tolist() and got.dtype == want.dtype
    else:
        pd.testing.assert_series_equal(got, want)


@pytest.mark.parametrize("step, frame, said", UNASKED[:1] + UNASKED[2:], ids=["date", "boolean", "rename"])
def test_a_worksheet_says_it_in_its_result_and_its_log_and_an_error_filter_refuses_it(step, frame, said):
    import warnings

    from moravelcore.wbkm import WorksheetManager
    from moravelcore.wrangle import StepChangeWarning

    m = WorksheetManager()
    m.load(InMemoryConnConf(df=frame.copy()))
    with pytest.warns(StepChangeWarning):
        r = m.run_step(step)
    assert r.success and r.msg.endswith(" seconds. " + said)
    assert m.wbk.activity_log_list[-1].activity_text == r.msg
    # Made an error, the warning fails the step and the frame stays as it was.
    m2 = WorksheetManager()
    m2.load(InMemoryConnConf(df=frame.copy()))
    with warnings.catch_warnings():
        warnings.simplefilter("error", StepChangeWarning)
        r = m2.run_step(step)
    assert r.error and said in r.msg
    pd.testing.assert_frame_equal(m2.wbk.df, frame)


@pytest.mark.parametrize("step, frame", [
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="d", COLUMN_TYPE="Date Time"),
     pd.DataFrame({"d": ["2021-02-01", None, "2021-03-01"]})),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="d", COLUMN_TYPE="Date Time"), pd.DataFrame({"d": ["01/02/2021"] * 3})),
    (mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="b", COLUMN_TYPE="Boolean"), pd.DataFrame({"b": [0, 1, 2]})),
    (mk("RENAME_COLUMN", FROM_COLUMN_NAME="spend", TO_COLUMN_NAME="total"), FRAME),
])
def test_a_right_step_says_nothing(wc, step, frame):
    # The suite turns every warning into an error: a right step gives none.
    wc.run_step(frame.copy(), step)


# On Dask and Spark the step does not compute the frame: a type change says what it may make missing or True, from
# the column's declared type, in the step's result and log entry, without a warning (it does not know that it
# changed anything, and a right step warns of nothing); a rename of an absent column is warned of as on pandas (the
# columns are known).
LAZY = "; a {} frame is not computed by the step, so "
COUNTED = "such cells are not counted here (compare the column's count() before and after)"
LAZY_UNASKED = [
    ("date", UNASKED[0][0], DATES,
     "CHANGE_COLUMN_TYPE to Date Time of the column 'd': any text that is no date becomes a missing cell" + LAZY
     + COUNTED, False),
    ("boolean", UNASKED[2][0], pd.DataFrame({"b": ["yes", "no", "", "False", "no"]}),
     "CHANGE_COLUMN_TYPE to Boolean of the column 'b': every text that is not empty becomes True, 'no' and 'False' "
     "too" + LAZY + "the texts are not listed here", False),
    ("rename", UNASKED[3][0], FRAME, UNASKED[3][2], True),
]


def notes_of(run):
    """The step's result and its StepChangeWarning texts (pytest.warns would pass Spark's own notices on)."""
    import warnings

    from moravelcore.wrangle import StepChangeWarning

    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", StepChangeWarning)
        got = run()
    return got, [str(w.message) for w in caught if w.category is StepChangeWarning]


@pytest.mark.parametrize("engine", ENGINES[1:])
@pytest.mark.parametrize("step, frame, said, warned", [c[1:] for c in LAZY_UNASKED], ids=[c[0] for c in LAZY_UNASKED])
def test_on_dask_and_spark_what_a_step_may_change_is_said_without_computing(request, engine, step, frame, said,
                                                                            warned):
    import warnings

    from moravelcore.wbkm import WorksheetManager
    from moravelcore.wrangle import StepChangeWarning

    said = said.format("Spark" if engine == "spark" else "Dask")
    m = WorksheetManager()
    m.load(InMemoryConnConf(df=frame_on(engine, request, frame)))
    r, said_now = notes_of(lambda: m.run_step(step))
    assert said_now == ([said] if warned else [])
    assert r.success and r.msg.endswith(" seconds. " + said)
    assert m.wbk.activity_log_list[-1].activity_text == r.msg
    pd.testing.assert_frame_equal(computed(m.wbk.df).reset_index(drop=True), pandas_gives(step, frame),
                                  check_dtype=False)
    # A filter that makes the warning an error fails the step that warns, its frame unchanged; a note alone
    # fails nothing.
    m2 = WorksheetManager()
    m2.load(InMemoryConnConf(df=frame_on(engine, request, frame)))
    with warnings.catch_warnings():
        warnings.simplefilter("error", StepChangeWarning)
        r = m2.run_step(step)
    assert (r.error if warned else r.success) and said in r.msg
    assert list(m2.wbk.df.columns) == (list(frame.columns) if warned else list(m.wbk.df.columns))


@pytest.mark.slow
def test_on_spark_an_integer_change_of_texts_says_what_its_cast_makes_missing(request, wc):
    spark = request.getfixturevalue("spark")
    texts = pd.DataFrame({"t": ["1", "abc", "2.5", "7"]})
    step = mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="t", COLUMN_TYPE="Integer")
    from moravelcore.wbkm import WorksheetManager

    def run(df):
        m = WorksheetManager()
        m.load(InMemoryConnConf(df=df))
        r, warned = notes_of(lambda: m.run_step(step))
        assert r.success and warned == []
        return computed(m.wbk.df), r.msg.split(" seconds", 1)[1].lstrip(". ")

    got, said = run(frame_on("spark", request, texts))
    assert said == (
        "CHANGE_COLUMN_TYPE to Integer of the column 't': any text that is no number becomes a missing cell, and a "
        "fraction is cut (Spark's cast, spark.sql.ansi.enabled being false; pandas refuses such a text)"
        + LAZY.format("Spark") + COUNTED)
    assert got["t"].isna().tolist() == [False, True, False, False]
    # In ANSI mode (which pandas-on-Spark refuses unless told not to) Spark's cast fails on such a text, as pandas
    # does: nothing to say.
    import warnings

    import pyspark.pandas as ps
    from pyspark.pandas.utils import PandasAPIOnSparkAdviceWarning

    spark.conf.set("spark.sql.ansi.enabled", "true")
    try:
        with ps.option_context("compute.fail_on_ansi_mode", False), warnings.catch_warnings():
            warnings.simplefilter("ignore", PandasAPIOnSparkAdviceWarning)  # that ANSI mode is on
            df = frame_on("spark", request, pd.DataFrame({"t": ["1", "2"]}))
            got, said = run(df)
        assert got["t"].tolist() == [1, 2] and said == ""
    finally:
        spark.conf.set("spark.sql.ansi.enabled", "false")


@pytest.mark.parametrize("engine", ENGINES[1:])
@pytest.mark.parametrize("column, kind", [("when", "Date Time"), ("n", "Date Time"), ("n", "Boolean"),
                                          ("t", "Integer"), ("t", "Decimal"), ("t", "Text")])
def test_on_dask_and_spark_a_change_that_can_lose_nothing_says_nothing(request, wc, engine, column, kind):
    if engine == "spark" and kind == "Integer":
        pytest.skip("Spark's cast of texts outside ANSI mode can: said above")
    frame = pd.DataFrame({"when": pd.to_datetime(["2021-01-02", None]), "n": [1000, 0], "t": ["1", "2"]})
    computed(wc.run_step(frame_on(engine, request, frame),
                         mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=column, COLUMN_TYPE=kind)))
