"""The Dask branches, on the local (synchronous) scheduler."""
import gc
import json
import os

import dask
import dask.dataframe as dd
import pandas as pd
import pytest

from moravelcore.base_def import MVLEng
from moravelcore.req_base import DiskFileConnConf, InMemoryConnConf

from tests.support.fresh import run_fresh
from tests.wrangle.wrangle_helpers import mk, people, wc  # noqa: F401


@pytest.fixture(autouse=True)
def local_scheduler():
    with dask.config.set(scheduler="synchronous"):
        yield


@pytest.fixture
def ddf(people):
    return dd.from_pandas(people, npartitions=2)


def test_engine(wc, ddf):
    assert wc.get_eng(ddf) == MVLEng.DASK


def test_sort_really_sorts(wc, ddf, capsys):
    got = wc.run_step(ddf, mk("SORT", COLUMN_LIST=["age", "name"], ASCENDING_LIST=[False, True])).compute()
    assert got["age"].tolist() == [47, 31, 25, 25, 19]
    assert got["name"].tolist()[2:4] == ["Bob", "Cy"]
    assert capsys.readouterr().out == ""


def sort_costs(keys, flags):
    """In a fresh interpreter (no distributed Client): the tasks the SORT step
    runs when it runs, the tasks its compute runs and those of Dask's own
    sort_values of the same frame, and whether its rows are pandas'."""
    from dask.callbacks import Callback
    from moravelcore.wrangle import WrangleC

    w = WrangleC()
    source = pd.DataFrame({"n": [5.0, None, 2.0, 9.0, None, 7.0, 1.0, 4.0, None, 3.0, 8.0, 6.0],
                           "k": [3, 1, 4, 1, 5, 9, 2, 6, 0, 8, 7, 10]})
    twice = mk("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[n] * 2")
    sort = mk("SORT", COLUMN_LIST=keys, ASCENDING_LIST=flags)
    ran = []
    with dask.config.set(scheduler="synchronous"), Callback(pretask=lambda key, dsk, state: ran.append(key)):
        frame = w.run_step(dd.from_pandas(source, npartitions=4), twice)
        ran.clear()
        ours = w.run_step(frame, sort)
        at_step = len(ran)
        got = ours.compute()
        ours_tasks = len(ran) - at_step
        ran.clear()
        frame.sort_values(keys, ascending=flags).compute()
        own_tasks = len(ran)
    want = w.run_step(w.run_step(source.copy(), twice), sort)

    def rows(f):
        return f.astype(object).where(f.notna(), None).values.tolist()

    # The keys in pandas' order; rows that tie on them (missing keys) in any order.
    same = rows(got[keys]) == rows(want[keys]) and sorted(map(repr, rows(got))) == sorted(map(repr, rows(want)))
    print(json.dumps({"at_step": at_step, "ours": ours_tasks, "own": own_tasks, "same": same}))


@pytest.mark.parametrize("keys,flags", [(["twice"], [False]), (["twice"], [True]), (["twice", "k"], [False, True])])
def test_sort_costs_what_dask_own_sort_costs(keys, flags, tmp_path):
    # A fresh interpreter: a Client another test left open in this process
    # would rightly make the step lower the sort.
    r = run_fresh(f"from {__name__} import sort_costs; sort_costs({keys!r}, {flags!r})", home=str(tmp_path))
    assert r.returncode == 0, r.stderr[-3000:]
    costs = json.loads(r.stdout.strip().splitlines()[-1])
    assert costs == {"at_step": 0, "ours": costs["own"], "own": costs["own"], "same": True}, costs


def test_filter_and_text_tests(wc, ddf):
    got = wc.run_step(ddf, mk("RUN_FILTER", FILTER_EXPRESSION="col[age] > 20 and col[name].startswith('A')"))
    assert got.compute().index.tolist() == [0]
    assert wc.run_step(ddf, mk("RUN_FILTER", FILTER_EXPRESSION="col[city] == BLANK")).compute().index.tolist() == [2]


def test_group_by(wc, ddf):
    got = wc.run_step(ddf, mk("GROUP_BY", COLUMN_LIST=["city"], GROUP_BY_AGG_DICT={"age": ["sum", "max"]}))
    got = got.compute().sort_values("city")
    assert list(got.columns) == ["city", "age_sum", "age_max"]
    assert got.values.tolist() == [["Oslo", 50, 31], ["Rome", 50, 25]]


def test_split_default_limit_is_ten(wc):
    df = dd.from_pandas(pd.DataFrame({"s": [",".join("x" * 14), "a,b"]}), npartitions=2)
    got = wc.run_step(df, mk("SPLIT_COLUMN", COLUMN_NAME="s", SPLIT_USING=","))
    assert list(got.columns) == ["s"] + [f"s_{i}" for i in range(1, 12)]
    assert got.compute().loc[0, "s_11"] == "x,x,x,x"
    same = wc.run_step(df, mk("SPLIT_COLUMN", COLUMN_NAME="s", SPLIT_USING=",", NUMBER_OF_SPLITS=-1.0))
    assert len(same.columns) == 12
    # fewer segments than the limit allows: as many columns as pandas makes
    fewer = wc.run_step(df.partitions[1], mk("SPLIT_COLUMN", COLUMN_NAME="s", SPLIT_USING=","))
    assert list(fewer.columns) == ["s", "s_1", "s_2"]


def test_one_hot_turns_the_given_frames_column_categorical(wc, ddf):
    before = str(ddf["city"].dtype)
    got = wc.run_step(ddf, mk("ONE_HOT", COLUMN_NAME="city", COLUMN_PREFIX="c"))
    assert str(ddf["city"].dtype) == "category" and str(got["city"].dtype) == before
    out = got.compute()
    assert out["c_Oslo"].tolist() == [True, False, False, True, False]
    assert out["c_Rome"].tolist() == [False, True, False, False, True]


def test_categorical_map(wc, ddf, capsys):
    got = wc.run_step(ddf, mk("CATEGORICAL_MAP", COLUMN_NAME="city", COLUMN_SUFFIX="id"))
    assert got is ddf
    assert capsys.readouterr().out.startswith("Categorical mapping used: \n{")
    ids = got.compute()["city_id"].tolist()  # Oslo, Rome, missing, Oslo, Rome
    assert ids[0] == ids[3] and ids[1] == ids[4] and sorted(set(ids[:3])) == [1, 2, 3]


def test_missing_values_and_type_changes(wc, ddf):
    wc.run_step(ddf, mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["score"]))
    assert ddf.compute()["score"].tolist() == [1.5, 3.0, 3.0, 4.5, 3.0]
    wc.run_step(ddf, mk("UPDATE_VALUES", COLUMN_NAME="age", OLD_VALUE="25", NEW_VALUE="26"))
    assert ddf.compute()["age"].tolist() == [31, 26, 47, 19, 26]
    wc.run_step(ddf, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="age", COLUMN_TYPE="Text"))
    assert ddf.compute()["age"].tolist()[0] == "31"
    wc.run_step(ddf, mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="age", COLUMN_TYPE="Decimal"))
    assert ddf.compute()["age"].tolist()[0] == 31
    dropped = wc.run_step(ddf, mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="delete"))
    assert dropped.compute().index.tolist() == [0, 1, 3, 4]


def test_join_and_cross_join_notice(wc, ddf, capsys):
    right = dd.from_pandas(pd.DataFrame({"city": ["Oslo"], "cc": ["NO"]}), npartitions=1)

    def join(how):
        return mk("JOIN", CONN_CONF=InMemoryConnConf(df=right), LEFT_KEY_COLUMN_NAME="city",
                  RIGHT_KEY_COLUMN_NAME="city", JOIN_TECHNIQUE=how, JOIN_SUFFIX_FOR_OVERLAP="_r",
                  JOIN_SUMMARY_COLUMN=True)

    got = wc.run_step(ddf, join("inner")).compute()
    assert sorted(got["age"]) == [19, 31] and set(got["_join_summary"]) == {"both"}
    with pytest.raises(ValueError, match="cross"):  # dask's own refusal, after the notice
        wc.run_step(ddf, join("cross"))
    assert capsys.readouterr().out == "Cross join is experimental and might not work.\n"


def test_save_writes_one_file(wc, ddf, tmp_path):
    target = tmp_path / "d.csv"
    assert wc.run_step(ddf, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(target)))) is ddf
    assert os.listdir(tmp_path) == ["d.csv"]
    back = pd.read_csv(target)
    assert list(back.columns) == ["city", "age", "name", "score"] and len(back) == 5


def test_custom_code_and_sampling(wc, ddf):
    code = "def adults(df):\n    return df[df.age > 20]\n"
    got = wc.run_step(ddf, mk("RUN_CODE", CODE_BLOCK=code, CODE_BLOCK_IS_ENCODED=False))
    assert sorted(got.compute()["age"]) == [25, 25, 31, 47]
    assert len(wc.sample(ddf, "TOP", 2)) == 2


def _read_columns(frame):
    """The columns each file read of the optimised graph parses (None: all)."""
    reads = [e for e in frame.optimize(fuse=False).expr.walk()
             if type(e).__name__ in ("ReadCSV", "FromMapProjectable")]
    return [sorted(e.columns) if e.operand("columns") is not None else None for e in reads]


@pytest.mark.parametrize("steps, reads", [
    pytest.param([mk("RUN_FILTER", FILTER_EXPRESSION="col[d] > 0 and col[c] != 'UA'")], ["c", "d", "t"],
                 id="comparisons"),
    pytest.param([mk("RUN_FILTER", FILTER_EXPRESSION="col[c].startswith('A') or col[t] == BLANK")], ["c", "t"],
                 id="text-test-and-blank"),
    pytest.param([mk("RUN_FILTER", FILTER_EXPRESSION="col[d] ** 2 > 100")], ["c", "d", "t"], id="guarded-operator"),
    pytest.param([mk("RUN_FORMULA", NEW_COLUMN_NAME="t", FORMULA_EXPRESSION="col[e] / col[d] * 60"),
                  mk("RUN_FILTER", FILTER_EXPRESSION="col[t] < 500")], ["c", "d", "e"], id="formula-then-filter"),
    pytest.param([mk("RUN_FORMULA", NEW_COLUMN_NAME="u", FORMULA_EXPRESSION="UPPER(LEFT(col[c], 1))"),
                  mk("RUN_FILTER", FILTER_EXPRESSION="col[u] == 'A'")], ["c", "t"], id="text-formula-then-filter"),
    pytest.param([mk("RUN_FORMULA", NEW_COLUMN_NAME="t", FORMULA_EXPRESSION="MAX(col[d], col[e])")], ["c", "d", "e"],
                 id="row-by-row-formula"),
    pytest.param([mk("RUN_FORMULA", NEW_COLUMN_NAME="u", FORMULA_EXPRESSION="TYPE(col[i])"),
                  mk("RUN_FILTER", FILTER_EXPRESSION="col[u] == 'int'")], ["c", "i", "t"],
                 id="row-by-row-formula-then-filter"),
    pytest.param([mk("RUN_FORMULA", NEW_COLUMN_NAME="t", FORMULA_EXPRESSION="7")], ["c", "d"],
                 id="formula-of-no-column"),
    pytest.param([mk("RUN_FILTER", FILTER_EXPRESSION="d > 0 or i > 7")], ["c", "d", "i", "t"], id="bare-names"),
])
def test_a_worksheet_reads_only_the_columns_its_steps_use(wc, tmp_path, steps, reads):
    """A filter reaches Dask as its own filter of a mask made from the
    columns the filter reads (by reference or by bare name), a formula
    (column-wise or row by row, or of no column) as a map over the columns
    it reads, assigned:
    Dask's optimiser reads from the file only what the steps and the
    group-by after them use, and the values are pandas'."""
    import numpy as np

    n = 60
    rng = np.random.default_rng(5)
    table = pd.DataFrame({"c": rng.choice(["AA", "UA", "B6", None], n), "d": rng.normal(0, 20, n),
                          "e": rng.uniform(10, 3000, n), "t": rng.choice(["x", "", None], n),
                          "i": rng.integers(0, 9, n), **{f"z{i}": rng.random(n) for i in range(6)}})
    path = os.path.join(tmp_path, "t.csv")
    table.to_csv(path, index=False)
    group = mk("GROUP_BY", COLUMN_LIST=["c"], GROUP_BY_AGG_DICT={"t": ["count"]})
    frame, want = dd.read_csv(path, blocksize=700), pd.read_csv(path)
    assert frame.npartitions > 2
    for step in steps + [group]:
        frame, want = wc.run_step(frame, step), wc.run_step(want, step)
    assert _read_columns(frame) == [reads]
    got = frame.compute().sort_values("c").reset_index(drop=True)
    pd.testing.assert_frame_equal(got, want.sort_values("c").reset_index(drop=True), check_dtype=False)


@pytest.mark.parametrize("table, formula", [
    # Numbers only: a row shows an integer as a float.
    pytest.param({"i": [1, 2, 3, 4, 5, 6], "f": [0.5, 1.5, 2.5, 3.5, 4.5, 5.5]},
                 'TEXTJOIN("-", True, col[i], col[i])', id="numbers"),
    # With a text column a row holds objects: the integer as Python's.
    pytest.param({"i": [1, 2, 3, 4, 5, 6], "f": [0.5, 1.5, 2.5, 3.5, 4.5, 5.5], "s": list("abcdef")},
                 "TYPE(col[i])", id="with-texts"),
    pytest.param({"i": [1, 2, 3, 4, 5, 6], "w": pd.to_datetime(["2024-01-0%d" % d for d in range(1, 7)])},
                 "TYPE(col[i])", id="with-dates"),
])
def test_a_row_by_row_formula_of_some_columns_sees_rows_as_the_whole_frame_shows_them(wc, table, formula):
    """The partitions of the columns a row-by-row formula reads show each
    row's values in the type common to all the frame's columns, as pandas'
    rows do: the values, the declared type and the divisions are those of
    the whole frame."""
    df = pd.DataFrame(table)
    frame = dd.from_pandas(df, npartitions=3)
    step = mk("RUN_FORMULA", NEW_COLUMN_NAME="n", FORMULA_EXPRESSION=formula)
    got, want = wc.run_step(frame, step), wc.run_step(df.copy(), step)
    assert got.divisions == frame.divisions
    computed = got.compute()
    assert computed.dtypes.to_dict() == got.dtypes.to_dict()
    pd.testing.assert_series_equal(computed["n"], want["n"], check_dtype=False)
    assert list(computed.columns) == list(want.columns)


@pytest.mark.parametrize("kind, text", [
    ("RUN_FILTER", "col[d] > 0"),
    ("RUN_FILTER", "col[s] != 'b' and col[d] < 1"),
    ("RUN_FILTER", "col[i] > 2 or d < -1"),
    ("RUN_FILTER", "row >= 130 and col[s].contains('a')"),
    ("RUN_FORMULA", "ROUND(col[d] * 2, 1)"),
    ("RUN_FORMULA", "CONCAT(UPPER(col[s]), col[s])"),
    ("RUN_FORMULA", "col[i] + col[d]"),
    ("RUN_FORMULA", "IF(col[d] > 0, col[s], 'neg')"),
])
def test_filters_and_column_wise_formulas_of_some_columns_keep_the_frames_rows(wc, kind, text):
    """A filter's mask and a column-wise formula of some of the frame's
    columns are made from those columns alone, each partition's own: the
    rows, their labels and order, the divisions and the declared types are
    those of the whole frame, the values pandas'."""
    import numpy as np

    rng = np.random.default_rng(11)
    n = 40
    df = pd.DataFrame({"s": rng.choice(["a", "b", "ca", None], n), "d": rng.normal(0, 1.5, n),
                       "z": rng.random(n), "i": rng.integers(0, 6, n)},
                      index=pd.Index(np.arange(100, 100 + 2 * n, 2), name="row"))
    df.loc[df.index[::7], "d"] = np.nan
    frame = dd.from_pandas(df, npartitions=4)
    if kind == "RUN_FILTER":
        step = mk(kind, FILTER_EXPRESSION=text)
    else:
        step = mk(kind, NEW_COLUMN_NAME="new", FORMULA_EXPRESSION=text)
    # pandas on the frame's own partitions joined (Dask's texts are Arrow's);
    # a filter keeps the rows pandas keeps of the file's texts (a blank text
    # is != 'b' there, where pandas' Arrow texts give a missing truth).
    got, want = wc.run_step(frame, step), wc.run_step(frame.compute(), step)
    if kind == "RUN_FILTER":
        want = frame.compute().loc[wc.run_step(df.copy(), step).index]
    assert got.divisions == frame.divisions
    computed = got.compute()
    assert computed.dtypes.to_dict() == got.dtypes.to_dict()
    # A missing text of an object result is NaN on Dask ("Where the engines differ").
    def blank_as_none(f):
        f = f.astype(object)
        return f.where(f.notna(), None)

    pd.testing.assert_frame_equal(blank_as_none(computed), blank_as_none(want))
    assert computed.dtypes.to_dict() == want.dtypes.to_dict()
    assert 0 < len(computed) < n or kind == "RUN_FORMULA"


def _changed_kinds():
    """Columns whose change pandas makes with a notice of its own on some
    version: objects (pandas 2 converts them by their cells), a categorical
    (pandas 2 replaces its categories), and types that cannot hold every
    fill (pandas 3 makes them objects). The first partition holds the
    missing cell, the second none; the full ones hold none at all."""
    import numpy as np

    return {
        "object ints": pd.Series([None, 1, 2, 3], dtype=object),
        "object mixed": pd.Series(["a", None, 1, 2.5], dtype=object),
        "object texts": pd.Series(["a", None, "b", "a"], dtype=object),
        "all None": pd.Series([None] * 4, dtype=object),
        "category": pd.Series(pd.Categorical(["a", None, "b", "a"])),
        "float32": pd.Series([np.nan, 1, 2, 3], dtype="float32"),
        "float32 full": pd.Series([0, 1, 2, 3], dtype="float32"),
        "dates": pd.to_datetime(pd.Series([None, "2024-01-02", "2024-01-03", "2024-01-02"])),
        "dates full": pd.to_datetime(pd.Series(["2024-01-02"] * 4)),
        "durations full": pd.to_timedelta(pd.Series(["1h"] * 4)),
        "string": pd.Series([None, "a", "b", "a"], dtype="string"),
        "missing texts": pd.Series([None] * 4, dtype="string"),  # pandas 2.3 fills them as objects
    }


def _same_cells(got, want):
    return len(got) == len(want) and all(
        (pd.isna(g) and pd.isna(w)) if pd.isna(g) or pd.isna(w) else g == w for g, w in zip(got, want))


def _dask_step_without_notice(wc, source, step):
    """The step on Dask and on pandas (the same cells, as Dask holds them):
    no warning reaches the caller, the type Dask declares is the type
    every partition computes, and the cells are pandas'. pandas 2 converts
    an object column by its cells (and a text column a number made
    objects); Dask's partitions keep the objects it declares (as pandas 3
    does)."""
    import warnings

    ddf = dd.from_pandas(source, npartitions=2)
    start = ddf.compute()
    try:
        want = wc.run_step(start.copy(), step)
    except (TypeError, ValueError) as e:
        with pytest.raises(type(e)):
            wc.run_step(ddf, step).compute()
        return
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        out = wc.run_step(ddf, step)
        parts = [out.partitions[i].compute() for i in range(out.npartitions)]
        got = out.compute()
        alone = out["x"].compute()  # a later step reads the column alone
    assert [str(w.message) for w in caught] == []
    assert alone.dtype == got["x"].dtype and _same_cells(alone.tolist(), got["x"].tolist())
    declared = out.dtypes["x"]
    assert [p["x"].dtype for p in parts] == [declared] * len(parts) and got["x"].dtype == declared
    made_objects = start["x"].dtype == object or isinstance(start["x"].dtype, pd.StringDtype)
    if declared == object and made_objects and int(pd.__version__.split(".")[0]) < 3:
        assert want["x"].dtype in (object, got["x"].infer_objects().dtype)  # the objects pandas 2 would convert
    else:
        assert declared == want["x"].dtype
    assert _same_cells(got["x"].tolist(), want["x"].tolist())


@pytest.mark.parametrize("convert_string", [True, False])
@pytest.mark.parametrize("name", list(_changed_kinds()))
@pytest.mark.parametrize("old, new", [("a", "z"), ("a", None), (1, 5), (1, None), (None, 0), (None, "z"),
                                      (None, 2.5)])
def test_update_values_on_dask_gives_pandas_cells_without_notices(wc, convert_string, name, old, new):
    source = pd.DataFrame({"x": _changed_kinds()[name], "y": range(4)})
    with dask.config.set({"dataframe.convert-string": convert_string}):
        _dask_step_without_notice(wc, source, mk("UPDATE_VALUES", COLUMN_NAME="x", OLD_VALUE=old, NEW_VALUE=new))


@pytest.mark.parametrize("convert_string", [True, False])
@pytest.mark.parametrize("name", list(_changed_kinds()))
@pytest.mark.parametrize("technique, fill, listed", [
    *[("custom", fill, listed) for fill in ("0", "2.5", "abc") for listed in (False, True)],
    ("average", None, True),  # other columns than numbers take the empty text
])
def test_a_fill_on_dask_gives_pandas_cells_without_notices(wc, convert_string, name, technique, fill, listed):
    source = pd.DataFrame({"x": _changed_kinds()[name], "y": range(4)})
    params = {} if fill is None else {"HANDLE_MISSING_CUSTOM_VALUE": fill}
    if listed:
        params["COLUMN_LIST"] = ["x"]
    with dask.config.set({"dataframe.convert-string": convert_string}):
        _dask_step_without_notice(wc, source, mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE=technique, **params))


# Pairs of frames Dask names alike (its token reads nullable cells as objects: Float64 and Arrow doubles on Dask
# 2024, Int64 and UInt8 on every Dask), and hands back the first one's frame for the second while the first, or
# anything made of it, lives. Once the first is let go, a step on the second reads the second's types: the
# package keeps nothing of a frame's past steps by its name, nor the frame alive.
@pytest.mark.parametrize("first, second, value", [("Float64", "double[pyarrow]", 4.5), ("Int64", "UInt8", 4)])
def test_a_frame_named_as_another_before_it_reads_its_own_types(wc, first, second, value):
    steps = [mk("RUN_FORMULA", NEW_COLUMN_NAME="out", FORMULA_EXPRESSION="col[n] + 1"),
             mk("RUN_FORMULA", NEW_COLUMN_NAME="out", FORMULA_EXPRESSION="col[n] == col[t]"),
             mk("RUN_FILTER", FILTER_EXPRESSION="col[n] > 1"),
             mk("CHANGE_COLUMN_TYPE", COLUMN_NAME="n", COLUMN_TYPE="Text")]

    def run(dtype):
        df = pd.DataFrame({"t": pd.Series(["a", None, "c"], dtype="string[pyarrow]"),
                           "n": pd.array([value, None, value], dtype=dtype)})
        out = []
        for step in steps:
            ddf = dd.from_pandas(df, npartitions=2)
            assert str(ddf.dtypes["n"]) == dtype
            got = wc.run_step(ddf, step)
            out.append((got.dtypes.to_dict(), got.compute().dtypes.to_dict()))
        return out

    first_out = run(first)
    gc.collect()
    second_out = run(second)
    for (declared, computed), step in zip(second_out, steps):
        assert declared == computed, step.step_type
    # The formulas' and the filter's frames keep the second's numbers.
    assert [str(declared["n"]) for declared, _ in second_out[:3]] == [second] * 3
    assert str(second_out[0][0]["out"]) != str(first_out[0][0]["out"])  # n + 1 in the second's type
