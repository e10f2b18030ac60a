"""One dask.distributed cluster of worker processes for the whole test run.

Loopback only; the workers are processes (spawned interpreters), so whatever a
step ships to them travels by pickle, as on a real cluster."""
import pytest

CLUSTER_START_TIMEOUT = 120


@pytest.fixture(scope="session")
def dask_client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, protocol="tcp") as cluster, \
            distributed.Client(cluster, timeout=CLUSTER_START_TIMEOUT, set_as_default=False) as client:
        yield client
