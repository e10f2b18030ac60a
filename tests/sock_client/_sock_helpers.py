"""Shared fixtures of the socket client tests: the test Worker Node (TLS by
default), clients bound to it, and the package log."""
import logging
import uuid

import pytest

from moravelcore import base_conf
from moravelcore.sock_client import WebSocketClient
from tests.support.tls_certs import NodeTLS
from tests.support.worker_node import WorkerNode

TIMEOUT = 20  # seconds: the clients' socket time-out in these tests


@pytest.fixture(scope="session")
def node_tls():
    return NodeTLS()


@pytest.fixture
def node(tmp_path, node_tls):
    with WorkerNode(tmp_path / "node", tls=node_tls) as n:
        yield n


def client_of(node, worker_id=0, timeout=TIMEOUT, **sky):
    sky.setdefault("uuid", "n-" + uuid.uuid4().hex[:12])
    return WebSocketClient(node.sky_node(**sky), worker_id, timeout)


@pytest.fixture
def client(node):
    c = client_of(node)
    yield c
    if c.webs is not None:
        c.webs.shutdown()


@pytest.fixture
def debug_lines():
    """Messages logged through the package logger, debug level included."""
    logger = logging.getLogger("moravel")
    got = []

    class Keep(logging.Handler):
        def emit(self, record):
            got.append((record.levelname, record.getMessage()))

    h = Keep(logging.DEBUG)
    old = logger.level
    logger.addHandler(h)
    logger.setLevel(logging.DEBUG)
    yield got
    logger.removeHandler(h)
    logger.setLevel(old)


@pytest.fixture
def chunk_mb(monkeypatch):
    """cloud__upload_chunk_mb as the test sets it (1 MiB unless changed)."""
    value = {"mb": 1}
    monkeypatch.setattr(type(base_conf.base_conf_glbl), "cloud__upload_chunk_mb", property(lambda self: value["mb"]))
    return value
