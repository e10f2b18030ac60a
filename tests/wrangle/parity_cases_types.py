"""Cases of the engine table: column edits and type changes, joins, and the
declared result types of formulas."""
import datetime

import numpy as np
import pandas as pd

from moravelcore.req_base import InMemoryConnConf
from moravelcore.wrangle import WrangleC

from tests.wrangle.engine_parity import Case, assert_same, customers
from tests.wrangle.wrangle_helpers import mk

WRONG_ENGINE = {"spark": (AttributeError, "^Wrong engine SPARK$")}


def number_texts():
    """spend, age and customer_id as texts, with missing cells in all three."""
    df = customers()
    gaps = df.index % 41 == 3
    df["spend"] = df["spend"].map(repr).where(~gaps, None).astype(object)
    df["age"] = df["age"].map(lambda v: None if v != v else str(int(v))).astype(object)
    df["customer_id"] = df["customer_id"].astype(str).where(~gaps, None).astype(object)
    return df


def as_read_from_file(column):
    """The text column's missing cells as pandas reads them from a file (NaN)."""
    return lambda frame: frame.assign(**{column: frame[column].astype(object).where(frame[column].notna(),
                                                                                   np.nan)})


# The missing text the running pandas makes itself: None in an object column
# up to pandas 2, NaN in pandas 3's `str`.
OWN_MISSING_TEXT = pd.Series(["", None]).iloc[1]


def as_pandas_own_missing(column):
    """The text column's missing cells as the running pandas makes them."""
    return lambda frame: frame.assign(**{column: frame[column].astype(object).where(frame[column].notna(),
                                                                                   OWN_MISSING_TEXT)})


def with_bool():
    df = customers()
    df["vip"] = df["spend"] > 2000
    return df


def change_type(column, kind):
    return mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=column, COLUMN_TYPE=kind)


def update(column, old, new):
    return mk("UPDATE_VALUES", COLUMN_NAME=column, OLD_VALUE=old, NEW_VALUE=new)


def formula(expr, new="out", **extra):
    return mk("RUN_FORMULA", NEW_COLUMN_NAME=new, FORMULA_EXPRESSION=expr, **extra)


# The right-hand frame of the joins: cities (one of them missing, as on the
# left), with integer, boolean and text columns that gain missing cells
# where a city has no match.
CITIES = pd.DataFrame({
    "town": ["Osaka", "Lima", "Oslo", None, "Atlantis"],
    "rank": np.array([1, 2, 3, 4, 5], dtype="int64"),
    "coastal": [True, True, False, False, True],
    "name": ["a", "b", "c", "d", "e"],
})


def same_day_column(got, want, source, labels=True):
    """TODAY() as a column: midnight of the day pandas saw, or of the next
    one when the day turned between the two runs; the other columns as pandas'."""
    assert list(got.columns) == list(want.columns)
    day = got["today"]
    assert str(day.dtype).startswith("datetime64") and (day == day.dt.normalize()).all()
    # Compared as days: pandas 2.3 builds a Timedelta (and isin of two units
    # converts) through numpy's generic unit, which numpy 2.5 deprecates.
    first = want["today"].iloc[0].date()
    assert {d.date() for d in day.tolist()} <= {first, first + datetime.timedelta(days=1)}
    assert_same(got.drop(columns="today"), want.drop(columns="today"), Case("today", []))


def join(how):
    """The join with the right-hand frame held by the left one's engine."""
    def step(frame):
        right = CITIES.copy()
        if type(frame).__module__.startswith("pyspark"):
            import pyspark.pandas as ps
            right = ps.from_pandas(right)
        return WrangleC().run_step(frame, mk(
            "JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME="city",
            RIGHT_KEY_COLUMN_NAME="town", JOIN_TECHNIQUE=how, JOIN_SUFFIX_FOR_OVERLAP="_right",
            JOIN_SUMMARY_COLUMN=False))
    return step


def spark_join(how):
    """pandas' join in which no missing key matches another (Spark's merge)."""
    def step(frame):
        left = frame.assign(city=frame["city"].fillna("~missing-left~"))
        right = CITIES.assign(town=CITIES["town"].fillna("~missing-right~"))
        out = left.merge(right, how=how.lower(), left_on="city", right_on="town", suffixes=("", "_right"))
        return out.replace({"city": {"~missing-left~": None, "~missing-right~": None}, "town": {"~missing-left~": None, "~missing-right~": None}})
    return {"spark": [step]}


JOIN_ORDER = "any"


UDF_TWICE = "def udf_twice(x):\n    return x * 2\n"
UDF_DAY = "def udf_day(x):\n    import datetime\n    return datetime.datetime(2024, 1, 1 + int(x) % 28)\n"
UDF_OLD = "def udf_old(age):\n    return None if age != age else age > 60\n"

# Row by row (a built-in, a UDF) and column-wise, after a step that drops or
# orders rows.
AFTER_ROWS_CHANGE = [formula("RIGHT(col[name], 3)", "ending"),
                     formula("UDF_TWICE(col[spend])", "twice", UDF_DEF_CODE_LIST=[UDF_TWICE]),
                     formula("UPPER(col[city])", "loud")]

CASES = [
    Case("rename-and-delete", [
        mk("RENAME_COLUMN", FROM_COLUMN_NAME="spend", TO_COLUMN_NAME="yearly"),
        mk("DELETE_COLUMNS", COLUMN_LIST=["signup_date"]),
    ]),
    # Type changes.
    Case("type-text-of-numbers", [change_type("age", "Text"), change_type("customer_id", "String")],
         engines=("dask",)),
    Case("type-text-of-booleans", [change_type("vip", "Text")], frame=with_bool),
    Case("type-integer", [change_type("customer_id", "Integer"), change_type("spend", "Integer")]),
    Case("type-date-time-of-texts", [change_type("signup_date", "Date Time")]),
    Case("type-decimal-of-number-texts", [change_type("spend", "Decimal"), change_type("age", "Double"),
                                          change_type("customer_id", "Decimal")], frame=number_texts),
    # A missing text: pandas reads None as false and NaN (a missing cell read
    # from a file) as true. Dask reads it as the running pandas makes a
    # missing text (None up to pandas 2, NaN in pandas 3), Spark as NaN.
    Case("type-boolean-of-flag-texts", [change_type("flag", "Boolean")],
         reference={"spark": [as_read_from_file("flag"), change_type("flag", "Boolean")]}),
    Case("type-boolean-of-texts-read-from-a-file",
         [change_type("flag", "Boolean"), change_type("city", "Boolean")],
         frame=lambda: as_read_from_file("flag")(customers()),
         reference={"dask": [as_pandas_own_missing("flag"), as_pandas_own_missing("city"),
                             change_type("flag", "Boolean"), change_type("city", "Boolean")]}),
    Case("type-boolean-of-booleans-and-numbers", [change_type("vip", "Boolean"), change_type("age", "Boolean")],
         frame=with_bool),
    # Value updates.
    Case("update-values", [update("segment", "Retail", "Shop"), update("city", None, "Nowhere"),
                           update("age", None, "0"), update("spend", "391.5", "1.5")]),
    Case("update-values-to-missing", [update("customer_id", "7", None), update("age", "85", None),
                                      update("segment", "Retail", None)]),
    Case("update-values-to-missing-of-booleans", [update("vip", "true", None)], frame=with_bool),
    # Joins: missing keys on both sides.
    Case("join-inner", [join("inner")], reference=spark_join("inner"), order=JOIN_ORDER),
    Case("join-left", [join("Left")], reference=spark_join("Left"), order=JOIN_ORDER),
    Case("join-outer", [join("outer")], reference=spark_join("outer"), order=JOIN_ORDER),
    # Formulas, column-wise and row by row, with and without a return type.
    Case("formula-column-wise", [formula("UPPER(col[city])"), formula("col[spend] * 2", "twice",
                                                                      FORMULA_RETURN_TYPE="Decimal")]),
    # Column-wise with a return type: pandas' values, in the type Dask's
    # partitions compute them (Arrow texts, nullable counts of Arrow texts).
    Case("formula-column-wise-typed", [formula('CONCAT(col[city], "x")', "tagged", FORMULA_RETURN_TYPE="Text"),
                                       formula("UPPER(col[segment])", "loud", FORMULA_RETURN_TYPE="String"),
                                       formula("LEN(col[city])", "size", FORMULA_RETURN_TYPE="Integer"),
                                       formula("col[age] + 1", "next", FORMULA_RETURN_TYPE="Integer"),
                                       formula("col[age]", "same", FORMULA_RETURN_TYPE="Text")]),
    Case("formula-column-wise-branches", [formula('IF(col[spend] > 100000, "big", 0)', "size"),
                                          formula("IF(col[spend] > 100, 1, 0)", "flag01")],
         reference={"spark": [formula('IF(col[spend] > 100000, "big", "0")', "size"),
                              formula("IF(col[spend] > 100, 1, 0)", "flag01")]}),
    # A choice between two number columns is a number column, on no rows too:
    # a later average fill fills the mean, not the empty text.
    Case("formula-column-wise-number-branches", [
        formula("IF(col[spend] > 100, col[age], col[spend])", "pick"),
        mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["pick"])]),
    # Dask's texts are Arrow strings, and a Spark column holds one type: a
    # number beside texts is its text.
    Case("formula-ifna-text-with-a-number", [formula("IFNA(col[city], 0)", "place")],
         reference={"dask": [formula('IFNA(col[city], "0")', "place")],
                    "spark": [formula('IFNA(col[city], "0")', "place")]}),
    Case("formula-if-text-or-number", [formula('IF(col[spend] > 1000, "big", 0)', "size")],
         reference={"spark": [formula('IF(col[spend] > 1000, "big", "0")', "size")]}),
    # Integers on no rows, floats where a row is missing (a date column with
    # missing dates, INT2 of numbers with missing ones): every partition
    # gives floats, including one without a missing row.
    Case("formula-column-wise-integers-of-missing", [formula("YEAR(col[signup])", "year"),
                                                     formula("DAYS(col[signup], col[signup])", "days"),
                                                     formula("INT2(col[age])", "whole"),
                                                     formula("GCD(col[customer_id], 4)", "gcd")],
         frame=lambda: customers().sort_values("signup", na_position="last", ignore_index=True)),
    # Number texts with missing cells, in Dask's Arrow texts.
    Case("formula-numbers-of-texts", [formula("VALUE(col[spend])", "value"), formula("INT2(col[age])", "whole"),
                                      formula("FLOAT(col[customer_id])", "number")],
         frame=number_texts),
    # Text tests and counts on missing texts: false and NaN as in pandas,
    # not the missing values of Dask's Arrow texts; a test that gives a
    # missing value on a missing text gives objects in every partition.
    Case("formula-text-tests-with-missing", [
        formula('col[city] == "Paris"', "paris"),
        formula('IF(col[city] == "Paris", 1, 0)', "paris01"),
        formula("IF(LEN(col[city]) > 5, 1, 0)", "long01"),
        formula('STARTSWITH(col[city], "P")', "p"),
        formula('IF(EXACT(col[city], "Paris"), "yes", "no")', "yes"),
        formula("AND(LEN(col[city]) > 5, col[age] > 3)", "both"),
        formula('col[flag] == "True"', "flag_true"),
    ]),
    Case("formula-rows-text-tests-with-missing", [
        formula('IF(MAX(col[age], 1) > 40, col[city] == "Paris", FALSE())', "old_paris"),
        formula('IF(MAX(col[age], 1) > 40, STARTSWITH(col[city], "P"), FALSE())', "old_p"),
    ]),
    # A date made column-wide: microseconds in pandas, which pandas-on-Spark refuses.
    Case("formula-today-column-wide", [formula("TODAY()", "today")], compare=same_day_column),
    # A formula that runs on no rows of any kind fails with its own error when
    # the step runs, as on pandas.
    Case("formula-column-wise-failing", [formula('IF(col[spend] > 100, "big")', "size")],
         raises={fam: (TypeError, r"^IF takes 3 arguments \(Logic, If True, If False\), the formula gives 2$")
                 for fam in ("dask", "spark")}),
    Case("formula-rows-untyped", [formula("MAX(col[age], col[spend])", "top"),
                                  formula("MIN(col[age], 50)", "low"),
                                  formula("MEDIAN(col[age], col[spend], 3)", "mid"),
                                  formula('DATEVALUE(col[signup_date], "%Y-%m-%d")', "day")]),
    # IF and IFNA give one of their arguments: values of mixed kinds, which
    # Dask's made-up rows (one branch only) do not show.
    Case("formula-rows-untyped-branches", [
        formula('IF(MAX(col[age], col[spend]) > 100, "big", 0)', "size"),
        formula('IFNA(MAX(col[age], 5), "none")', "top"),
        formula('IF(MAX(col[age], 1) > 40, MAX(col[age], 1), "young")', "older"),
        formula('IF(MAX(col[age], col[spend]) > 100, "big", "small")', "word"),
        formula("IF(MAX(col[age], col[spend]) > 100, 1, 0)", "flag01"),
    ], order="any", engines=("dask",)),
    # Number texts with missing cells row by row: Spark's batches hold a missing text as None, read as
    # pandas reads one from a file (NaN), so MAX of it is NaN, not the host's TypeError of float(None).
    Case("formula-rows-of-number-texts", [change_type("age", "Text"), formula("MAX(col[age], 2)", "top"),
                                          formula("MIN(col[age], col[spend])", "low")],
         columns=["top", "low"]),
    Case("formula-rows-untyped-then-average", [
        formula("MIN(col[age], 50)", "low"),
        mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["low"]),
    ]),
    Case("formula-rows-typed", [formula("MIN(col[age], 50)", "low", FORMULA_RETURN_TYPE="Integer"),
                                formula("MAX(col[spend], 3)", "top", FORMULA_RETURN_TYPE="Decimal"),
                                formula("MAX(col[age], 3) > 40", "old", FORMULA_RETURN_TYPE="Boolean")],
         raises=WRONG_ENGINE),
    Case("formula-rows-date-time", [formula("DATE(2024, 1, MIN(col[customer_id], 28))", "when",
                                            FORMULA_RETURN_TYPE="Date Time")],
         raises=WRONG_ENGINE),
    # Columns dropped after formulas: a Parquet read then plans fewer parts.
    *[Case(f"formula-{kind}-then-delete-columns",
           [formula(expr, "made"), mk("DELETE_COLUMNS", COLUMN_LIST=["city", "segment", "signup_date"])])
      for kind, expr in [("rows", "RIGHT(col[name], 2)"), ("of-no-column", "PI() * 0")]],
    Case("udf-untyped", [formula("UDF_TWICE(col[spend])", "twice", UDF_DEF_CODE_LIST=[UDF_TWICE])]),
    # Formulas after a filter or a sort: pandas' rows, in pandas' order (the
    # sorts' keys leave no ties, so the order is one).
    Case("filter-then-formulas", [mk("RUN_FILTER", FILTER_EXPRESSION="col[spend] > 100"), *AFTER_ROWS_CHANGE]),
    Case("sort-by-number-then-formulas", [
        mk("SORT", COLUMN_LIST=["spend", "customer_id"], ASCENDING_LIST=[False, True]), *AFTER_ROWS_CHANGE]),
    Case("sort-by-text-then-filter-then-formulas", [
        mk("SORT", COLUMN_LIST=["city", "customer_id"], ASCENDING_LIST=[True, False]),
        mk("RUN_FILTER", FILTER_EXPRESSION="col[age] > 30"), *AFTER_ROWS_CHANGE]),
    # Truths with missing rows: pandas' objects, Dask's nullable booleans.
    Case("udf-boolean-with-missing", [formula("UDF_OLD(col[age])", "old", UDF_DEF_CODE_LIST=[UDF_OLD],
                                              FORMULA_RETURN_TYPE="Boolean")],
         raises=WRONG_ENGINE),
    Case("udf-date-time", [formula("UDF_DAY(col[customer_id])", "day", UDF_DEF_CODE_LIST=[UDF_DAY],
                                   FORMULA_RETURN_TYPE="Date Time")],
         raises=WRONG_ENGINE),
]
