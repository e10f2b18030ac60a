"""PortTunnelManager's register and local-port tools: free-port search,
duplicates, removal of the oldest, singleton shutdown of all, disconnects by
node, and the text-argument checks."""
import socket

import pytest

from tests.port_tunnel._pt_helpers import assert_gone, free_port, node_key, wait_until
from moravelcore import port_tunnel as pt
from moravelcore.port_tunnel import PortTunnelManager

TEMPLATE = "Argument '{}' has incorrect type (expected str, got {})"
NOWHERE = "127.78.0.1"  # no sshd listens there: each ssh ends at once


class Node:
    def __init__(self, instance_id):
        self.instance_id = instance_id


@pytest.fixture
def mgr(moravel_records):
    m = PortTunnelManager()
    yield m
    m.disconnect_all_port_tunnels()
    for t in m.port_tunnel_list:
        assert_gone(t.local_port)


def mine(records, prefix):
    """The manager's own lines (the tunnels' threads log beside them)."""
    return [r.getMessage() for r in records if r.getMessage().startswith(prefix)]


def add(mgr, svc, iid, port=None):
    port = port or free_port()
    mgr.add_port_tunnel(svc, iid, NOWHERE, "/nonexistent/srv_aws.pem", 8888, port, keep_alive=False)
    return mgr.port_tunnel_list[-1]


def reserve(port):
    """The port bound without listening: it counts as free, and no other program can take it."""
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        s.close()
        pytest.skip(f"port {port} is taken on this machine")
    return s


def test_find_port_from_the_default_port():
    socks = [reserve(p) for p in (5500, 5501, 5502)]
    try:
        # bound without listening: not used
        assert PortTunnelManager._find_port("mlflow") == 5500
        assert PortTunnelManager._port_already_used(5500) is False
        for s in socks[:2]:
            s.listen()
        assert PortTunnelManager._port_already_used(5500) is True
        assert PortTunnelManager._find_port("mlflow") == 5502
    finally:
        for s in socks:
            s.close()


def test_find_port_errors(monkeypatch):
    with pytest.raises(KeyError):
        PortTunnelManager._find_port("jupyter")
    with pytest.raises(TypeError) as ei:
        PortTunnelManager._find_port(9000)
    assert str(ei.value) == TEMPLATE.format("svc_name", "int")
    probed = []
    monkeypatch.setattr(PortTunnelManager, "_port_already_used", staticmethod(lambda p: probed.append(p) or True))
    with pytest.raises(ConnectionError) as ei:
        PortTunnelManager._find_port("airflow")
    assert str(ei.value) == "Could not find a suitable local port in range 8585 - 8685"
    assert probed == list(range(8585, 8685))


def test_empty_register(mgr, moravel_records):
    mgr.remove_port_tunnel("i-1", "mlflow")
    mgr.disconnect_all_port_tunnels()
    assert mgr._kill_existing_tunnel_for_singleton_svc(svc_name="mlflow", node=Node("i-1")) == -1
    assert [r.getMessage() for r in moravel_records] == []
    assert vars(mgr) == {"logger": mgr.logger, "port_tunnel_list": [], "dark_mode": True}
    assert PortTunnelManager(dark_mode=False).dark_mode is False


def test_duplicates_remove_oldest_and_singleton_kill_takes_newest(mgr, moravel_records):
    old, new = add(mgr, "jupyter_lab", "i-1"), add(mgr, "jupyter_lab", "i-1")
    other = add(mgr, "jupyter_lab", "i-2")
    assert mgr.port_tunnel_list == [old, new, other]
    assert mgr._kill_existing_tunnel_for_singleton_svc(svc_name="jupyter_lab", node=Node("i-1")) == new.local_port
    assert (old.start_disconnect, new.start_disconnect, other.start_disconnect) == (True, True, False)
    assert mgr.port_tunnel_list == [old, new, other]
    moravel_records.clear()
    mgr.remove_port_tunnel("i-1", "jupyter_lab")
    assert mgr.port_tunnel_list == [new, other]
    assert mine(moravel_records, "Removed") == ["Removed port tunnel for instance id: i-1"]
    mgr.remove_port_tunnel("i-1", "mlflow")  # both must match
    assert mgr.port_tunnel_list == [new, other]


def test_none_matches_only_none(mgr, moravel_records):
    a = add(mgr, None, None)
    b = add(mgr, "mlflow", None)
    mgr.remove_port_tunnel(None, "airflow")
    assert mgr.port_tunnel_list == [a, b]
    mgr.remove_port_tunnel(None, None)
    assert mgr.port_tunnel_list == [b]
    assert "Removed port tunnel for instance id: None" in [r.getMessage() for r in moravel_records]


def test_disconnect_all_and_by_node(mgr, moravel_records):
    a, b, c = add(mgr, "mlflow", "i-1"), add(mgr, None, "i-2"), add(mgr, "airflow", None)
    moravel_records.clear()
    mgr.disconnect_all_port_tunnels("i-2")
    assert [t.start_disconnect for t in (a, b, c)] == [False, True, False]
    assert mine(moravel_records, "Disconnecting") == ["Disconnecting port tunnel for None"]
    moravel_records.clear()
    mgr.disconnect_all_port_tunnels()
    mgr.disconnect_all_port_tunnels()
    assert mine(moravel_records, "Disconnecting") == [
        "Disconnecting port tunnel for mlflow", "Disconnecting port tunnel for None",
        "Disconnecting port tunnel for airflow"] * 2
    assert mgr.port_tunnel_list == [a, b, c] and all(t.start_disconnect for t in (a, b, c))


def test_disconnect_all_ends_real_tunnels(sshd, service, mgr):
    key = node_key(sshd.client_key)
    for iid in ("i-1", "i-2"):
        mgr.add_port_tunnel("jupyter_lab", iid, sshd.address, key, service.port, free_port(), keep_alive=False)
    assert all(wait_until(t.test_http_connection) for t in mgr.port_tunnel_list)
    mgr.disconnect_all_port_tunnels()
    assert_gone(*[t.local_port for t in mgr.port_tunnel_list])


@pytest.mark.parametrize("call, name", [
    (lambda m: m.add_port_tunnel(1, "i", "h", "k", 1, 2), "svc_name"),
    (lambda m: m.add_port_tunnel("s", "i", b"h", "k", 1, 2), "host_dns"),
    (lambda m: m.add_port_tunnel("s", "i", "h", 3.5, 1, 2), "key_path"),
    (lambda m: m.remove_port_tunnel(5, "s"), "instance_id"),
    (lambda m: m.remove_port_tunnel("i", ["s"]), "svc_name"),
    (lambda m: m._kill_existing_tunnel_for_singleton_svc(svc_name=7, node=Node("i")), "svc_name"),
    (lambda m: m.disconnect_all_port_tunnels(instance_id=5), "instance_id"),
])
def test_text_arguments(mgr, call, name):
    with pytest.raises(TypeError) as ei:
        call(mgr)
    assert str(ei.value).startswith(f"Argument '{name}' has incorrect type (expected str, got ")
    assert mgr.port_tunnel_list == []


def test_a_failing_connect_adds_nothing(mgr, monkeypatch):
    class Broken(pt.PortTunnel):
        def connect(self):
            raise RuntimeError("no thread")

    monkeypatch.setattr(pt, "PortTunnel", Broken)
    with pytest.raises(RuntimeError):
        mgr.add_port_tunnel("s", "i", "h", "k", 1, 2)
    assert mgr.port_tunnel_list == []
