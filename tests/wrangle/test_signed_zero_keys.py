"""-0.0 and 0.0 as keys of Arrow floats sort, group and match as on float64.

Arrow holds -0.0 apart from 0.0 where numpy's hash tables take them as one: pandas' sort of several keys then
fails on such a key, and its group-by, dummies and distinct values count two values. Each case runs the step on
the Arrow column and on float64 holding the same numbers, and asks for the same rows, groups and names."""
import numpy as np
import pandas as pd
import pytest

from moravelcore.req_base import InMemoryConnConf

from tests.wrangle.wrangle_helpers import mk, wc  # noqa: F401

# -0.0 met first in one, 0.0 in the other: float64 shows the first one met as the group's key.
VALUES = {
    "plus-first": [0.0, -0.0, 1.0, 0.0, None, -0.0, 2.0, 0.0],
    "minus-first": [-0.0, 1.0, 0.0, -0.0, 0.0, 2.0, None, 1.0],
    "no-missing": [2.0, -0.0, 0.0, 1.0, -0.0, 0.0, 1.0, 0.0],
}
ARROW = ["double[pyarrow]", "float[pyarrow]"]


def column(values, dtype):
    return (np.array([np.nan if v is None else v for v in values]) if dtype == "float64"
            else pd.array(values, dtype=dtype))


def frame(values, dtype):
    return pd.DataFrame({"a": column(values, dtype), "n": [1, 2, 1, 2, 1, 2, 1, 2], "r": range(8)},
                        index=[10, 11, 12, 13, 14, 15, 16, 17])


def cells(column):
    """The values with their signs: -0.0 and 0.0 told apart, missing as None."""
    return [None if pd.isna(v) else (float(v), bool(np.signbit(v))) for v in column]


def sort_rows(keys, asc):
    return lambda wc, df: wc.run_step(df, mk("SORT", COLUMN_LIST=keys, ASCENDING_LIST=asc)).index.tolist()


def sort_one_key(wc, df):
    # pandas sorts one key of float64 by quicksort: equal keys' rows come in either order, so the keys are asked.
    got = wc.run_step(df, mk("SORT", COLUMN_LIST=["a"], ASCENDING_LIST=[False]))["a"]
    return [None if pd.isna(v) else float(v) for v in got]


def group(keys):
    def run(wc, df):
        got = wc.run_step(df, mk("GROUP_BY", COLUMN_LIST=keys, GROUP_BY_AGG_DICT={"r": ["sum", "count"]}))
        return [cells(got[k]) if k == "a" else got[k].tolist() for k in keys] + [got["r_sum"].tolist()]
    return run


def one_hot(wc, df):
    got = wc.run_step(df.copy(), mk("ONE_HOT", COLUMN_NAME="a", COLUMN_PREFIX="p"))
    return list(got.columns), got.drop(columns=["a"]).astype("int64").values.tolist(), cells(got["a"])


def categorical_map(wc, df):
    return wc.run_step(df.copy(), mk("CATEGORICAL_MAP", COLUMN_NAME="a", COLUMN_SUFFIX="c"))["a_c"].tolist()


def joined(how, same_key=False, keys=("a",), summary=False, right_parts=0):
    """The step's JOIN with a right-hand frame of the key's own type holding both zeros (a Dask frame of
    `right_parts` parts if given); its rows with signs."""
    def run(wc, df):
        rk = "a" if same_key else "k"
        right = pd.DataFrame({rk: column([-0.0, 1.0, 0.0, None, 4.0], str(df["a"].dtype)), "n": [1, 1, 2, 1, 2],
                              "w": list("zopnf")})
        before = cells(right[rk])
        left_key = list(keys) if len(keys) > 1 else keys[0]
        right_key = [rk if k == "a" else k for k in keys] if len(keys) > 1 else rk
        if right_parts:
            import dask.dataframe as dd
            right = dd.from_pandas(right, npartitions=right_parts)
        got = wc.run_step(df, mk("JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME=left_key,
                                 RIGHT_KEY_COLUMN_NAME=right_key, JOIN_TECHNIQUE=how,
                                 JOIN_SUFFIX_FOR_OVERLAP="_r", JOIN_SUMMARY_COLUMN=summary))
        assert cells(right[rk].compute() if right_parts else right[rk]) == before
        rows = zip(*(cells(got[c]) if c in ("a", "k") else [None if pd.isna(v) else v for v in got[c]]
                     for c in got.columns))
        return list(got.columns), [list(row) for row in rows]
    return run


def update_values(wc, df):
    got = wc.run_step(df.copy(), mk("UPDATE_VALUES", COLUMN_NAME="a", OLD_VALUE=-0.0, NEW_VALUE=7.0))
    return cells(got["a"])


STEPS = {
    "sort-two-keys": sort_rows(["a", "n"], [True, False]),
    "sort-two-keys-descending": sort_rows(["a", "n"], [False, True]),
    "sort-second-key": sort_rows(["n", "a"], [True, True]),
    "sort-one-key": sort_one_key,
    "group-by": group(["a"]),
    "group-by-two-keys": group(["n", "a"]),
    "one-hot": one_hot,
    "categorical-map": categorical_map,
    "update-values": update_values,
    "join-left": joined("left"),
    "join-inner": joined("inner", summary=True),
    "join-outer": joined("outer"),
    "join-right": joined("right", summary=True),
    "join-outer-same-key": joined("outer", same_key=True, summary=True),
    "join-right-same-key": joined("right", same_key=True),
    "join-two-keys": joined("outer", keys=("n", "a")),
}


@pytest.mark.parametrize("dtype", ARROW)
@pytest.mark.parametrize("values", VALUES)
@pytest.mark.parametrize("step", STEPS)
def test_arrow_floats_as_float64(wc, capsys, step, values, dtype):
    df = frame(VALUES[values], dtype)
    before = cells(df["a"])
    assert STEPS[step](wc, df) == STEPS[step](wc, frame(VALUES[values], "float64"))
    assert cells(df["a"]) == before  # the sign of each cell is kept


def computed(run):
    def on_dask(wc, df):
        import dask.dataframe as dd

        class Computing:
            """The step run on three partitions of the frame, its result computed."""

            def run_step(self, frame, step):
                return wc.run_step(dd.from_pandas(frame, npartitions=3), step).compute()
        return run(Computing(), df)
    return on_dask


def unsigned(run):
    # Dask's groups of Arrow floats show 0.0 for -0.0 and 0.0 alike: its first one met takes a compute.
    def without_signs(wc, df):
        return [[(v[0], False) if isinstance(v, tuple) else v for v in key] for key in run(wc, df)]
    return without_signs


def sort_keys(wc, df):
    # Dask's sort by a first key of nullable floats orders equal keys' rows its own way (Float64 too).
    got = wc.run_step(df, mk("SORT", COLUMN_LIST=["a", "n"], ASCENDING_LIST=[True, False]))
    return [None if pd.isna(a) else (float(a), n) for a, n in zip(got["a"], got["n"])]


def in_any_order(run):
    # A Dask merge gives its rows in the order of its partitions.
    def rows_sorted(wc, df):
        columns, rows = run(wc, df)
        return columns, sorted(map(repr, rows))
    return rows_sorted


DASK_STEPS = {
    "sort-two-keys": sort_keys,
    "sort-second-key": sort_rows(["n", "a"], [False, True]),
    "group-by": unsigned(group(["a"])),
    "group-by-two-keys": unsigned(group(["n", "a"])),
    "one-hot": one_hot,
    "categorical-map": categorical_map,
    "join-outer": in_any_order(joined("outer")),
    "join-right-same-key": in_any_order(joined("right", same_key=True)),
    "join-two-keys": in_any_order(joined("inner", keys=("n", "a"))),
}


@pytest.mark.parametrize("dtype", ARROW)
@pytest.mark.parametrize("values", ["plus-first", "minus-first"])
@pytest.mark.parametrize("step", DASK_STEPS)
def test_arrow_floats_as_float64_on_dask(wc, capsys, step, values, dtype):
    run = computed(DASK_STEPS[step])
    assert run(wc, frame(VALUES[values], dtype)) == run(wc, frame(VALUES[values], "float64"))


@pytest.mark.parametrize("dtype", ["float64", "Float64", "double[pyarrow]"])
@pytest.mark.parametrize("values", ["plus-first", "minus-first"])
def test_a_dask_join_of_frames_in_parts_matches_both_zeros(wc, capsys, values, dtype):
    # Each side's rows go to the part their keys' hash names, and pandas 2 hashes a float's bytes.
    run = computed(in_any_order(joined("inner", keys=("n", "a"), right_parts=2)))
    want = in_any_order(joined("inner", keys=("n", "a")))(wc, frame(VALUES[values], "float64"))
    assert run(wc, frame(VALUES[values], dtype)) == want
