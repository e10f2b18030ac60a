"""Time limits of the tests that drive the data engines.

The default limit is pyproject's (pytest-timeout). Tests that start or use the
session's Dask cluster or Spark session, the engine table's cases and the
fresh-process cluster chains get this longer one: it holds the engines' own
start-up bounds (dask_cluster.CLUSTER_START_TIMEOUT, conftest's
SPARK_START_TIMEOUT) and a slow case, and a stuck one still costs minutes."""
import pytest

ENGINE_TIMEOUT = 420

engine_limit = pytest.mark.timeout(ENGINE_TIMEOUT)

# The fixtures whose users get the longer limit.
ENGINE_FIXTURES = {"dask_client", "spark"}


def give_engine_limits(items):
    """The longer limit on every collected test that uses an engine fixture
    and names no limit of its own."""
    for item in items:
        if item.get_closest_marker("timeout") is None and ENGINE_FIXTURES & set(getattr(item, "fixturenames", ())):
            item.add_marker(engine_limit)
