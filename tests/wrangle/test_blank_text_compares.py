"""A blank text under every comparison, in a formula and in a filter, on pandas, Dask and Spark.

Dask and Spark formulas read a blank text as pandas reads a file's (NaN: `!=` true, the others false), and so
does Spark's filter. Dask's filter compares Dask's Arrow texts as pandas compares the computed frame's: the blank
row drops out under every comparison, `!=` too."""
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
    return pd.DataFrame({"city": pd.Series(["Oslo", np.nan, "Rome", "Paris"]), "i": [0, 1, 2, 3]})


def with_formulas(frame, compares=COMPARES):
    for j, f in enumerate(compares):
        frame = WrangleC().run_step(frame, mk("RUN_FORMULA", NEW_COLUMN_NAME="out%d" % j, FORMULA_EXPRESSION=f))
    return frame


def truths(frame, compares=COMPARES):
    return {f: frame["out%d" % j].tolist() for j, f in enumerate(compares)}


def kept(frame, expression):
    return sorted(WrangleC().run_step(frame, mk("RUN_FILTER", FILTER_EXPRESSION=expression))["i"].tolist())


def test_dask_formulas_read_a_blank_as_a_file_and_its_filter_as_the_computed_frame():
    want = truths(with_formulas(as_read()))
    assert want["col[city] != 5"] == [True, True, True, True] and want["col[city] < 'P'"][1] is False
    with dask.config.set(scheduler="synchronous"):
        ddf = dd.from_pandas(as_read(), npartitions=2)
        assert truths(with_formulas(ddf).compute()) == want
        computed = ddf.compute()
        for f in COMPARES:
            on_dask = WrangleC().run_step(ddf, mk("RUN_FILTER", FILTER_EXPRESSION=f)).compute()
            assert sorted(on_dask["i"].tolist()) == kept(computed, f), f
    assert kept(computed, "col[city] != 'Oslo'") == [2, 3]


@pytest.mark.slow
def test_spark_reads_a_blank_as_a_file_in_formulas_and_filters(ps):
    # A few of the comparisons: each is a Spark job.
    compares = ["col[city] == 'Oslo'", "col[city] < 'P'", "col[city] != 5"]
    frame = as_read()
    want = truths(with_formulas(frame, compares), compares)
    sdf = ps.from_pandas(frame.astype({"city": object}).where(frame.notna(), None))
    assert truths(with_formulas(sdf, compares).to_pandas().sort_values("i"), compares) == want
    assert kept(sdf, "col[city] != 'Oslo'") == kept(frame, "col[city] != 'Oslo'") == [1, 2, 3]
