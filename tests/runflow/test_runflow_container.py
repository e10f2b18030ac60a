"""The local container Worker Node: the test node's plain-ws mode on the
container's port. The container's port is the first of the internal worker
port range (SysCmd.INTERNAL_PORT_RANGE_BEGIN); these tests move that range
to a port the test node was given, so that nothing else on the machine (a
JVM's or an outgoing socket's ephemeral port) can hold it."""
import time

import pytest

from moravelcore.base_def import BaseDef
from moravelcore.runflow import DataPipelineInternal as P
from moravelcore.sock_protocol import SysCmd
from tests.support.worker_node import NO_REPLY, WorkerNode
from tests.support.own_sleep import patch_sleep


@pytest.fixture
def container(tmp_path, monkeypatch):
    with WorkerNode(tmp_path / "node", tls=None) as n:
        monkeypatch.setattr(SysCmd, "INTERNAL_PORT_RANGE_BEGIN", n.port)
        yield n


def test_try_local_svc_uses_the_answering_container(container, capsys):
    assert P.is_local_moravel_svc_active() is True
    d = P.setup_node({"try_local_svc": "true"})
    assert d["auth"] == {"cloud": "local"} and d["node"]["dns_address"] == "localhost"
    P.terminate_node(d)
    assert capsys.readouterr().out == "Skipping to terminate local Moravel AI Worker Node service\n"
    assert any(type(q).__name__ == "PingRequest" for c in container.connections for q in c.requests)


def test_refusing_and_silent_container(container, monkeypatch):
    patch_sleep(monkeypatch)
    container.refuse()
    assert P.is_local_moravel_svc_active() is False
    monkeypatch.setattr(BaseDef, "API_DEFAULT_TIMEOUT_SEC", 600)
    container.listen()
    container.answer("PingRequest", lambda r, c: NO_REPLY)
    t = time.monotonic()
    assert P.is_local_moravel_svc_active() is False
    assert time.monotonic() - t < 30  # bounded by its own short time-out, not the API default
    assert any(type(q).__name__ == "PingRequest" for c in container.connections for q in c.requests)
