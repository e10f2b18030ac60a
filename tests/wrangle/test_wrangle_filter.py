"""Filter step: rewriting the filter language, checking the query, running it."""
import numpy as np
import pandas as pd
import pytest

from moravelcore import wrangle
from moravelcore.base_def import MVLEng

from tests.wrangle.wrangle_helpers import mk, people, raw, wc  # noqa: F401

W = wrangle.WrangleC
conv = W._convert_filter_to_query


@pytest.mark.parametrize(
    "text, engine, query",
    [
        # each referenced column gets a name of the filter's own, in the order of first reference
        ("col[Age] > 30", MVLEng.PANDAS, "_mvl_col0 > 30"),
        ("col[First Name] > 3", MVLEng.DASK, "_mvl_col0 > 3"),
        ("col[First Name] > 3", MVLEng.SPARK, "_mvl_col0 > 3"),
        ("col[a] > 1 and col[b] < col[a]", MVLEng.PANDAS, "_mvl_col0 > 1 and _mvl_col1 < _mvl_col0"),
        ("col[Age] > 30", MVLEng.RAPIDS, "Age > 30"),
        ("col[Age] > 30", MVLEng.RAPIDS_DASK, "Age > 30"),
        ("col[City] == BLANK", MVLEng.PANDAS, "_mvl_col0 .isnull()"),
        ("col[City] !=  BLANK", MVLEng.PANDAS, "_mvl_col0 .notnull()"),
        ("col[City] ==   BLANK", MVLEng.PANDAS, "_mvl_col0 ==   BLANK"),
        ("col[Name].startswith('A')", MVLEng.PANDAS, "_mvl_col0.str.startswith(na=False, pat='A')"),
        ("col[Name].contains('x') and col[Age] != BLANK", MVLEng.PANDAS,
         "_mvl_col0.str.contains(na=False, pat='x') and _mvl_col1 .notnull()"),
        ("col[N].endswith('z')", MVLEng.PANDAS, "_mvl_col0.str.endswith(na=False, pat='z')"),
        ("\n  col[a] > 1\n   and col[b] < 2", MVLEng.PANDAS, "_mvl_col0 > 1     and _mvl_col1 < 2"),
        ("col[a]b] > 1", MVLEng.PANDAS, "_mvl_col0b] > 1"),
        ("a > 1", MVLEng.PANDAS, "a > 1"),
        ("col[acol[b] > 1", MVLEng.PANDAS, "_mvl_col0 > 1"),
        # nothing in a name reaches the query: not its quotes, nor the filter's own words
        ("col[a`) or (1] > 1", MVLEng.PANDAS, "_mvl_col0 > 1"),
        ("col[x == BLANK] == BLANK", MVLEng.PANDAS, "_mvl_col0 .isnull()"),
        ("col[new\nline].contains('a')", MVLEng.PANDAS, "_mvl_col0.str.contains(na=False, pat='a')"),
        # the filter's names begin with a stem the text around the references does not hold
        ("col[a] > _mvl_col0", MVLEng.PANDAS, "_mvl_col_0 > _mvl_col0"),
        ("_mvl_col_x + col[a] > _mvl_col", MVLEng.PANDAS, "_mvl_col_x + _mvl_col__0 > _mvl_col"),
    ],
)
def test_conversion(text, engine, query):
    assert conv(text, engine) == query
    assert conv(filter_str=text, engine=engine) == query


def test_conversion_errors():
    with pytest.raises(TypeError, match="Argument 'filter_str' has incorrect type \\(expected str, got int\\)"):
        conv(5, MVLEng.PANDAS)
    with pytest.raises(AttributeError):
        conv(None, MVLEng.PANDAS)
    # An unclosed reference is an error, never an endless loop.
    with pytest.raises(ValueError, match="without its closing"):
        conv("col[a] > 1 and col[b > 2", MVLEng.PANDAS)


def test_names_the_rapids_engines_cannot_take_are_refused():
    with pytest.raises(ValueError, match="cannot be used in a filter on this engine"):
        conv("col[First Name] > 1", MVLEng.RAPIDS)


def test_replace_str_index():
    rep = W._replace_str_index
    assert rep("abc") == "bc"
    assert rep("abc", 1, "X") == "aXc"
    assert rep(text="abc", index=2, replacement=7) == "ab7"


def run(wc, df, expr):
    return wc.run_step(df, mk("RUN_FILTER", FILTER_EXPRESSION=expr))


@pytest.mark.parametrize(
    "expr, labels",
    [
        ("col[age] > 30", [0, 2]),
        ("col[city] == BLANK", [2]),
        ("col[city] !=  BLANK", [0, 1, 3, 4]),
        ("col[name].startswith('A')", [0, 3]),
        ("col[name].contains('o') and col[score] != BLANK", []),
        ("col[name].contains('y') or col[score] == BLANK", [1, 4]),
        ("col[age] in [19, 47]", [2, 3]),
        ("not (col[age] == 25)", [0, 2, 3]),
        ("col[age] * 2 - 1 >= 61 | col[city] == 'Rome'", [0, 1, 2, 4]),
        ("\ncol[age] < 20\n  or col[age] > 40", [2, 3]),
        ("col[age] > 100", []),
        ("col[city] == \"Rome\" and col[name] != 'it\\'s'", [1, 4]),
        # the frame's own names beside the references: its columns and index
        ("age > 30", [0, 2]),
        ("col[age] > 30 and city == 'Oslo'", [0]),
        ("index >= 3 and col[age] > 20", [4]),
    ],
)
def test_filter_rows(wc, people, expr, labels):
    before = people.copy()
    got = run(wc, people, expr)
    assert got.index.tolist() == labels
    assert list(got.columns) == list(people.columns)
    pd.testing.assert_frame_equal(people, before)


def test_a_filter_run_again_is_checked_against_each_frame(wc, people):
    # what is kept of a filter's text never stands for the frame it runs on
    assert run(wc, people, "col[age] > 30").index.tolist() == [0, 2]
    for _ in range(2):
        with pytest.raises(KeyError, match="age"):
            run(wc, people.drop(columns=["age"]), "col[age] > 30")
        with pytest.raises(ValueError, match="^Filter expression not allowed"):
            run(wc, people, "col[age].pipe(print) > 1")
    named = people.rename(columns={"age": "a]ge"})
    with pytest.raises(ValueError, match="holds"):
        run(wc, named, "col[a]ge] > 30")


def test_column_names_with_blanks(wc):
    df = pd.DataFrame({"First Name": ["Ann", "Bob"], "x y": [1, 2]})
    assert run(wc, df, "col[First Name] == 'Bob' and col[x y] > 1").index.tolist() == [1]


@pytest.mark.parametrize(
    "expr",
    [
        "col[age].__class__ == 1",
        "col[name].str.upper() == 'ANN'",
        "col[age].pipe(print) > 1",
        "@os > 1",
        "age.sum() > 1",
        "col[name].startswith(col[city])",
        "col[name].contains('a', flags=__import__('os').system('true'))",
        "col[age][0] > 1",
        "(lambda: 1)() > 0",
        "col[age] > 1 if True else 0",
        "[x for x in col[age]]",
        "`age` > 1",
        "col[age] > 1; 1",
        "col[a]b] > 1",
        "col[city] == '''x' or col[age] > 1 or 'y'''",
        "col[city] == r'Rome'",
        "col[city] == f'{1}'",
        "col[age] > 1  # trailing words",
        "col[city] == 'Rome",
        "xcol[age] > 1",
        "col[age]x > 1",
    ],
)
def test_queries_beyond_the_filter_language_are_refused(wc, people, expr):
    with pytest.raises(ValueError, match="^Filter expression"):
        run(wc, people, expr)


def test_an_unreadable_filter_is_shown_as_written(wc, people):
    with pytest.raises(ValueError) as err:
        run(wc, people, "col[a b] > ")
    assert str(err.value) == ("Filter expression could not be read: col[a b] > \n"
                              "invalid syntax at the end of the filter, after 'col[a b] > '")


def test_missing_expression_and_unknown_column(wc, people):
    with pytest.raises(KeyError):
        wc.run_step(people, raw("RUN_FILTER", {}))
    # on Dask too when the step runs, not when the frame computes
    for kind in ("pandas", "dask"):
        with pytest.raises(KeyError, match="nope"):
            run(wc, frame_of(kind, people), "col[nope] > 1")


@pytest.mark.parametrize(
    "template",
    [
        # a reference inside a quoted value puts its backticks into the value,
        # and the name's own quotes could end that value early
        "col[age] == 'x col[' or age.to_csv(\"{d}\") or '] y'",
        'col[age] == "x col[" or age.to_csv(\'{d}\') or "] y"',
        "__mvl_column__ == 'x col[' or age.to_csv(\"{d}\") or '] y'",
        "col[name] == 'é' or 'col[' or age.to_csv(\"{d}\") or ']' == 'y'",
    ],
)
@pytest.mark.parametrize("frame", ["pandas", "dask"])
def test_references_inside_quoted_values_are_refused(wc, people, tmp_path, template, frame):
    target = tmp_path / "out.csv"
    df = people
    if frame == "dask":
        dd = pytest.importorskip("dask.dataframe")
        df = dd.from_pandas(people, npartitions=2)
    with pytest.raises(ValueError, match="^Filter expression not allowed: a column reference inside a quoted value"):
        out = run(wc, df, template.format(d=target))
        if frame == "dask":
            out.compute()
    assert not target.exists()


def test_references_after_other_scripts_and_quoted_values(wc):
    df = pd.DataFrame({"städt": ["Köln", "Graz", "Köln"], "n": [1, 2, 3]})
    expr = "col[städt] == 'Köln' and col[n] > 1 or col[städt] == \"Graz\""
    assert run(wc, df, expr).index.tolist() == [1, 2]


RESERVED = [
    # pandas reads "__pd_eval_local_NAME", bare or between backticks, as the caller's variable NAME
    "col[age] == __pd_eval_local_SECRET",
    "col[age] > 1 or __builtins__",
    "col[age] == __mvl_column__",
    "col[name].contains(__pd_eval_local_SECRET)",
    "col[age] > 1 and col[city].__len__ == 1",
]


def frame_of(kind, people):
    if kind == "dask":
        dd = pytest.importorskip("dask.dataframe")
        return dd.from_pandas(people, npartitions=2)
    return people


@pytest.mark.parametrize("expr", RESERVED)
@pytest.mark.parametrize("kind", ["pandas", "dask"])
def test_names_beginning_with_two_underscores_are_refused_before_evaluation(wc, people, monkeypatch, expr, kind):
    SECRET = 25  # noqa: F841 (what the query would have read)
    evaluated = []
    monkeypatch.setattr(pd.DataFrame, "query", lambda *a, **k: evaluated.append(a))
    monkeypatch.setattr(pd, "eval", lambda *a, **k: evaluated.append(a))  # what the filter calls
    df = frame_of(kind, people)
    if kind == "dask":
        monkeypatch.setattr(type(df), "query", lambda *a, **k: evaluated.append(a))
    with pytest.raises(ValueError, match=r'^Filter expression not allowed: the name __\w+ \(names beginning with "__" are reserved\)\. A filter may hold'):
        run(wc, df, expr)
    assert evaluated == []


def test_reserved_name_would_have_read_the_callers_variable(wc, people):
    # What the refusal prevents: the caller's SECRET picks out Bob's and Cy's rows.
    SECRET = 25  # noqa: F841
    assert people.query("age == __pd_eval_local_SECRET").index.tolist() == [1, 4]
    with pytest.raises(ValueError, match="reserved"):
        run(wc, people, "col[age] == __pd_eval_local_SECRET")


@pytest.mark.parametrize("kind", ["pandas", "dask"])
def test_a_column_named_as_a_reserved_name_is_that_column(wc, people, kind):
    # The name reaches the frame as a column's name, never the query: the
    # caller's SECRET is not read.
    SECRET = 25  # noqa: F841
    df = frame_of(kind, people.rename(columns={"age": "__pd_eval_local_SECRET"}))
    got = run(wc, df, "col[__pd_eval_local_SECRET] > 30")
    if kind == "dask":
        got = got.compute()
    assert got.index.tolist() == [0, 2]


@pytest.mark.parametrize("kind", ["pandas", "dask"])
def test_a_column_named_as_the_filters_own_name_is_not_read_for_another(wc, kind):
    # A reference's own name wins over a column that happens to bear it.
    df = frame_of(kind, pd.DataFrame({"x": [1, 5, 9], "_mvl_col0": [9, 9, 0]}))
    got = run(wc, df, "col[x] > 4")
    if kind == "dask":
        got = got.compute()
    assert got.index.tolist() == [1, 2]


def test_underscores_inside_names_and_values_still_work(wc):
    df = pd.DataFrame({"a__b": [1, 2], "_x": [3, 4], "t": ["__y", "z"]})
    assert run(wc, df, "col[a__b] > 1 and col[_x] > 3").index.tolist() == [1]
    assert run(wc, df, "col[t] == '__y'").index.tolist() == [0]
    assert run(wc, df, "col[t].startswith('__')").index.tolist() == [0]


def typed_frame():
    return pd.DataFrame({
        "i": [1, 2, 3, 4, 5],
        "f": [0.5, float("nan"), -1.5, 2.0, 0.25],
        "f32": np.array([0.1, 0.2, 0.3, 0.1, 0.5], dtype="float32"),
        "n": pd.array([1, None, 3, 2, 5], dtype="Int64"),
        "u": np.array([1, 3, 5, 7, 9], dtype="uint8"),
        "b": [True, False, True, True, False],
        "o": ["x", None, "y", float("nan"), "x"],
        "t": pd.Series(["x", "y", None, "x", "z"], dtype="str" if pd.__version__ >= "3" else object),
        "d": pd.to_datetime(["2020-01-01", "2020-01-02", "2020-01-03", None, "2020-01-05"]),
    })


@pytest.mark.parametrize(
    "expr",
    [
        "col[i] > 2", "col[f] <= 0.5", "col[f] > -1", "-1 < col[f]", "col[i] == 2.0", "col[f] != col[f]",
        "col[i] > col[f]", "col[u] >= 3", "col[i] > 100000000000000000000000", "col[f32] > 0.1",
        "col[n] > 1", "col[b] == True", "col[o] == 'x'", "col[o] != 'x'", "col[t] == 'x'", "col[t] != 'x'",
        "col[d] > '2020-01-02'", "not (col[i] > 2) or col[f] < 0", "col[i] > 2 and col[f] > 0 or col[o] == 'y'",
        "col[i] > 1 and col[i] < 5 and not col[o] == 'x'", "col[o] > 'x'", "col[i] > 'x'",
    ],
)
def test_filters_give_the_rows_and_errors_of_pandas_query(wc, expr):
    # pandas' query of the same filter (each reference its column between
    # backticks) is what the step has always given
    df = typed_frame()
    query = expr.replace("col[", "`").replace("]", "`")
    try:
        expected = df.query(query)
    except Exception as e:  # noqa: BLE001 - the same failure is expected of the step
        with pytest.raises(type(e)) as got:
            run(wc, df, expr)
        # pandas' own text, then what each column the filter reads holds
        first, *help = str(got.value).split("\n")
        assert first == str(e) and [h.startswith("the filter reads col[") for h in help] == [True]
        return
    pd.testing.assert_frame_equal(run(wc, df, expr), expected)
