"""Chains that end in a sort, run as a user's first script runs them: in an
interpreter of its own (Dask's caches cold), against a LocalCluster of worker
processes whose scheduler and Client run in that interpreter, on a frame
made in memory and on one read with `dd.read_csv` in parts, under
`.compute()` and `client.compute(x, sync=True)`. Each gives pandas' rows in
pandas' order (missing keys last in both directions, the later keys
ordering the rows that miss the first one), within a bound. The same chains
against a scheduler of another process, where the sort stays Dask's own
expression."""
import pytest

from tests.support.dask_cluster import fresh_cluster_failure, run_on_fresh_cluster
from tests.support.dask_remote import run_on_fresh_remote_cluster
from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import Case, check_case, replay
from tests.wrangle.parity_cases_types import formula, join
from tests.wrangle.wrangle_helpers import mk

pytestmark = engine_limit

ENGINES = ["dask-cluster-compute", "dask-cluster-client", "dask-files-cluster-compute",
           "dask-files-cluster-client"]

SORT_NUMBER = mk("SORT", COLUMN_LIST=["spend"], ASCENDING_LIST=[False])
SORT_TEXT = mk("SORT", COLUMN_LIST=["city"])
JOIN = join("Left")


def computed(step):
    """The step, then its frame computed, as a user looks at each step."""
    def run(frame):
        frame = replay(frame, [step])
        len(frame)
        return frame
    return run


CHAINS = {c.name: c for c in [
    Case("sort-number-then-sort-text", [SORT_NUMBER, SORT_TEXT], order=["city"]),
    Case("sort-number-then-sort-text-descending-then-number", [
        SORT_NUMBER, mk("SORT", COLUMN_LIST=["city", "age"], ASCENDING_LIST=[False, True])],
        order=["city", "age"]),
    Case("sort-text-then-sort-text", [SORT_TEXT, mk("SORT", COLUMN_LIST=["flag", "customer_id"])],
         order=["flag", "customer_id"]),
    Case("join-then-sort-text", [JOIN, SORT_TEXT], order=["city"]),
    Case("filter-sort-number-sort-text", [
        mk("RUN_FILTER", FILTER_EXPRESSION="col[spend] > 100"), SORT_NUMBER, SORT_TEXT], order=["city"]),
    Case("join-sort-number-sort-text", [JOIN, SORT_NUMBER, SORT_TEXT], order=["city"]),
    Case("sort-text-join-sort-text", [SORT_TEXT, JOIN, mk("SORT", COLUMN_LIST=["name", "customer_id"])],
         order=["name", "customer_id"]),
    # A shuffled group-by of two keys, its keys then columns of its one partition.
    Case("group-by-two-keys-nunique-then-sort-text", [
        mk("GROUP_BY", COLUMN_LIST=["city", "segment"], GROUP_BY_AGG_DICT={"customer_id": ["nunique"]}),
        mk("SORT", COLUMN_LIST=["city"], ASCENDING_LIST=[False])], order=["city"]),
    # A recorded chain computed step by step on one cluster.
    Case("steps-computed-then-sort-text", [
        computed(formula("col[spend] * 2", "twice")),
        computed(mk("HANDLE_MISSING", HANDLE_MISSING_TECHNIQUE="average", COLUMN_LIST=["age"])),
        computed(mk("RENAME_COLUMN", FROM_COLUMN_NAME="customer_id", TO_COLUMN_NAME="id")),
        computed(mk("ONE_HOT", COLUMN_NAME="segment", COLUMN_PREFIX="is")),
        mk("SORT", COLUMN_LIST=["city", "id"], ASCENDING_LIST=[True, False]),
    ], order=["city", "id"]),
]}


class _Request:
    """What the engine table asks of pytest's request: the cluster's Client.
    The cluster runs nothing but the user's computations (no worker plugin
    keeps the partitions: they are computed again after the whole)."""

    keep_partitions = False

    def __init__(self, client):
        self.client = client

    def getfixturevalue(self, name):
        assert name == "dask_client", name
        return self.client


def run_chain(client, name, engine):
    """In the fresh interpreter: the chain on the engine, against pandas."""
    check_case(CHAINS[name], engine, _Request(client))


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("name", list(CHAINS))
def test_chain_on_a_cold_cluster_gives_what_pandas_gives(name, engine):
    r = run_on_fresh_cluster(f"{__name__}:run_chain", name, engine)
    assert r.returncode == 0, f"{name} on {engine} (exit {r.returncode}): {fresh_cluster_failure(r)}"


# One of each shape (two sorts, a join, a shuffled group-by, steps computed
# one by one), in one interpreter within the bound.
REMOTE_CHAINS = ["sort-number-then-sort-text", "join-sort-number-sort-text",
                 "group-by-two-keys-nunique-then-sort-text", "steps-computed-then-sort-text"]


def run_chains_remote(client, engine):
    """In the fresh interpreter, its Client on a scheduler of another
    process: the sorts are Dask's own expressions (the step computes
    nothing), and every chain gives pandas' rows in pandas' order."""
    import dask.dataframe as dd
    import pandas as pd

    from moravelcore.wrangle import WrangleC

    frame = dd.from_pandas(pd.DataFrame({"spend": [3.0, None, 1.0, 2.0], "city": ["b", None, "a", "b"]}),
                           npartitions=2)
    for step in (SORT_NUMBER, SORT_TEXT):
        # A sort by floats is of a class of Dask's sort (its bounds are the step's).
        kinds = {c.__name__ for e in WrangleC().run_step(frame, step).expr.walk() for c in type(e).__mro__}
        assert "SortValues" in kinds and "FromDelayed" not in kinds, kinds
    for name in REMOTE_CHAINS:
        check_case(CHAINS[name], engine, _Request(client))


@pytest.mark.parametrize("engine", ENGINES)
def test_chains_on_a_remote_scheduler_keep_dask_s_own_sort(engine):
    r = run_on_fresh_remote_cluster(f"{__name__}:run_chains_remote", engine)
    assert r.returncode == 0, f"{engine} (exit {r.returncode}): {fresh_cluster_failure(r)}"
