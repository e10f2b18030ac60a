"""The engine table's own checks catch what they are for: a partition whose
types differ from the frame's declaration, seen in the whole computation's
own partitions (no second computation) on every Dask form; cells that differ
from pandas' by value, by kind or by a missing cell, in row order and in
sorted rows."""
import dask
import numpy as np
import pandas as pd
import pytest

from tests.support.limits import engine_limit
from tests.wrangle.engine_parity import Case, _check_declared, _dask_compute, assert_same

dd = pytest.importorskip("dask.dataframe")

# Some cases start the session's cluster.
pytestmark = engine_limit


def _last_partition_whole(part):
    # Declared floats; the last partition (its first label 30) computes
    # integers, which the joined frame hides (its column is floats).
    return part.astype({"x": "int64"}) if part.index[0] == 30 else part


def _frame():
    src = pd.DataFrame({"x": np.arange(40, dtype="float64"), "t": [f"r{i}" for i in range(40)]})
    frame = dd.from_pandas(src, npartitions=4)
    return frame.map_partitions(_last_partition_whole, meta=frame._meta)


CALLS = []


def _counted(part):
    CALLS.append(len(part))
    return part


def _calls(clear=False, dask_worker=None):
    n = len(CALLS)
    if clear:
        CALLS.clear()
    return n


@pytest.mark.parametrize("engine", ["dask-threads", "dask-cluster-compute", "dask-cluster-client"])
def test_a_partition_of_other_types_is_caught_from_the_whole_computation(engine, request):
    client = None if engine.endswith("-threads") else request.getfixturevalue("dask_client")
    ctx = dask.config.set(scheduler="threads") if client is None else (
        client.as_current() if engine.endswith("-client") else dask.config.set(scheduler=client))
    with ctx:
        out = _frame()
        whole, pieces = _dask_compute(engine, out, client)
        assert str(whole["x"].dtype) == "float64" and len(pieces) == 4
        with pytest.raises(AssertionError, match="declared vs partition 3"):
            _check_declared(out, whole, pieces)
        # Each partition is computed once: the pieces are the whole's own.
        counted = out.map_partitions(_counted, meta=out._meta)
        calls = _calls if client is None else (lambda clear: sum(client.run(_calls, clear).values()))
        calls(True)
        _, pieces = _dask_compute(engine, counted, client)
        assert len(pieces) == 4 and calls(True) == 4


def _texts(values, dtype=object):
    return pd.Series(values, dtype=dtype)


CELL_CASES = [
    # (got column, pandas' column, same)
    ("equal floats", pd.Series([1.5, np.nan, 3.0]), pd.Series([1.5, np.nan, 3.0]), True),
    ("floats within rounding", pd.Series([0.1 + 0.2]), pd.Series([0.3]), True),
    ("floats apart", pd.Series([1.5, 2.0]), pd.Series([1.5, 2.5]), False),
    ("a missing float", pd.Series([1.5, np.nan]), pd.Series([1.5, 2.0]), False),
    ("integers as floats", pd.Series([1, 2]), pd.Series([1.0, 2.0]), True),
    ("truths are not numbers", pd.Series([True, False], dtype=object), pd.Series([1, 0], dtype=object), False),
    ("Arrow texts against objects", _texts(["a", None], "string[pyarrow]"), _texts(["a", None]), True),
    ("a text apart", _texts(["a", "b"], "string[pyarrow]"), _texts(["a", "c"], "string[pyarrow]"), False),
    ("a missing text", _texts(["a", None], "string[pyarrow]"), _texts(["a", ""], "string[pyarrow]"), False),
    ("times", pd.Series(pd.to_datetime(["2020-01-01", None])), pd.Series(pd.to_datetime(["2020-01-01", None])),
     True),
    ("a time apart", pd.Series(pd.to_datetime(["2020-01-01"])), pd.Series(pd.to_datetime(["2020-01-02"])), False),
]


@pytest.mark.parametrize("order", ["rows", "any"])
@pytest.mark.parametrize("name,got,want,same", CELL_CASES, ids=[c[0] for c in CELL_CASES])
def test_cells_compared_as_pandas_holds_them(name, got, want, same, order):
    got, want = got.to_frame("c"), want.to_frame("c")
    case = Case(name, [], order=order)
    if same:
        assert_same(got, want, case)
    else:
        with pytest.raises((AssertionError, pytest.fail.Exception)):
            assert_same(got, want, case)


def test_sorted_rows_compared_whole():
    want = pd.DataFrame({"k": ["b", "a", None], "v": [2.0, 1.0, 3.0]})
    assert_same(want.iloc[[2, 0, 1]], want, Case("rows in any order", [], order="any"))
    swapped = pd.DataFrame({"k": ["a", "b", None], "v": [2.0, 1.0, 3.0]})
    with pytest.raises(AssertionError, match="sorted row 0"):
        assert_same(swapped, want, Case("a value in another row", [], order="any"))
