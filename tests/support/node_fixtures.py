"""Fixtures of a worksheet manager working against the test Worker Node over
TLS, through a real GatewayManager and CloudManager. A test module imports the
fixtures it uses; pytest finds them in the module's namespace:

    from tests.support.node_fixtures import (  # noqa: F401
        cloud, node, node_manager, node_tls, short_client_timeout, sky, workers)

    @pytest.fixture
    def mgr(node_manager, answers):      # answers registered on the node first
        return node_manager

  node_tls              the session's node certificates, made once a module
  short_client_timeout  (autouse) the client's request timeout cut to 20 s
  node                  a WorkerNode on loopback, in the test's own folder
  node_fixture(ready)   a `node` fixture that calls ready(node) on the started
                        node first (the answers a folder's tests all share):
                            node = node_fixture(serve_files)
  client_of(node, ...)  a WebSocketClient to `node` under a fresh uuid
  client_fixture(worker_id, timeout)
                        a `client` fixture: client_of(node, ...), its socket
                        shut at teardown
  upload_chunk_mb(mb)   a `chunk_mb` fixture: cloud__upload_chunk_mb reads
                        chunk_mb["mb"] (`mb` unless the test changes it)
  workers               NodeWorkers answering on `node`; when the node closes,
                        the workers a test left parked in any cloud manager's
                        pool are taken out and ended
  sky                   the node as a SkyNode, under a fresh uuid
  cloud                 a CloudManager
  node_manager          a WorksheetManager on `sky`; at teardown the gateway's
                        threads are joined and every worker the test opened,
                        pooled or live, is ended
  sky_of(node, **kw)    the node as a SkyNode under a fresh gateway uuid ("gw-...")
  gateway               a GatewayManager with its own cloud manager; at teardown
                        no worker is left on the node (`workers`, `sky`)
"""
import uuid

import pytest

from tests.support.node_workers import NodeWorkers, drain_pool, end_all_workers, join_gateway_threads
from tests.support.tls_certs import NodeTLS
from tests.support.worker_node import WorkerNode


@pytest.fixture(scope="module")
def node_tls():
    return NodeTLS()


@pytest.fixture(autouse=True)
def short_client_timeout(monkeypatch):
    from moravelcore.base_def import BaseDef

    monkeypatch.setattr(BaseDef, "API_DEFAULT_TIMEOUT_SEC", 20)


def node_fixture(ready=None):
    @pytest.fixture
    def node(tmp_path, node_tls):
        with WorkerNode(tmp_path / "node", tls=node_tls) as n:
            if ready is not None:
                ready(n)
            yield n

    return node


node = node_fixture()


def client_of(node, worker_id=0, timeout=20, **sky):
    from moravelcore.sock_client import WebSocketClient

    sky.setdefault("uuid", "n-" + uuid.uuid4().hex[:12])
    return WebSocketClient(node.sky_node(**sky), worker_id, timeout)


def client_fixture(worker_id=0, timeout=20):
    @pytest.fixture
    def client(node):
        c = client_of(node, worker_id, timeout)
        yield c
        if c.webs is not None:
            c.webs.shutdown()

    return client


def upload_chunk_mb(mb):
    @pytest.fixture
    def chunk_mb(monkeypatch):
        from moravelcore import base_conf

        value = {"mb": mb}
        monkeypatch.setattr(type(base_conf.base_conf_glbl), "cloud__upload_chunk_mb",
                            property(lambda self: value["mb"]))
        return value

    return chunk_mb


@pytest.fixture
def workers(node):
    return NodeWorkers(node)


@pytest.fixture
def sky(node):
    return node.sky_node(uuid="wbkm-" + uuid.uuid4().hex[:12])


@pytest.fixture
def cloud():
    from moravelcore.sky_node import CloudManager

    return CloudManager()


@pytest.fixture
def node_manager(sky, cloud, workers):
    from moravelcore.wbkm import WorksheetManager

    m = WorksheetManager(node=sky, cloud_manager=cloud)
    yield m
    gw = m.gateway_manager
    assert join_gateway_threads() == []
    for c in drain_pool(cloud, sky.uuid):
        gw.kill_worker(sky, c.worker_id, kill_async=False)
    if workers.live:
        gw.kill_workers(sky, sorted(workers.live), kill_async=False)
    assert join_gateway_threads() == []
    assert workers.live == set()


def sky_of(node, **kw):
    kw.setdefault("uuid", "gw-" + uuid.uuid4().hex[:12])
    return node.sky_node(**kw)


@pytest.fixture
def gateway(workers, sky):
    """A gateway with its own cloud manager; at the end no worker is left on the node."""
    from moravelcore.gateway_manager import GatewayManager

    gw = GatewayManager()
    yield gw
    end_all_workers(gw, workers, sky)
