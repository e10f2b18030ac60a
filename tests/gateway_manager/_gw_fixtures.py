"""Shared fixtures of the gateway tests: the test Worker Node over TLS with the
gateway's answers (tests/support/node_workers.py), node records for it, and
every wait of the package shrunk to test size."""
import uuid

import pytest

from moravelcore.base_def import BaseDef
from moravelcore.gateway_manager import GatewayManager
from tests.support.node_workers import NodeWorkers, drain_pool, join_gateway_threads
from tests.support.tls_certs import NodeTLS
from tests.support.worker_node import WorkerNode

TIMEOUT = 20  # seconds: the default socket time-out of the clients made in these tests


@pytest.fixture(scope="session")
def node_tls():
    return NodeTLS()


@pytest.fixture(autouse=True)
def short_client_timeout(monkeypatch):
    monkeypatch.setattr(BaseDef, "API_DEFAULT_TIMEOUT_SEC", TIMEOUT)


@pytest.fixture
def node(tmp_path, node_tls):
    with WorkerNode(tmp_path / "node", tls=node_tls) as n:
        yield n


@pytest.fixture
def workers(node):
    return NodeWorkers(node)


def sky_of(node, **kw):
    kw.setdefault("uuid", "gw-" + uuid.uuid4().hex[:12])
    return node.sky_node(**kw)


@pytest.fixture
def sky(node):
    return sky_of(node)


class NoCloud:
    """Stands where a gateway holds a cloud manager that the test never reaches."""


@pytest.fixture
def channel():
    """A gateway for the request channel and the logs, which use no cloud manager."""
    return GatewayManager(NoCloud())


@pytest.fixture
def gateway(workers, sky):
    """A gateway with its own cloud manager; at the end no worker is left on the node."""
    gw = GatewayManager()
    yield gw
    end_all_workers(gw, workers, sky)


def end_all_workers(gw, workers, sky):
    assert join_gateway_threads() == []
    for c in drain_pool(gw.cloud_manager, sky.uuid):
        gw.kill_worker(sky, c.worker_id, kill_async=False)
    if workers.live:
        gw.kill_workers(sky, sorted(workers.live), kill_async=False)
    assert join_gateway_threads() == []
    assert workers.live == set()
