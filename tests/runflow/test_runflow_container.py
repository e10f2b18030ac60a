"""The local container Worker Node: the test node's plain-ws mode on the
container's fixed port 50000 of 127.0.0.1. These tests need that port; they
fail clearly when something else holds it."""
import socket
import time

import pytest

from moravelcore.base_def import BaseDef
from moravelcore.runflow import DataPipelineInternal as P
from tests.support.worker_node import Result, WorkerNode
from tests.support.own_sleep import patch_sleep

PORT = 50000


def port_free():
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # a closed test node leaves TIME_WAIT
        try:
            s.bind(("127.0.0.1", PORT))
            return True
        except OSError:
            return False


@pytest.fixture
def container(tmp_path):
    assert port_free(), f"port {PORT} of 127.0.0.1 is taken: the local container tests need it"
    with WorkerNode(tmp_path / "node", tls=None, port=PORT) as n:
        yield n


def test_try_local_svc_uses_the_answering_container(container, capsys):
    assert P.is_local_moravel_svc_active() is True
    d = P.setup_node({"try_local_svc": "true"})
    assert d["auth"] == {"cloud": "local"} and d["node"]["dns_address"] == "localhost"
    P.terminate_node(d)
    assert capsys.readouterr().out == "Skipping to terminate local Moravel AI Worker Node service\n"
    assert any(type(q).__name__ == "PingRequest" for c in container.connections for q in c.requests)


def test_refusing_and_silent_container(tmp_path, monkeypatch):
    assert port_free(), f"port {PORT} of 127.0.0.1 is taken: the local container tests need it"
    patch_sleep(monkeypatch)
    assert P.is_local_moravel_svc_active() is False
    monkeypatch.setattr(BaseDef, "API_DEFAULT_TIMEOUT_SEC", 600)
    with WorkerNode(tmp_path / "node", tls=None, port=PORT) as n:
        from tests.support.worker_node import NO_REPLY
        n.answer("PingRequest", lambda r, c: NO_REPLY)
        t = time.monotonic()
        assert P.is_local_moravel_svc_active() is False
        assert time.monotonic() - t < 30  # bounded by its own short time-out, not the API default
