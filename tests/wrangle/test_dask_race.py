"""The tests' mend of Dask's expression cache (tests/support/dask_race.py):
an entry freed between Dask's `name in cache` and `cache[name]` is still
found, and the Dask of this environment computes through the mended cache."""
import gc
import weakref

import pytest

from tests.support.dask_race import RaceFreeInstances, _subclasses, mend_expression_cache


class Thing:
    pass


def _freed_between(cache):
    """`in`, then the entry's last reference dropped, then the read, as
    Dask's expression constructor meets it under the race."""
    cache["k"] = obj = Thing()
    found = "k" in cache
    held = id(obj)
    del obj
    gc.collect()
    return found, held, cache


def test_plain_cache_loses_the_entry_in_between():
    found, _, cache = _freed_between(weakref.WeakValueDictionary())
    assert found
    with pytest.raises(KeyError):
        cache["k"]


def test_mended_cache_keeps_what_its_check_found_until_the_read():
    found, held, cache = _freed_between(RaceFreeInstances())
    assert found
    assert id(cache["k"]) == held
    # Only until that read: nothing else keeps it.
    gc.collect()
    assert "k" not in cache
    with pytest.raises(KeyError):
        cache["k"]


@pytest.mark.parametrize("read", ["other", "missing"])
def test_mended_cache_reads_other_keys_as_a_plain_one(read):
    cache = RaceFreeInstances()
    cache["k"] = keep = Thing()
    assert "k" in cache
    if read == "other":
        cache["j"] = other = Thing()
        assert cache["j"] is other
    else:
        with pytest.raises(KeyError):
            cache["j"]
    assert cache["k"] is keep


def test_dask_computes_through_the_mended_cache():
    pd = pytest.importorskip("pandas")
    dd = pytest.importorskip("dask.dataframe")
    mend_expression_cache()
    ddf = dd.from_pandas(pd.DataFrame({"a": [1, 2, 3, 4]}), npartitions=2)
    assert (ddf["a"] * 2).sum().compute() == 20
    try:
        import dask._expr as m

        root = m.SingletonExpr
        caches = [c.__dict__["_instances"] for c in _subclasses(root) if "_instances" in c.__dict__]
    except (ImportError, AttributeError):
        import dask_expr._core as m

        caches = [m.Expr._instances]
    assert caches and all(isinstance(c, RaceFreeInstances) for c in caches)
