"""A blank text under every comparison, in a formula and in a filter, on pandas, Dask and Spark.

Dask's and Spark's formulas and filters read a blank text as pandas reads a file's (NaN: `!=` true, the others
false), though Dask holds its texts as Arrow's; the frame a Dask filter gives keeps its Arrow texts."""
import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

from moravelcore.wrangle import WrangleC
from tests.wrangle.wrangle_helpers import mk

COMPARES = ["col[city] == 'Oslo'", "col[city] != 'Oslo'", "col[city] < 'P'", "col[city] <= 'P'",
            "col[city] > 'P'", "col[city] >= 'P'", "col[city] == 5", "col[city] != 5"]


def as_read():
    """The texts as the running pandas reads them from a file: a blank is NaN (objects on 2, `str` on 3)."""
    return pd.DataFrame({"city": pd.Series(["Oslo", np.nan, "Rome", "Paris"]),
                         "home": pd.Series(["", "Oslo", np.nan, "Paris"]), "i": [0, 1, 2, 3]})


def with_formulas(frame, compares=COMPARES):
    for j, f in enumerate(compares):
        frame = WrangleC().run_step(frame, mk("RUN_FORMULA", NEW_COLUMN_NAME="out%d" % j, FORMULA_EXPRESSION=f))
    return frame


def truths(frame, compares=COMPARES):
    return {f: frame["out%d" % j].tolist() for j, f in enumerate(compares)}


def kept(frame, expression):
    return sorted(WrangleC().run_step(frame, mk("RUN_FILTER", FILTER_EXPRESSION=expression))["i"].tolist())


# `!=` against a text, '' and another column, and a `not` of `==`: the blank row is kept.
KEEPS_BLANK = ["col[city] != 'Oslo'", "col[city] != ''", "col[city] != col[home]", "not col[city] == 'Oslo'"]


def test_dask_formulas_and_filters_read_a_blank_as_a_file():
    want = truths(with_formulas(as_read()))
    assert want["col[city] != 5"] == [True, True, True, True] and want["col[city] < 'P'"][1] is False
    assert kept(as_read(), "col[city] != 'Oslo'") == [1, 2, 3]
    assert kept(as_read(), "col[city] != col[home]") == [0, 1, 2]
    with dask.config.set(scheduler="synchronous"):
        ddf = dd.from_pandas(as_read(), npartitions=2)
        assert truths(with_formulas(ddf).compute()) == want
        for f in COMPARES + KEEPS_BLANK:
            assert sorted(WrangleC().run_step(ddf, mk("RUN_FILTER", FILTER_EXPRESSION=f)).compute()["i"]) == \
                kept(as_read(), f), f
        # The frame's own Arrow texts are kept; a label that is no text makes each partition pick its rows
        # itself, and a filter reading every column masks the whole partition: the same rows.
        out = WrangleC().run_step(ddf, mk("RUN_FILTER", FILTER_EXPRESSION="col[city] != 'Oslo'"))
        assert out.dtypes.equals(ddf.dtypes) and out.compute().dtypes.equals(ddf.dtypes)
        assert out.compute()["city"].isna().tolist() == [True, False, False]
        for frame in (ddf.assign(**{"7": 1}).rename(columns={"7": 7}), ddf[["city", "home"]]):
            for f in KEEPS_BLANK:
                got = WrangleC().run_step(frame, mk("RUN_FILTER", FILTER_EXPRESSION=f)).compute()
                assert got.index.tolist() == kept(as_read(), f), f


def test_dask_filters_on_worker_processes_read_each_partitions_blanks_itself(dask_client):
    # one partition of three without a blank text: the workers decide for each, under both computes
    frame = pd.concat([as_read(), as_read().fillna("Rome"), as_read()], ignore_index=True).assign(i=range(12))
    ddf = dd.from_pandas(frame, npartitions=3)
    for f in KEEPS_BLANK + ["col[city] == 'Oslo'", "col[city] < 'P'"]:
        want = kept(frame, f)
        out = WrangleC().run_step(ddf, mk("RUN_FILTER", FILTER_EXPRESSION=f))
        with dask.config.set(scheduler=dask_client):
            assert sorted(out.compute()["i"]) == want, f
        assert sorted(dask_client.compute(out).result()["i"]) == want, f


@pytest.mark.slow
def test_spark_reads_a_blank_as_a_file_in_formulas_and_filters(ps):
    # A few of the comparisons: each is a Spark job.
    compares = ["col[city] == 'Oslo'", "col[city] < 'P'", "col[city] != 5"]
    frame = as_read()
    want = truths(with_formulas(frame, compares), compares)
    sdf = ps.from_pandas(frame.astype({"city": object}).where(frame.notna(), None))
    assert truths(with_formulas(sdf, compares).to_pandas().sort_values("i"), compares) == want
    assert kept(sdf, "col[city] != 'Oslo'") == kept(frame, "col[city] != 'Oslo'") == [1, 2, 3]
