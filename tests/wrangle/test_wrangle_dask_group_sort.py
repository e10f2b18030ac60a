"""Steps after a Dask GROUP_BY: a sort by a text key and a filter on a key of
a two-key group-by (Dask moved the filter under the group-by's reset of its
keys, where they were still the index), on every Dask form of the engine
table; and a sort of the grouped rows reads the group-by's shuffle once."""
import json

import dask
import dask.dataframe as dd
import pandas as pd
import pytest

from tests.support.fresh import run_fresh
from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import ENGINES, Case, check_case
from tests.wrangle.wrangle_helpers import mk

DASK_ENGINES = [e for e in ENGINES if isinstance(e, str) and e.startswith("dask-")]


def group(keys, agg):
    return mk("GROUP_BY", COLUMN_LIST=keys, GROUP_BY_AGG_DICT=agg)


CASES = [
    # Shuffled and aggregated by pandas (nunique), two keys, then a text sort.
    Case("two-keys-nunique-then-sort-text", [
        group(["city", "segment"], {"customer_id": ["nunique"], "spend": ["mean"]}),
        mk("SORT", COLUMN_LIST=["city"], ASCENDING_LIST=[False])], engines=("dask",), order=["city"]),
    Case("two-keys-nunique-then-filter-on-a-key", [
        group(["city", "segment"], {"age": ["nunique", "median"]}),
        mk("RUN_FILTER", FILTER_EXPRESSION='col[segment] == "Business"')], engines=("dask",), order="any"),
    # Dask's own reduction, two keys, then a sort by both.
    Case("two-keys-mean-then-sort-both", [
        group(["segment", "city"], {"spend": ["mean", "max"]}),
        mk("SORT", COLUMN_LIST=["city", "segment"], ASCENDING_LIST=[True, False])], engines=("dask",),
        order=["city", "segment"]),
    Case("one-key-median-then-sort-number", [
        group(["city"], {"spend": ["median", "nunique"]}),
        mk("SORT", COLUMN_LIST=["spend_median"], ASCENDING_LIST=[False])], engines=("dask",),
        order=["spend_median"]),
]


@engine_limit
@pytest.mark.parametrize("engine", DASK_ENGINES)
@pytest.mark.parametrize("case", CASES, ids=str)
def test_steps_after_a_group_by_give_what_pandas_gives(case, engine, request):
    check_case(case, engine, request)


def graphs_of_sort_after_group_by(agg):
    """In a fresh interpreter (no distributed Client): the graphs Dask runs
    when the SORT step runs and when its frame computes."""
    from dask.callbacks import Callback
    from moravelcore.wrangle import WrangleC

    w = WrangleC()
    source = pd.DataFrame({"carrier": list("AABBCCAB") * 50, "origin": list("xyxyxyxy") * 50,
                           "flight": list(range(400)), "delay": [float(i % 13) for i in range(400)]})
    runs = []
    with dask.config.set(scheduler="synchronous"), Callback(start=lambda dsk: runs.append(1)):
        grouped = w.run_step(dd.from_pandas(source, npartitions=4), group(["carrier", "origin"], agg))
        ours = w.run_step(grouped, mk("SORT", COLUMN_LIST=["carrier"], ASCENDING_LIST=[False]))
        at_step = len(runs)
        got = ours.compute()
    want = w.run_step(w.run_step(source, group(["carrier", "origin"], agg)),
                      mk("SORT", COLUMN_LIST=["carrier"], ASCENDING_LIST=[False]))
    same = got["carrier"].tolist() == want["carrier"].tolist() and \
        sorted(map(tuple, got.values.tolist())) == sorted(map(tuple, want.values.tolist()))
    print(json.dumps({"at_step": at_step, "compute": len(runs) - at_step, "same": same}))


@pytest.mark.parametrize("agg", [{"flight": ["nunique"]}, {"delay": ["mean"]}], ids=["nunique", "mean"])
def test_a_sort_after_a_group_by_reads_it_in_one_graph(agg, tmp_path):
    # One graph when the frame computes: the sort needs no bounds of the
    # grouped rows (Dask 2024.8 ran the nunique's shuffle again for them).
    r = run_fresh(f"from {__name__} import graphs_of_sort_after_group_by; graphs_of_sort_after_group_by({agg!r})",
                  home=str(tmp_path))
    assert r.returncode == 0, r.stderr[-3000:]
    assert json.loads(r.stdout.strip().splitlines()[-1]) == {"at_step": 0, "compute": 1, "same": True}


@pytest.mark.parametrize("agg", [{"t": ["mean"]}, {"t": ["median"]}, {"t": ["var"]}, {"t": ["std"]},
                                 {"t": ["prod"]}, {"n": ["mean"], "t": ["max", "mean"]}], ids=str)
def test_an_aggregation_of_numbers_asked_of_texts_is_refused_as_the_step_runs_as_on_pandas(agg):
    # Dask reduced a mean of texts itself and failed only at compute, in its
    # own words. The pandas frame holds the texts in Dask's type; pandas' own
    # first line may quote a cell, which Dask's made-up rows do not hold.
    from moravelcore.wrangle import WrangleC

    source = pd.DataFrame({"g": ["a", "b", "a", "b"], "t": ["ab", None, "xyz", "q"], "n": [1.0, 2.0, None, 4.0]})
    frame = dd.from_pandas(source, npartitions=2)
    with pytest.raises(Exception) as on_pandas:
        WrangleC().run_step(source.astype(frame.dtypes.to_dict()), group(["g"], agg))
    with dask.config.set(scheduler="synchronous"), pytest.raises(type(on_pandas.value)) as on_dask:
        WrangleC().run_step(frame, group(["g"], agg))
    ours = str(on_dask.value).split("\n")
    assert ours[1:] == str(on_pandas.value).split("\n")[1:]
    assert ours[1].startswith("GROUP_BY_AGG_DICT asks for ")


def test_the_texts_aggregations_dask_computes_still_run():
    from moravelcore.wrangle import WrangleC

    source = pd.DataFrame({"g": ["a", "b", "a", "b"], "t": ["ab", "c", "xyz", "q"]})
    step = group(["g"], {"t": ["max", "first", "count", "sum"]})
    with dask.config.set(scheduler="synchronous"):
        got = WrangleC().run_step(dd.from_pandas(source, npartitions=2), step).compute()
    want = WrangleC().run_step(source, step)
    assert got.sort_values("g").astype(str).values.tolist() == want.sort_values("g").astype(str).values.tolist()


@pytest.mark.parametrize("technique", ["average", "maximum"])
@pytest.mark.parametrize("names", [["n", "g"], ["n", "g", ("t", "x")]], ids=["text labels", "with a tuple label"])
def test_a_group_by_after_a_fill_by_a_statistic_exports_and_saves_as_csv(technique, names, tmp_path):
    # Newer Dask's to_csv could not schedule the group-by of a frame filled
    # with a lazy reduction of itself ("Missing dependency ..."); a tuple
    # label sends every listed column through the fill of two-level columns.
    # There the statistic stays lazy: the steps run no graph (older Dask's
    # fill computes it, as its optimizer loses the group-by too).
    import importlib.util

    from dask.callbacks import Callback
    from moravelcore.req_base import DiskFileConnConf
    from moravelcore.wbkm import WorksheetManager
    from moravelcore.wrangle import WrangleC

    source = pd.DataFrame({"g": ["a", "b", None, "a", "b", "a"], "n": [1.0, None, 4.0, 2.0, 5.0, None]})
    for label in names[2:]:
        source[label] = [None, 1.0, 2.0, None, 3.0, 4.0]
    steps = [mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE=technique, COLUMN_LIST=names),
             group(["g"], {"n": ["mean", "count"]})]
    want = source
    for s in steps:
        want = WrangleC().run_step(want, s)
    with dask.config.set(scheduler="threads"):
        frame = dd.from_pandas(source, npartitions=3)
        graphs = []
        with Callback(start=graphs.append):
            for s in steps:
                frame = WrangleC().run_step(frame, s)
        if importlib.util.find_spec("dask._expr"):
            assert graphs == []
        m = WorksheetManager()
        m.load_df(frame)
        r = m.export_to_csv(str(tmp_path / "x.csv"))
        assert r.status == "success", r.msg
        WrangleC().run_step(frame, mk("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / "s.csv"))))
    for name in ("x.csv", "s.csv"):
        got = pd.read_csv(tmp_path / name, keep_default_na=False).sort_values("g").reset_index(drop=True)
        assert got["g"].tolist() == sorted(want["g"].tolist())
        assert got["n_count"].tolist() == want.sort_values("g")["n_count"].tolist()
        assert got["n_mean"].tolist() == pytest.approx(want.sort_values("g")["n_mean"].tolist())
