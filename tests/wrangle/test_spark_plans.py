"""What Spark runs for formulas and filters: Spark's own expressions where
they give pandas' values (no Python at all), Python passes over the columns
read only, and Parquet scans that read the columns the steps need.

The plans are read from Spark's explain text (its physical plan): each
Python pass is one output of an ArrowEvalPython or BatchEvalPython node."""
import contextlib
import io
import os
import re

import numpy as np
import pandas as pd
import pytest

from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401

pytestmark = pytest.mark.slow


def plan(frame):
    """The plan Spark runs: once a frame has run, adaptive execution prints
    its final plan and then the initial one, which is not run."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        frame.spark.explain()
    return out.getvalue().split("== Initial Plan ==")[0]


def _struct_items(text, start):
    """The top-level items of the struct(...) whose "(" is at text[start]."""
    items, depth, item = [], 0, ""
    for ch in text[start:]:
        if ch == "(":
            depth += 1
            if depth == 1:
                continue
        elif ch == ")":
            depth -= 1
            if depth == 0:
                return items + [item.strip()]
        elif ch == "," and depth == 1:
            items.append(item.strip())
            item = ""
            continue
        item += ch
    raise AssertionError(text)


def python_passes(frame):
    """The Python passes of the plan, each as the columns it hands Python."""
    text = plan(frame)
    passes = []
    for line in text.splitlines():
        m = re.search(r"(?:ArrowEvalPython|BatchEvalPython) \[", line)
        if not m:
            continue
        outs = re.search(r"\], \[([^\]]*)\]", line[m.end():]).group(1)
        calls = [c.end() - 1 for c in re.finditer(r"udf\(struct\(", line)]
        assert len(calls) == len(outs.split(",")), text
        for at in calls:
            # struct(name, value, ...): the names are the even items.
            names = _struct_items(line, at)[::2]
            passes.append(sorted(n for n in names if not n.startswith("__")))
    return passes


def scanned(frame):
    """The columns each Parquet scan of the plan reads."""
    return [sorted(f.split(":")[0] for f in s.split(",")) for s in
            re.findall(r"ReadSchema: struct<([^>]*)>", plan(frame))]


@pytest.fixture(scope="module")
def table():
    # Missing cells of every kind, NaN among the floats, repeated and empty texts.
    return pd.DataFrame({
        "x": [1.5, np.nan, 3.0, -2.0, 0.0, 2.0],
        "n": [3, 1, 4, 1, 5, 9],
        "t": ["UA-1", None, "AA-12", "", "UA-7", "B6\u00e9\U0001f600"],
        "u": ["a", "b", None, "a", "c", "d"],
        "w": [10.0, 20.0, 30.0, np.nan, 50.0, 60.0],
    })


@pytest.fixture
def sdf(spark, table):
    import pyspark.pandas as ps

    return ps.from_pandas(table)


def same_as_pandas(wc, steps, sdf, table):  # noqa: F811
    got, want = sdf, table.copy()
    for step in steps:
        got = wc.run_step(got, step)
        want = wc.run_step(want, step)
    computed = got.to_pandas()
    # Texts a formula made are pandas' own texts on Spark (its documented
    # difference): compared as the host's texts, missing as None.
    texts = {c: computed[c].astype(object).where(computed[c].notna(), None)
             for c in computed.columns if isinstance(computed[c].dtype, pd.StringDtype)}
    pd.testing.assert_frame_equal(computed.assign(**texts), want, check_dtype=False)
    # The declared types are the computed ones.
    assert list(got.dtypes) == list(computed.dtypes)
    return got


@pytest.mark.parametrize("expr", [
    "col[x] > 1 and col[n] <= 4",
    "col[x] != 2",  # a missing x is unequal to everything, as pandas has it
    "not (col[x] >= 0) or col[u] == 'a'",
    "col[u] != 'a'",
    "col[t] == BLANK or col[x] == BLANK",
    "col[t] != BLANK and col[w] != BLANK",
    "col[t].startswith('UA') or col[t].endswith('2')",
    "col[t].contains('-1')",
    "col[x] * 2 + col[w] > 20",
    "col[w] / col[x] < 0 or col[x] / 0 > 1 or -col[x] / 0.0 < 0",
    "-1 < col[x]",
    "col[u] == col[t]",
])
def test_filters_of_spark_comparisons_run_no_python(wc, sdf, table, expr):  # noqa: F811
    got = same_as_pandas(wc, [mk("RUN_FILTER", FILTER_EXPRESSION=expr)], sdf, table)
    assert python_passes(got) == []


@pytest.mark.parametrize("expr, reads", [
    ("col[t] > 'B'", ["t"]),  # texts in order: pandas' rules
    ("col[t].contains('A.')", ["t"]),  # a pattern
    ("col[x] ** 2 > 2 or col[u] == 'a'", ["u", "x"]),
    ("col[n] in [1, 4]", ["n"]),
])
def test_filters_in_python_read_only_their_columns(wc, sdf, table, expr, reads):  # noqa: F811
    got = same_as_pandas(wc, [mk("RUN_FILTER", FILTER_EXPRESSION=expr)], sdf, table)
    assert python_passes(got) == [reads]


@pytest.mark.parametrize("formula, reads", [
    ("col[x] > 1", []),
    ("col[x] != col[w]", []),
    ("col[x] * 60 - col[w]", []),
    ("col[u] == 'a'", []),
    ("col[n] / (col[x] + 2) * 1.5", []),  # a zero divisor too
    ("col[n] * 1.5 - 0.0 / col[x]", []),
    ("IF(col[x] > 1, col[w], -0.5)", []),
    ("IF(col[u] == 'a', col[x] < 2, ISBLANK(col[w]))", []),
    ("AND(col[x] > 1, NOT(col[w] < 30), OR(col[u] == 'a', ISBLANK(col[t])))", []),
    ("OR(ISBLANK(col[u]), ISBLANK(col[x]))", []),
    ("LEN(col[t]) * 2 - ISBLANK(col[t])", ["t"]),  # truths are no numbers to Spark
    ("LEN(col[t]) / 2", []),  # code points, as the host's len counts them
    ('CONCAT(col[t], "/", col[u])', []),  # missing where either is
    ('LEN(CONCATENATE(col[u], col[u])) > 1', []),
    ('CONCAT(col[u], "-", col[n])', ["n", "u"]),  # numbers written by the host's str
    ("ROUND(col[x] + 1.0, 0) - ROUND(col[w] / 7, 2)", []),
    ("ROUND(col[n], 1)", ["n"]),  # integers stay integers
    ("col[n] + 1", ["n"]),  # integers alone: floats in pandas where a cell is missing
    ("IF(col[x] > 1, col[w], 0)", ["w", "x"]),  # an integer beside floats: its type by the rows chosen
    ("IF(col[x] > 1, col[w], 0) + 1.5", ["w", "x"]),
    ("IF(col[x] > 1, 1, 0) + 0.5", []),  # a missing x takes the second branch, as in pandas
    ("IF(col[x] > 1, 1, 0) + 1", ["x"]),  # integers alone
    ("ABS(col[x])", ["x"]),
])
def test_formulas_as_spark_expressions_or_over_the_columns_read(wc, sdf, table, formula, reads):  # noqa: F811
    step = mk("RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION=formula)
    got = same_as_pandas(wc, [step], sdf, table)
    assert python_passes(got) == ([reads] if reads else [])


@pytest.mark.parametrize("formula", [
    "IF(col[x] >= 2, 1, 0)",
    "IF(col[x] > 1, -7, IF(col[w] < 30, 1099511627776, 0))",
    "IF(col[u] == 'a', IF(ISBLANK(col[t]), 3, 4), -1)",
])
def test_a_choice_of_whole_numbers_is_spark_s_own_int64(wc, sdf, table, formula):  # noqa: F811
    step = mk("RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION=formula)
    got = same_as_pandas(wc, [step], sdf, table)
    assert python_passes(got) == []
    assert got["f"].dtype == "int64" and got.to_pandas()["f"].dtype == wc.run_step(table.copy(), step)["f"].dtype


@pytest.mark.parametrize("formula", ["UPPER(col[t])", "UPPER(LEFT(col[t], 3))", "LEFT(col[t], 0)",
                                     'UPPER(col[t]) == "SS"'])
def test_upper_and_left_of_texts_give_the_host_s_values_as_spark_s_own(wc, spark, formula):  # noqa: F811
    import pyspark.pandas as ps

    # Characters Spark's case tables (a newer Unicode) map otherwise than
    # the host's, beside full mappings (ß), 4-byte characters and marks.
    texts = ["ab\u019bc", "\u0264", "\u1c8a x", "ß", "a\U00010d70\U0001f600", "", None, "e\u0301\u00e9",
             "\u01c5\u0390", "plain ascii 42", "\U00010d50\u1c89"]
    table = pd.DataFrame({"t": texts, "x": np.arange(len(texts), dtype="float64")})
    step = mk("RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION=formula)
    got = same_as_pandas(wc, [step], ps.from_pandas(table), table)
    assert python_passes(got) == []


def _nested(n, inner, wrap):
    for i in range(n):
        inner = wrap(i, inner)
    return inner


# Formulas of Spark's own expressions nested as deep as a formula holds (the
# host's parser stops short of 200 parentheses), and the upper case whose
# differing characters are many (55 on Spark 4.3). Spark Connect's client
# refuses an expression nested past 50 nodes; the classic session has no
# such bound. `connect`: still Spark's own expression over Connect.
DEEP = [
    pytest.param("UPPER(col[t])", True, id="upper"),
    pytest.param("UPPER(LEFT(col[t], 3))", True, id="upper-left"),
    pytest.param("LEN(UPPER(col[t]))", True, id="len-upper"),
    pytest.param(_nested(25, "col[x] * 1.5", lambda i, e: f"IF(col[x] > {i}, {e}, {i}.25)"), True, id="if-25"),
    pytest.param(_nested(199, "col[x] * 1.5", lambda i, e: f"IF(col[x] > {i}, {e}, {i}.25)"), False,
                 id="if-199"),
    pytest.param("AND(" + ", ".join(f"col[x] < {i}" for i in range(1, 150)) + ")", True, id="and-149"),
    pytest.param("IF(OR(" + ", ".join(f"col[w] == {i}" for i in range(120)) + '), col[x], -0.5)', True,
                 id="if-or-120"),
    pytest.param(_nested(3, "col[x]", lambda i, e: f"(col[w] / {e})"), True, id="divisions-3"),
    pytest.param(_nested(12, "col[x]", lambda i, e: f"(col[w] / {e} + 1.5)"), False, id="divisions-12"),
    pytest.param(_nested(60, "col[x]", lambda i, e: f"({e} + {i}.5)"), False, id="sums-60"),
]


def deep_table():
    return pd.DataFrame({"t": ["ab\u019bc", "\u0264", "paris", "ß", None, "\ua7cf\U00010d70x", ""],
                         "x": [1.5, 50.0, np.nan, 0.0, -3.0, 120.0, 7.0],
                         "w": [3.0, 0.0, 1.0, np.nan, 119.0, -2.0, 7.0]})


@pytest.mark.parametrize("formula, connect", DEEP)
def test_deep_formulas_are_spark_s_own_expressions(wc, spark, formula, connect):  # noqa: F811
    import pyspark.pandas as ps

    table = deep_table()
    step = mk("RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION=formula)
    got = same_as_pandas(wc, [step], ps.from_pandas(table), table)
    assert python_passes(got) == []


@pytest.mark.parametrize("places", [-2, 0, 1, 2, 3, 15])
def test_round_halves_to_even_as_numpy_does(wc, spark, places):  # noqa: F811
    import pyspark.pandas as ps

    # Halves at every place, their binary neighbours (2.675 is below its
    # half), a zero's sign, the extremes and the missing.
    v = [0.5, 1.5, 2.5, -0.5, -2.5, 2.675, 1.005, 0.125, 0.375, 1234.5, 1250.0, -150.0, 0.045, -0.0, -0.4,
         np.nan, np.inf, -np.inf, 1e290, -1e-290, 5e-324, 1.2345678901234567e10, 0.1 + 0.2]
    table = pd.DataFrame({"v": v})
    step = mk("RUN_FORMULA", NEW_COLUMN_NAME="r", FORMULA_EXPRESSION=f"ROUND(col[v], {places})")
    got = wc.run_step(ps.from_pandas(table), step)
    assert python_passes(got) == []
    got, want = got.to_pandas()["r"].to_numpy(), wc.run_step(table, step)["r"].to_numpy()
    assert got.dtype == want.dtype
    np.testing.assert_array_equal(got, want)  # exactly, NaN where NaN
    assert (np.signbit(got) == np.signbit(want)).tolist() == [True] * len(v)


@pytest.mark.parametrize("formula, reads", [
    # Row by row (RIGHT has no column-wise form); RIGHT of a text column
    # alone is Spark's substring, in code points as the host counts them...
    ("RIGHT(col[t], 2)", None),
    ("RIGHT(col[t], 0)", None),
    # ...a row of objects holds each value as its own column gives it,
    # whatever else the frame holds...
    ('IF(RIGHT(col[t], 1) == "2", col[n], col[x])', ["n", "t", "x"]),
    # ...a row of numbers only takes the frame's common type (here objects,
    # and the integer stays one: "1", where floats alone would write "1.0"):
    # the whole row.
    ('IF(col[x] > 0, RIGHT(STR(col[n]), 3), "")', ["n", "t", "w", "x"]),
])
def test_row_by_row_formulas_read_their_columns_where_a_row_holds_objects(wc, spark, formula, reads):  # noqa: F811
    import pyspark.pandas as ps

    # No missing text: Spark's batches read one as NaN, which RIGHT refuses
    # (pandas does the same on a text column read from a file).
    table = pd.DataFrame({"t": ["UA-1", "AA-12", "", "B6\u00e9\U0001f600"], "n": [1, 2, 3, 4],
                          "x": [1.5, np.nan, 3.0, -2.0], "w": [0.5, 1.0, 2.0, 4.0]})
    step = mk("RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION=formula)
    got = same_as_pandas(wc, [step], ps.from_pandas(table), table)
    assert python_passes(got) == ([reads] if reads else [])


@pytest.mark.parametrize("after", [[], [mk("RUN_FILTER", FILTER_EXPRESSION="col[n] < 3")]])
def test_right_of_a_missing_text_is_missing_on_spark_as_on_pandas(wc, spark, after):  # noqa: F811
    import pyspark.pandas as ps

    # The rows' batches read the missing text as NaN: its row's result is
    # missing, as pandas gives it, and a later filter reads the rows as they are.
    table = pd.DataFrame({"t": ["ab", None, "cd"], "n": [1, 2, 3]})
    steps = [mk("RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION="RIGHT(col[t], 1)")] + after
    want, got = table, ps.from_pandas(table)
    for step in steps:
        want, got = wc.run_step(want, step), wc.run_step(got, step)
    got = got.to_pandas().sort_index()
    assert [None if pd.isna(v) else v for v in got["f"]] == [None if pd.isna(v) else v for v in want["f"]]
    assert want["f"].tolist()[0] == "b" and len(got) == (3 if not after else 2)


def fill_average(*cols):
    return mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=list(cols))


@pytest.mark.parametrize("steps, passes", [
    pytest.param([
        # A text made by Python, filtered on and read by two more formulas
        # (one in Python, one in Spark), then filtered again on another column.
        mk("RUN_FORMULA", NEW_COLUMN_NAME="tag", FORMULA_EXPRESSION='CONCAT(col[u], "-", col[n])'),
        mk("RUN_FILTER", FILTER_EXPRESSION="col[tag].startswith('a') or col[tag] > 'c'"),
        mk("RUN_FORMULA", NEW_COLUMN_NAME="big", FORMULA_EXPRESSION="UPPER(col[tag])"),
        mk("RUN_FORMULA", NEW_COLUMN_NAME="same", FORMULA_EXPRESSION="col[tag] == col[big]"),
        mk("RUN_FILTER", FILTER_EXPRESSION="col[x] != BLANK"),
    ], [["big", "tag"], ["n", "u"], ["tag"], ["tag"]], id="filtered-and-read-again"),
    pytest.param([
        # Python's numbers read inside aggregates: an average fill, then a
        # group-by keyed on a Python text and summing a Python number.
        mk("RUN_FORMULA", NEW_COLUMN_NAME="r", FORMULA_EXPRESSION="ABS(col[x])"),
        fill_average("r"),
        mk("RUN_FORMULA", NEW_COLUMN_NAME="key", FORMULA_EXPRESSION="LOWER(col[u])"),
        mk("RUN_FILTER", FILTER_EXPRESSION="col[r] > 0.5 or col[key] == BLANK"),
        mk("GROUP_BY", COLUMN_LIST=["key"], GROUP_BY_AGG_DICT={"r": ["sum", "mean"], "n": ["count"]}),
    ], [["u"], ["x"]], id="inside-aggregates"),
])
def test_a_made_column_is_computed_once(wc, sdf, table, steps, passes):  # noqa: F811
    got = same_as_pandas(wc, steps, sdf, table)
    assert sorted(python_passes(got)) == passes


@pytest.mark.filterwarnings("ignore:If `index_col` is not specified for `read_parquet`")
def test_parquet_scans_read_the_columns_the_steps_need(wc, spark, table, tmp_path):  # noqa: F811
    import pyspark.pandas as ps

    path = os.path.join(tmp_path, "t.parquet")
    table.to_parquet(path)
    df = ps.read_parquet(path)
    for step in [
        mk("RUN_FORMULA", NEW_COLUMN_NAME="big", FORMULA_EXPRESSION="LOWER(col[u])"),
        mk("RUN_FILTER", FILTER_EXPRESSION="col[x] > 0"),
        mk("GROUP_BY", COLUMN_LIST=["big"], GROUP_BY_AGG_DICT={"n": ["sum"]}),
    ]:
        df = wc.run_step(df, step)
    assert scanned(df) == [["n", "u", "x"]]
    # The lower case's pass hands Python the one column it reads, once.
    assert python_passes(df) == [["u"]]
    want = table[table["x"] > 0].assign(big=lambda d: d["u"].str.lower())
    want = want.groupby("big", as_index=False).agg(n_sum=("n", "sum"))
    assert df.to_pandas().sort_values("big").to_dict("list") == want.to_dict("list")
