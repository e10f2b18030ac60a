"""Sort and group-by steps."""
import pandas as pd
import pytest

from tests.wrangle.wrangle_helpers import (  # noqa: F401
    TRUTH_LABEL_CASES, mk, people, truth_label_reference, truth_labelled, wc)


def test_sort_mixed_directions_keeps_labels(wc, people):
    got = wc.run_step(people, mk("SORT", COLUMN_LIST=["city", "age"], ASCENDING_LIST=[True, False]))
    assert got.index.tolist() == [0, 3, 1, 4, 2]
    assert people.index.tolist() == [0, 1, 2, 3, 4]


@pytest.mark.parametrize("params", [{}, {"ASCENDING_LIST": []}])
def test_sort_ascending_by_default(wc, people, params):
    got = wc.run_step(people, mk("SORT", COLUMN_LIST=["age", "name"], **params))
    assert got["age"].tolist() == [19, 25, 25, 31, 47] and got.index.tolist() == [3, 1, 4, 0, 2]


def test_sort_errors(wc, people):
    with pytest.raises(ValueError):
        wc.run_step(people, mk("SORT", COLUMN_LIST=["age", "name"], ASCENDING_LIST=[True]))
    with pytest.raises(KeyError):
        wc.run_step(people, mk("SORT", COLUMN_LIST=["nope"]))


def test_sort_by_a_label_of_two_level_columns_takes_its_one_flag_listed(wc):
    df = pd.DataFrame([[1, 2], [3, 1], [2, 3]], columns=pd.MultiIndex.from_tuples([("a", "x"), ("b", "y")]))
    got = wc.run_step(df.copy(), mk("SORT", COLUMN_LIST=("a", "x"), ASCENDING_LIST=[False]))
    pd.testing.assert_frame_equal(got, df.sort_values(by=("a", "x"), ascending=[False]))


HELP = ("; mean, median, std, var, sem, skew, kurt and prod take numbers, and count, nunique, size, first, last, min "
        "and max cells of any kind; or change the column's type first (a CHANGE_COLUMN_TYPE step)")


@pytest.mark.parametrize("agg, error, asked", [
    ({"name": ["mean"]}, TypeError, "mean of 'name' (texts: object)"),
    ({"name": ["count", "std"]}, ValueError, "count of 'name' (texts: object), std of 'name' (texts: object)"),
    ({"when": ["sum"], "age": ["sum"]}, TypeError, "sum of 'when' (dates: {when})"),
])
def test_an_aggregation_a_column_cannot_take_keeps_pandas_error_and_names_it(wc, people, agg, error, asked):
    # pandas says "agg function failed [how->mean,dtype->object]", naming no column
    df = people.assign(when=pd.Timestamp("2020-01-01"), name=people["name"].astype(object))
    with pytest.raises(error) as e:
        wc.run_step(df, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT=agg))
    first, help = str(e.value).split("\n")
    assert first and help == "GROUP_BY_AGG_DICT asks for " + asked.format(when=df["when"].dtype) + HELP


def test_group_by_flattens_names(wc, people):
    agg = {"age": ["sum", "mean"], "score": ["max"]}
    got = wc.run_step(people, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT=agg))
    assert list(got.columns) == ["city", "age_sum", "age_mean", "score_max"]
    assert got.index.tolist() == [0, 1]
    assert got[["city", "age_sum", "age_mean"]].values.tolist() == [["Oslo", 50, 25.0], ["Rome", 50, 25.0]]
    assert got["score_max"].iloc[0] == 4.5 and pd.isna(got["score_max"].iloc[1])


def test_group_by_two_keys(wc, people):
    got = wc.run_step(people, mk("GROUP_BY", COLUMN_LIST=["city", "age"], GROUP_BY_AGG_DICT={"name": ["count"]}))
    assert list(got.columns) == ["city", "age", "name_count"]
    assert got[["city", "age"]].values.tolist() == [["Oslo", 19], ["Oslo", 31], ["Rome", 25]]


def test_group_by_single_text_is_read_as_pandas_reads_it(wc, people):
    # {"age": "sum"} is pandas' own form of one aggregation: the same as ["sum"], never its characters.
    one = wc.run_step(people, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"age": "sum"}))
    listed = wc.run_step(people, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"age": ["sum"]}))
    pd.testing.assert_frame_equal(one, listed)
    assert list(one.columns) == ["city", "age_sum"]


AGGREGATIONS = ("sum, mean, median, min, max, count, nunique, std, var, sem, skew, kurt, prod, first, last, size, "
                "any, all, idxmin, idxmax, quantile")


class Untouchable(pd.DataFrame):
    """A frame that fails if a group-by is begun on it."""

    @property
    def _constructor(self):
        return Untouchable

    def groupby(self, *args, **kwargs):
        raise AssertionError("the frame was grouped")


@pytest.mark.parametrize("agg,message", [
    # pandas would import a plotting library, or put a function object in a cell.
    ({"age": ["sum", "plot"]}, "aggregation 'plot' of the column 'age'"),
    ({"age": ["hist"]}, "aggregation 'hist' of the column 'age'"),
    ({"age": ["__reduce__"]}, "aggregation '__reduce__' of the column 'age'"),
    ({"age": "describe"}, "aggregation 'describe' of the column 'age'"),
    ({"age": ["cumsum"]}, "aggregation 'cumsum' of the column 'age'"),  # one value a row, not a group
    ({"age": [len]}, "aggregation <built-in function len> of the column 'age'"),
    ({"age": [3]}, "aggregation 3 of the column 'age'"),
    ({"ag'e\n": ["Sum"]}, "aggregation 'Sum' of the column \"ag'e\\n\""),
])
@pytest.mark.parametrize("engine", ["pandas", "dask", "spark"])
def test_group_by_refuses_names_that_are_no_aggregation(request, wc, people, engine, agg, message):
    if engine == "pandas":
        df = Untouchable(people)
    elif engine == "dask":
        import dask.dataframe as dd

        df = dd.from_pandas(people, npartitions=2)
    else:
        request.getfixturevalue("spark")
        import pyspark.pandas as ps

        df = ps.from_pandas(people)
    with pytest.raises(ValueError) as e:
        wc.run_step(df, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT=agg))
    assert str(e.value) == f"GROUP_BY_AGG_DICT asks for the {message}; the aggregations are {AGGREGATIONS}"


def test_group_by_refuses_a_mapping_to_anything_but_names(wc, people):
    with pytest.raises(ValueError, match="^GROUP_BY_AGG_DICT maps the column 'age' to a dict, not to a list of "
                                         "aggregation names$"):
        wc.run_step(Untouchable(people), mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"age": {"t": "sum"}}))


def test_group_by_takes_every_aggregation_it_lists(wc, people):
    # pandas names kurt for a group-by from pandas 3 on.
    names = [n for n in AGGREGATIONS.split(", ") if n != "kurt" or int(pd.__version__.split(".")[0]) >= 3]
    got = wc.run_step(people[["city", "age"]], mk("GROUP_BY", COLUMN_LIST=["city"],
                                                 GROUP_BY_AGG_DICT={"age": names}))
    want = people[["city", "age"]].groupby(["city"]).agg({"age": names})
    want.columns = [f"age_{n}" for n in names]
    pd.testing.assert_frame_equal(got, want.reset_index())


def test_a_pickled_partition_aggregation_is_checked_when_rebuilt():
    # Dask ships the aggregation of each shuffled partition as a pickle: rebuilt, it is checked again.
    import pickle

    from moravelcore.wrangle import WrangleC

    class Sent:
        def __reduce__(self):
            return WrangleC._GroupAggregation, (["city"], {"age": ["plot"]}, ["age_plot"])

    with pytest.raises(ValueError, match="^GROUP_BY_AGG_DICT asks for the aggregation 'plot' of the column 'age'"):
        pickle.loads(pickle.dumps(Sent()))


@pytest.mark.parametrize("engine, kind, params", [
    pytest.param(engine, kind, params, id=f"{engine}-{name}")
    for engine in ["pandas", "dask"] for name, kind, params in TRUTH_LABEL_CASES
    # Dask's group-by of truth labels is its engine's own
    if engine == "pandas" or kind != "GROUP_BY"])
def test_columns_labelled_true_and_false_are_named_as_labels(wc, engine, kind, params):
    df = truth_labelled()
    if engine == "dask":
        import dask.dataframe as dd

        df = dd.from_pandas(df, npartitions=2)
    got = wc.run_step(df, mk(kind, **params))
    want = truth_label_reference(kind, params)
    if engine == "dask":
        got = got.compute()
        want = want.astype(dict(zip(want.columns, got.dtypes)))  # Dask's texts are Arrow's
    pd.testing.assert_frame_equal(got.reset_index(drop=True), want)


# A column under a tuple among one-level labels, grouped by or aggregated:
# pandas' own groupby fails on some of these (aggregating it alone, and on
# pandas 3 beside a text it aggregates).
_TUPLE = ("a", "x")
GROUPED_BY_A_TUPLE = {
    "of it alone": (["g"], {_TUPLE: ["sum"]}),
    "of it beside a text": (["g"], {_TUPLE: ["mean", "count"], "n": ["sum"]}),
    "by and of it": ([_TUPLE], {_TUPLE: ["count"], "n": ["max"]}),
    "by it and a text": ([_TUPLE, "g"], {"n": ["median", "nunique"]}),
    "of it, holistic": (["g"], {_TUPLE: ["nunique", "median"]}),
}


@pytest.mark.parametrize("keys, agg", GROUPED_BY_A_TUPLE.values(), ids=list(GROUPED_BY_A_TUPLE))
def test_a_column_labelled_by_a_tuple_groups_as_under_a_text(wc, keys, agg):
    def frame(label):
        return pd.DataFrame({"g": ["p", "q", "p", "q", "p"], label: [1.0, None, 3.0, 4.0, 3.0],
                             "n": [2.0, None, 3.0, 4.0, 5.0]})

    def text(v):
        return "ax" if v == _TUPLE else v

    got = wc.run_step(frame(_TUPLE), mk("GROUP_BY", COLUMN_LIST=keys, GROUP_BY_AGG_DICT=agg))
    want = wc.run_step(frame("ax"), mk("GROUP_BY", COLUMN_LIST=[text(k) for k in keys],
                                       GROUP_BY_AGG_DICT={text(k): v for k, v in agg.items()}))
    labels = [_TUPLE if c == "ax" else c.replace("ax_", f"{_TUPLE}_", 1) for c in want.columns]
    assert list(got.columns) == labels
    pd.testing.assert_frame_equal(got, want.set_axis(pd.Index(labels, dtype=object, tupleize_cols=False), axis=1))
