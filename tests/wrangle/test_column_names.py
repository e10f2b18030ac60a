"""Column names as files bring them, in every step that names a column, on
pandas, Dask and pandas-on-Spark.

Each step runs on a small frame whose column has the odd name; the reference
is pandas' result of the same step on the same frame with the column under a
plain name, the plain name then replaced by the odd one in the result's
column names. A name must change nothing but the name."""
import dataclasses
import re
from typing import Callable, Optional

import pandas as pd
import pytest

from moravelcore.req_base import InMemoryConnConf
from moravelcore.wrangle import WrangleC
from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import Case, assert_same, spark_from_pandas
from tests.wrangle.wrangle_helpers import mk

pytestmark = engine_limit

PLAIN = "plain"

NAMES = [
    pytest.param("Owner’s Name", id="curly-apostrophe"),
    pytest.param("it's", id="apostrophe"),
    pytest.param("x'", id="trailing-quote"),
    pytest.param("'", id="lone-quote"),
    pytest.param('say "hi"', id="double-quotes"),
    pytest.param("“quoted”", id="curly-double-quotes"),
    pytest.param("`ticked`", id="backticks"),
    pytest.param("Order #", id="hash"),
    pytest.param("100%", id="percent"),
    pytest.param("in/out", id="slash"),
    pytest.param("a\\b", id="backslash"),
    pytest.param("tab\there", id="tab"),
    pytest.param("new\nline", id="newline"),
    pytest.param("Straße Café", id="accents"),
    pytest.param("2nd total", id="leading-digit"),
    pytest.param("1", id="digits-only"),
    pytest.param("class", id="keyword"),
    pytest.param("not", id="keyword-operator"),
    pytest.param("SUM", id="formula-function"),
    pytest.param("IF(", id="formula-call-head"),
    pytest.param("  spaced  out ", id="spaces"),
    pytest.param("a.b", id="dot"),
    pytest.param("__class__", id="dunder"),
    pytest.param("x col[y", id="holds-col-bracket"),
    pytest.param("== BLANK", id="filter-word"),
    pytest.param(".contains(", id="filter-test-word"),
    pytest.param("a or b", id="bool-words"),
]


def numbers(name):
    return pd.DataFrame({
        name: [3.0, 1.0, None, 4.0, 1.0, 5.0],
        "city": ["Oslo", "Rome", "Oslo", "Lima", "Lima", "Rome"],
        "n": [1, 2, 3, 4, 5, 6],
    })


def texts(name):
    return pd.DataFrame({
        name: ["a b", "c", None, "a b", "d e", "c"],
        "n": [1, 2, 3, 4, 5, 6],
    })


def full_texts(name):
    """Texts without missing cells (a row-by-row formula on Dask fails on a
    missing text whatever the column's name)."""
    return texts(name).fillna("f g")


def joined(name):
    def step(frame):
        right = pd.DataFrame({name: ["a b", "c", "x"], "rank": [1, 2, 3]})
        if type(frame).__module__.startswith("pyspark"):
            import pyspark.pandas as ps
            right = ps.from_pandas(right)
        return WrangleC().run_step(frame, mk(
            "JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME=name, RIGHT_KEY_COLUMN_NAME=name,
            JOIN_TECHNIQUE="left", JOIN_SUFFIX_FOR_OVERLAP="_r", JOIN_SUMMARY_COLUMN=False))
    return step


def as_ints(frame):
    """Spark's indicators are 0/1 numbers, pandas' booleans."""
    return frame.astype({c: "int64" for c in frame.columns if str(frame[c].dtype) in ("bool", "boolean")})


def codes_in_order(frame):
    """Each engine numbers the values in its own order: the codes as the
    order of their first row."""
    out = frame.copy()
    for c in out.columns:
        if str(c).endswith("_code"):
            out[c] = pd.factorize(out[c])[0]
    return out


@dataclasses.dataclass
class Kind:
    name: str
    steps: Callable  # name -> steps (a step, or a callable of the frame)
    frame: Callable = numbers
    order: object = "rows"
    normal: Optional[Callable] = None  # applied to every result before the comparison

    def __str__(self):
        return self.name


KINDS = [
    Kind("filter", lambda c: [mk("RUN_FILTER", FILTER_EXPRESSION=f"col[{c}] > 2 or col[{c}] == BLANK")]),
    Kind("filter-text-test", lambda c: [mk("RUN_FILTER", FILTER_EXPRESSION=f"col[{c}].startswith('a')\n"
                                                                          f"  or col[{c}] != 'c'")],
         frame=texts),
    Kind("formula-columns", lambda c: [mk("RUN_FORMULA", NEW_COLUMN_NAME=f"{c} 2",
                                          FORMULA_EXPRESSION=f"col[{c}] * 2 + col[n]")]),
    Kind("formula-rows", lambda c: [mk("RUN_FORMULA", NEW_COLUMN_NAME=f"{c}_end",
                                       FORMULA_EXPRESSION=f"RIGHT(col[{c}], 1)")], frame=full_texts),
    Kind("sort", lambda c: [mk("SORT", COLUMN_LIST=[c, "n"], ASCENDING_LIST=[False, True])]),
    Kind("group-by-key", lambda c: [mk("GROUP_BY", COLUMN_LIST=[c], GROUP_BY_AGG_DICT={"n": ["sum"]})],
         frame=texts, order="any"),
    Kind("group-by-value", lambda c: [mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={c: ["sum", "max"]})],
         order="any"),
    Kind("group-by-text-value", lambda c: [mk("GROUP_BY", COLUMN_LIST=["n"],
                                              GROUP_BY_AGG_DICT={c: ["sum", "first", "size"]})],
         frame=full_texts, order="any"),
    Kind("rename", lambda c: [mk("RENAME_COLUMN", FROM_COLUMN_NAME=c, TO_COLUMN_NAME="renamed"),
                              mk("RENAME_COLUMN", FROM_COLUMN_NAME="n", TO_COLUMN_NAME=c)]),
    Kind("change-type", lambda c: [mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=c, COLUMN_TYPE="Text")], frame=texts),
    Kind("delete", lambda c: [mk("DELETE_COLUMNS", COLUMN_LIST=[c])]),
    Kind("update-values", lambda c: [mk("UPDATE_VALUES", COLUMN_NAME=c, OLD_VALUE="c", NEW_VALUE="z")],
         frame=texts),
    Kind("fill-average", lambda c: [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=[c])]),
    Kind("fill-text", lambda c: [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=[c],
                                    HANDLE_MISSING_CUSTOM_VALUE="none")], frame=texts),
    Kind("delete-missing-rows", lambda c: [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete",
                                              COLUMN_LIST=[c])]),
    Kind("split", lambda c: [mk("SPLIT_COLUMN", COLUMN_NAME=c, SPLIT_USING=" ", NUMBER_OF_SPLITS=1)], frame=texts),
    Kind("one-hot", lambda c: [mk("ONE_HOT", COLUMN_NAME=c, COLUMN_PREFIX=c)], frame=texts, normal=as_ints),
    Kind("categorical-map", lambda c: [mk("CATEGORICAL_MAP", COLUMN_NAME=c, COLUMN_SUFFIX="code")], frame=texts,
         normal=codes_in_order),
    Kind("join-key", lambda c: [joined(c)], frame=texts, order="any"),
]

ENGINES = ["pandas", "dask", pytest.param("spark", marks=pytest.mark.slow)]


def replay(frame, steps):
    wc = WrangleC()
    for step in steps:
        frame = step(frame) if callable(step) else wc.run_step(frame, step)
    return frame


def on_engine(engine, source, steps, request, key=None):
    """The steps' computed result on the engine; on Spark an input with a
    key is made once and shared by the cases that name it."""
    if engine == "pandas":
        return replay(source, steps)
    if engine == "dask":
        import dask
        import dask.dataframe as dd

        with dask.config.set(scheduler="threads"):
            return replay(dd.from_pandas(source, npartitions=2), steps).compute()
    request.getfixturevalue("spark")
    import pyspark.pandas as ps

    frame = spark_from_pandas(source, key) if key else ps.from_pandas(source)
    return replay(frame, steps).to_pandas()


def named_back(frame, name):
    return frame.rename(columns=lambda c: c.replace(PLAIN, name) if isinstance(c, str) else c)


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("kind", KINDS, ids=str)
@pytest.mark.parametrize("name", NAMES)
def test_a_name_changes_nothing_but_the_name(name, kind, engine, request):
    if engine == "spark" and "`" in name:
        pytest.skip("pandas-on-Spark makes no frame of a column named with backticks (Spark's attribute syntax)")
    want = named_back(replay(kind.frame(PLAIN), kind.steps(PLAIN)), name)
    # The kinds of one frame and name share their input.
    got = on_engine(engine, kind.frame(name), kind.steps(name), request, key=(kind.frame, name))
    if kind.normal:
        got, want = kind.normal(got), kind.normal(want)
    assert_same(got, want, Case(kind.name, [], order=kind.order))


BRACKETED = ["a]b", "]", "x]", "[y]"]
REFERRING = [
    pytest.param(lambda c: mk("RUN_FILTER", FILTER_EXPRESSION=f"col[n] > 1 and col[{c}] > 2"), "a filter",
                 id="filter"),
    pytest.param(lambda c: mk("RUN_FORMULA", NEW_COLUMN_NAME="out", FORMULA_EXPRESSION=f"col[{c}] * 2"),
                 "a formula", id="formula-columns"),
    pytest.param(lambda c: mk("RUN_FORMULA", NEW_COLUMN_NAME="out", FORMULA_EXPRESSION=f"IF(col[{c}] > 2, 1, 0)"),
                 "a formula", id="formula-rows"),
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("step, what", REFERRING)
@pytest.mark.parametrize("name", BRACKETED)
def test_a_name_holding_the_references_end_is_refused_by_name(name, step, what, engine, request):
    # col[...] ends at its first "]"; the step says which column cannot be
    # referred to, and why, before anything runs.
    frame = numbers(name)
    text = f"Column name '{name}' holds \"]\", which ends a column reference col[...]: {what} cannot refer to it"
    with pytest.raises(ValueError, match="^" + re.escape(text)):
        on_engine(engine, frame, [step(name)], request)


@pytest.mark.parametrize("name", BRACKETED)
def test_a_formula_evaluated_on_one_row_refuses_a_bracket_name_by_name(name):
    with pytest.raises(ValueError, match="^" + re.escape(f"Column name '{name}' holds \"]\"")):
        WrangleC.instant_eval(f"col[{name}] * 2", numbers(name), 0, [])


# A name no UTF-8 text holds (a file read with errors="surrogateescape" keeps
# its undecodable bytes so) beside a formula or filter of other columns: the
# step runs. Eight references make it read every column's name.
MANY_REFERENCES = " + ".join(f"col[{c}]" for c in "abcdefgh")


@pytest.mark.parametrize("step, rows", [
    (mk("RUN_FORMULA", NEW_COLUMN_NAME="out", FORMULA_EXPRESSION=MANY_REFERENCES), [0, 1]),
    (mk("RUN_FILTER", FILTER_EXPRESSION=MANY_REFERENCES + " > 8"), [1]),
], ids=["formula", "filter"])
def test_a_name_holding_a_lone_surrogate_leaves_the_other_columns_usable(step, rows):
    frame = pd.DataFrame([[1] * 8 + [0], [2] * 8 + [0]], columns=pd.Index([*"abcdefgh", "caf\udce9"], dtype=object))
    got = WrangleC().run_step(frame.copy(), step)
    assert list(got.index) == rows
    if "out" in got:
        assert got["out"].tolist() == [8, 16]


@pytest.mark.parametrize("engine", ENGINES)
def test_a_bracket_name_beside_its_prefix_leaves_the_prefix_usable(engine, request):
    # "a" and "a]b" side by side: col[a] is the column a.
    frame = numbers("a").assign(**{"a]b": 0})
    got = on_engine(engine, frame, [mk("RUN_FILTER", FILTER_EXPRESSION="col[a] > 2"),
                                    mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[a] * 2")],
                    request)
    assert got["twice"].tolist() == [6.0, 8.0, 10.0]
