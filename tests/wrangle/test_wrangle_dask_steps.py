"""Dask step sequences computed on the local scheduler and on a distributed
cluster of worker processes, compared with the same steps on pandas: the
values, and the declared columns and types against the computed ones."""
import os
import warnings

import dask
import dask.dataframe as dd
import pandas as pd
import pytest

from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401


@pytest.fixture(params=["synchronous", "cluster"])
def scheduler(request):
    if request.param == "cluster":
        with dask.config.set(scheduler=request.getfixturevalue("dask_client")):
            yield request.param
    else:
        with dask.config.set(scheduler="synchronous"):
            yield request.param


@pytest.fixture
def customers():
    return pd.DataFrame({
        "city": ["Oslo", "Rome", "Oslo", None, "Rome", "Oslo"],
        "segment": ["Retail", "Enterprise", "Retail", "Retail", None, "Enterprise"],
        "name": ["Ann Lee", "Bob Ray", None, "Al Bo", "Cy", "Di Ek"],
        "spend": [120.0, 80.0, 300.0, 150.0, None, 210.0],
    })


def replay(wc, frame, steps):
    for step in steps:
        frame = wc.run_step(frame, step)
    return frame


def computed(frame):
    """The computed frame, after checking the declared columns and types are the computed ones."""
    out = frame.compute()
    assert list(out.columns) == list(frame.columns)
    assert out.dtypes.astype(str).tolist() == frame.dtypes.astype(str).tolist()
    return out


def same_values(got, want):
    """Equal values; Dask's texts are Arrow strings (<NA> for missing), pandas' are objects (None)."""
    def plain(frame):
        frame = frame.reset_index(drop=True).astype(object)
        return frame.where(frame.notna(), None)
    pd.testing.assert_frame_equal(plain(got), plain(want))


def test_one_hot_keeps_the_other_columns_and_a_later_max_runs(wc, customers, scheduler):
    steps = [
        mk("RUN_FORMULA", NEW_COLUMN_NAME="size", FORMULA_EXPRESSION='IF(col[spend] > 100, "big", "small")'),
        mk("ONE_HOT", COLUMN_NAME="segment", COLUMN_PREFIX="is"),
        mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"size": ["max"], "is_Retail": ["sum"]}),
    ]
    ddf = dd.from_pandas(customers, npartitions=2)
    before = replay(wc, ddf, steps[:1]).dtypes
    encoded = replay(wc, ddf, steps[:2])
    assert encoded.dtypes[before.index].astype(str).tolist() == before.astype(str).tolist()
    got = computed(replay(wc, ddf, steps)).sort_values("city")
    want = replay(wc, customers.copy(), steps).sort_values("city")
    same_values(got, want)


def test_split_gives_the_columns_pandas_gives_for_its_limit(wc, customers, scheduler):
    steps = [
        mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=" "),
        mk("ONE_HOT", COLUMN_NAME="name_1", COLUMN_PREFIX="first"),
    ]
    # the last partition's names have one word or none
    ddf = dd.from_pandas(customers, npartitions=3)
    got = computed(replay(wc, ddf, steps))
    # pandas with the same limit of 10
    want = replay(wc, customers.copy(), [mk("SPLIT_COLUMN", COLUMN_NAME="name", SPLIT_USING=" ",
                                            NUMBER_OF_SPLITS=10), steps[1]])
    assert list(got.columns) == list(want.columns)
    same_values(got, want)
    # no rows: no segments
    empty = computed(replay(wc, ddf[ddf.spend > 1000], steps[:1]))
    assert empty.empty and list(empty.columns) == list(customers.columns)


CUSTOMERS_CSV = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "data", "customers.csv")


def test_a_first_script_on_a_csv_in_parts_warns_nothing_and_gives_pandas_values(wc, scheduler):
    # Row-by-row and column-wise formulas, one of them over an existing
    # column, then a sort that reads the partitions at the step.
    steps = [
        mk("RUN_FORMULA", NEW_COLUMN_NAME="tail", FORMULA_EXPRESSION="RIGHT(col[name], 2)"),
        mk("RUN_FORMULA", NEW_COLUMN_NAME="code", FORMULA_EXPRESSION="UPPER(LEFT(col[city], 3))"),
        mk("RUN_FORMULA", NEW_COLUMN_NAME="size", FORMULA_EXPRESSION='IF(col[spend] > 1000, "big", "small")'),
        mk("RUN_FORMULA", NEW_COLUMN_NAME="name", FORMULA_EXPRESSION="RIGHT(col[name], 4)"),
        mk("SORT", COLUMN_LIST=["city"]),
    ]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ddf = dd.read_csv(CUSTOMERS_CSV, blocksize=40_000, dtype={"age": "float64"})
        assert ddf.npartitions > 2
        got = replay(wc, ddf, steps).compute()
    want = replay(wc, pd.read_csv(CUSTOMERS_CSV), steps)
    assert list(got.columns) == list(want.columns)
    same_values(got[["city"]], want[["city"]])
    same_values(got.sort_values("customer_id"), want.sort_values("customer_id"))


def _two_levels():
    return pd.DataFrame({("a", "x"): [1.0, None, 3.0, 4.0, 5.0], ("a", "y"): ["p", None, "q", "r", "s"],
                         ("b", "x"): [2.0, None, 3.0, 4.0, 5.0], ("c", "z"): [1.0, None, 2.0, 4.0, 9.0]})


def _filled_as_on_pandas(wc, step):
    # The step on Dask gives what it gives on the computed frame, declared as computed, with no warning.
    ddf = dd.from_pandas(_two_levels(), npartitions=2)
    want = wc.run_step(_two_levels().astype(ddf.dtypes.to_dict()), step)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        out = wc.run_step(ddf, step)
        got = out.compute()
    pd.testing.assert_frame_equal(got, want)
    assert out.dtypes.tolist() == got.dtypes.tolist()
    return got


@pytest.mark.parametrize("technique", ["delete", "custom", "minimum", "average", "maximum"])
@pytest.mark.parametrize("names", [["a"], ["b"], [("c", "z"), "a"], [("a", "x"), ("b", "x")], [("a", "x"), "a"]],
                         ids=["two under it", "one under it", "with a full label", "full labels", "listed twice"])
def test_two_level_columns_fill_as_on_pandas(wc, technique, names, scheduler):  # noqa: F811
    # A first-level name stands for every column under it, as on pandas; Dask's own setitem
    # takes text labels only ("Item assignment with <class 'tuple'> not supported", and
    # "keywords must be strings" for a custom fill), and newer Dask's column projection through a fill
    # loses a tuple label (KeyError). pandas fills the texts in Dask's type.
    step = mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE=technique, COLUMN_LIST=names,
              HANDLE_MISSING_CUSTOM_VALUE="7")
    got = _filled_as_on_pandas(wc, step)
    assert not got.equals(_two_levels().astype(got.dtypes.to_dict()))


@pytest.mark.parametrize("names", [[], ["a"], [("c", "z"), ("a", "y")], [("a", "y"), "a"]],
                         ids=["every column", "under a name", "labels", "listed twice"])
def test_two_level_columns_fill_by_a_mapping_as_on_pandas(wc, names, scheduler):  # noqa: F811
    step = mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=names,
              HANDLE_MISSING_CUSTOM_VALUE={("a", "y"): "k", ("a", "x"): 9, ("c", "z"): 0})
    got = _filled_as_on_pandas(wc, step)
    assert got.loc[1, ("a", "y")] == "k" and (got.loc[1, ("c", "z")] == 0) == (names in ([], [("c", "z"), ("a", "y")]))


MIXED = pd.DataFrame({"spend": [30, 10, 20, 40], 7: [1.5, None, 2.0, None], "s": ["ab", "cd", None, "e f"]})
NUMBERS = MIXED[["spend", 7]]
DATES = pd.DataFrame({"d": pd.to_datetime(["2020-01-01", None, "2021-01-01", "2021-01-01"])})

# Each step gives the pandas frame on Dask: the same labels, values, and the
# types pandas gives where Dask's texts do not stand in.
SAME_AS_PANDAS = {
    "fill of every column (None)": (NUMBERS, mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom",
                                                COLUMN_LIST=None, HANDLE_MISSING_CUSTOM_VALUE=0)),
    "formula under a number label": (MIXED, mk("RUN_FORMULA", NEW_COLUMN_NAME=5,
                                               FORMULA_EXPRESSION="col[spend] * 2")),
    **{f"split with the limit {n!r}": (MIXED, mk("SPLIT_COLUMN", COLUMN_NAME="s", SPLIT_USING=" ",
                                                 NUMBER_OF_SPLITS=n)) for n in (5, 0, None)},
    # a match in one partition only: every partition holds objects
    "a number into texts": (MIXED, mk("UPDATE_VALUES", COLUMN_NAME="s", OLD_VALUE="ab", NEW_VALUE=5)),
    "a number into dates": (DATES, mk("UPDATE_VALUES", COLUMN_NAME="d", OLD_VALUE=pd.Timestamp("2020-01-01"),
                                      NEW_VALUE=5)),
    "row formula of the empty return type": (MIXED, mk("RUN_FORMULA", NEW_COLUMN_NAME="n", FORMULA_RETURN_TYPE="",
                                                       FORMULA_EXPRESSION="LEN(RIGHT(col[s], 1))")),
    # codes in the order the values first appear (Dask's unique gave them in its hashes' order)
    "codes of numbers": (pd.DataFrame({"n": [1.0, None, 3.0, 1.0, 5.0, None, 2.0]}),
                         mk("CATEGORICAL_MAP", COLUMN_NAME="n", COLUMN_SUFFIX="c")),
    "codes of texts": (pd.DataFrame({"k": ["p", None, "p", "q", "a"]}),
                       mk("CATEGORICAL_MAP", COLUMN_NAME="k", COLUMN_SUFFIX="c")),
}


@pytest.mark.parametrize("frame, step", SAME_AS_PANDAS.values(), ids=SAME_AS_PANDAS.keys())
def test_a_step_gives_the_pandas_frame(wc, frame, step):
    want = wc.run_step(frame.copy(), step)
    with dask.config.set(scheduler="synchronous"):
        ddf = wc.run_step(dd.from_pandas(frame, npartitions=2), step)
        got = computed(ddf)
        for part in range(ddf.npartitions):
            assert ddf.partitions[part].compute().dtypes.astype(str).tolist() == ddf.dtypes.astype(str).tolist()
    assert list(got.columns) == list(want.columns)
    for label in want.columns:
        if not pd.api.types.is_string_dtype(got[label]):
            assert got[label].dtype == want[label].dtype, label
    same_values(got, want)


def _beside(label):
    return pd.DataFrame({"g": ["a", "b", None, "a", "b", "a"], "n": [1.0, None, 4.0, 2.0, 5.0, None],
                         label: [None, 1.0, 2.0, None, 3.0, 4.0], "s": ["u v", "w", None, "x y", "y", "z"]})


_MEAN_OF_N = mk("GROUP_BY", COLUMN_LIST=["g"], GROUP_BY_AGG_DICT={"n": ["sum", "count"]})
_DROP_S = mk("DELETE_COLUMNS", COLUMN_LIST=["s"])
_N_AS_TEXT = mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="n", COLUMN_TYPE="Text")

# A column set under a text label beside labels that are not all texts, then
# a step that keeps some columns: Dask's own projection through its setitem
# sorts the labels kept ("'<' not supported between 'int' and 'str'").
BESIDE_OTHER_LABELS = {
    "fill by a statistic, beside a number": (7, [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average",
                                                    COLUMN_LIST=["n"]), _DROP_S]),
    "custom fill, beside a tuple": (("t", "x"), [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom",
                                                    COLUMN_LIST=["n", "s"], HANDLE_MISSING_CUSTOM_VALUE="0"),
                                                 _MEAN_OF_N]),
    "formula over a column, beside a truth": (True, [mk("RUN_FORMULA", NEW_COLUMN_NAME="n",
                                                        FORMULA_EXPRESSION="col[n] * 2"), _N_AS_TEXT]),
    "formula under a number, then a fill": ("o", [mk("RUN_FORMULA", NEW_COLUMN_NAME=5, FORMULA_EXPRESSION="col[n] * 2"),
                                                  mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="custom",
                                                     COLUMN_LIST=["n"], HANDLE_MISSING_CUSTOM_VALUE="0"),
                                                  _MEAN_OF_N]),
    "row formula, beside a tuple": (("t", "x"), [mk("RUN_FORMULA", NEW_COLUMN_NAME="r",
                                                    FORMULA_EXPRESSION="RIGHT(col[s], 1)"), _DROP_S]),
    "value update, beside a number": (7, [mk("UPDATE_VALUES", COLUMN_NAME="n", OLD_VALUE=1.0, NEW_VALUE=9.0),
                                          _N_AS_TEXT]),
    "formula of no column, beside a truth": (True, [mk("RUN_FORMULA", NEW_COLUMN_NAME="k",
                                                       FORMULA_EXPRESSION="1 + 2"), _MEAN_OF_N]),
    "two set columns, one dropped": (("t", "x"), [mk("RUN_FORMULA", NEW_COLUMN_NAME="m",
                                                     FORMULA_EXPRESSION="col[n] * 2"),
                                                  mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average",
                                                     COLUMN_LIST=["m", "n"]),
                                                  mk("DELETE_COLUMNS", COLUMN_LIST=["g"])]),
    # on a cluster, the sort's own key column goes through the same projection
    "sort, beside a number": (7, [mk("SORT", COLUMN_LIST=["n", "g"], ASCENDING_LIST=[False, True])]),
}

# GROUP_BY by or of columns whose labels Dask's groupby does not take as
# pandas does: a tuple ("Cannot subset columns with a tuple"), or a key True
# beside another (Dask gave the other key's cells under it).
_LEVELS = pd.DataFrame({("a", "x"): [1.0, None, 3.0, 4.0, 5.0, None], ("a", "y"): ["p", "q", "p", "q", "p", None],
                        ("b", "x"): [2.0, None, 3.0, 4.0, 5.0, 1.0]})
GROUPED_BY_OTHER_LABELS = {
    "by a tuple": (_beside(("t", "x")), [("t", "x"), "g"], {"n": ["sum", "mean"]}),
    "of a tuple": (_LEVELS, [("a", "y")], {("b", "x"): ["mean", "count"], ("a", "x"): ["max"]}),
    "by and of a tuple": (_LEVELS, [("a", "y")], {("a", "y"): ["count"], ("b", "x"): ["sum"]}),
    "of a tuple, by pandas' own": (_LEVELS, [("a", "y")], {("b", "x"): ["nunique", "median"]}),
    "by a truth and a text": (_beside(True), [True, "g"], {"n": ["sum"]}),
}


# A number, a truth, a date and a tuple beside a text, a blank cell in each:
# Dask's projections failed to sort such labels ("'<' not supported between
# 'Timestamp' and 'bool'"), its setitem and sort took text labels only, its
# iloc read [True] as a mask and its unique a tuple name as a list of names.
_DATE = pd.Timestamp("2020-01-01")
_MIXED = pd.DataFrame([[1.0, "p", None, "u", "x,y"], [None, None, 2.0, "v", "z"], [3.0, "p", 5.0, None, None],
                       [1.0, "q", 4.0, "v", "w"]],
                      columns=pd.Index([7, True, _DATE, ("a", "x"), "t"], dtype=object))
MIXED_LABELS = {
    "a number's column dropped": mk("DELETE_COLUMNS", COLUMN_LIST=[7]),
    "a date's column as texts": mk("CHANGE_COLUMN_TYPE", COLUMN_NAME=_DATE, COLUMN_TYPE="Text"),
    "a number's values updated": mk("UPDATE_VALUES", COLUMN_NAME=7, OLD_VALUE=1.0, NEW_VALUE=9.0),
    "a formula under a truth": mk("RUN_FORMULA", NEW_COLUMN_NAME=True, FORMULA_EXPRESSION="col[t]"),
    "sorted by a truth and a text": mk("SORT", COLUMN_LIST=[True, "t"], ASCENDING_LIST=[False, True]),
    "sorted by a tuple": mk("SORT", COLUMN_LIST=[("a", "x"), "t"], ASCENDING_LIST=[False, True]),
    "a truth's column split": mk("SPLIT_COLUMN", COLUMN_NAME=True, SPLIT_USING=","),
    "a tuple's column one-hot": mk("ONE_HOT", COLUMN_NAME=("a", "x"), COLUMN_PREFIX="h"),
    "grouped by a date": mk("GROUP_BY", COLUMN_LIST=[_DATE], GROUP_BY_AGG_DICT={"t": ["count"]}),
}


def _rows_by_key(frame, by_key):
    frame = frame.reset_index(drop=True)
    if not by_key:
        return frame
    return frame.iloc[frame.iloc[:, :2].astype(str).agg("|".join, axis=1).argsort(kind="stable")]


@pytest.mark.parametrize("source, steps", [(_beside(label), steps) for label, steps in BESIDE_OTHER_LABELS.values()] +
                         [(f, [mk("GROUP_BY", COLUMN_LIST=k, GROUP_BY_AGG_DICT=a)])
                          for f, k, a in GROUPED_BY_OTHER_LABELS.values()] +
                         [(_MIXED, [step]) for step in MIXED_LABELS.values()],
                         ids=list(BESIDE_OTHER_LABELS) + list(GROUPED_BY_OTHER_LABELS) + list(MIXED_LABELS))
def test_labels_that_are_not_texts_give_the_pandas_frame(wc, source, steps, scheduler):
    want = replay(wc, source.copy(), steps)
    got = computed(replay(wc, dd.from_pandas(source, npartitions=3), steps))
    assert list(got.columns) == list(want.columns)
    grouped = steps[-1].step_type.name == "GROUP_BY"
    same_values(_rows_by_key(got, grouped), _rows_by_key(want, grouped))
