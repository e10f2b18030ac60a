"""The client object and its connection, over real sockets: endpoint table,
TLS 1.2 with the node's own root CA, time-out, proxy rule, handshake header."""
import base64
import configparser
import contextlib
import os
import random
import socket
import ssl

import pytest
import websocket

from moravelcore import base_conf, req_def
from moravelcore.host_files_mgr import InstanceFilesManager
from moravelcore.sock_client import WebSocketClient
from tests.support.connect_proxy import ConnectProxy, TLSServer
from tests.support.sockets_left import no_socket_left
from tests.support.tls_certs import NodeTLS
from tests.support.worker_node import WorkerNode, free_port, save_instance_files

from tests.sock_client._sock_helpers import TIMEOUT, client_of

SHIPPED = os.path.join(os.path.dirname(base_conf.__file__), "base.conf")


def loopback():
    """A loopback address of its own, so a fixed port cannot clash."""
    return "127.%d.%d.%d" % (random.randint(1, 254), random.randint(1, 254), random.randint(2, 254))


def test_new_client_state(node):
    sky = node.sky_node(uuid="state")
    a, b = WebSocketClient(sky), WebSocketClient(sky, 0)
    assert (a.worker_id, a.client_timeout_sec, a.ping_last_result_sec, a.webs) == (0, None, -1.0, None)
    assert (a.multi_part_app_to_node, a.multi_part_node_to_app) == (False, False)
    assert a.multi_part_node_to_app_receive_handler is a._local_dir_to_download_files is None
    assert a._node_path_to_cut_for_download is None and a.node is sky
    assert a.uuid != b.uuid and len(a.uuid) == 36 and a.uuid[14] == "4"
    assert list(vars(a))[:9] == ["uuid", "node", "logger", "ping_last_result_sec", "base_conf",
                                 "log_websocket_traffic_kb", "worker_id", "client_timeout_sec", "webs"]
    assert a.base_conf is base_conf.base_conf_glbl and a.log_websocket_traffic_kb == 0.0
    assert node.connections == []  # nothing opened


@pytest.mark.parametrize("worker_id,timeout,want_timeout", [(None, None, 7200), (0, 0, 7200), (5, 2, 2)])
def test_wss_endpoint(node, worker_id, timeout, want_timeout):
    c = WebSocketClient(node.sky_node(uuid="wss-end"), worker_id, timeout)
    c.connect()
    try:
        wid = worker_id or 0
        assert c.webs.sock.version() == "TLSv1.2"  # the server offers 1.3 as well
        assert c.webs.sock.gettimeout() == want_timeout
        assert c.webs.sock.getpeername()[1] == node.port
        conn = node.wait_connections(1)[-1]
        assert (conn.path, conn.worker_id) == (f"/w{wid}", str(wid))
    finally:
        c.disconnect()


@pytest.mark.parametrize("node_port,worker_id,listen_port", [(80, 2, 80), (50000, 3, 50003), (50000, 0, 50000)])
def test_ws_endpoint(tmp_path, node_port, worker_id, listen_port):
    if listen_port < 1024 and os.geteuid() != 0:
        pytest.skip("port 80 needs root")
    host = loopback()
    with WorkerNode(tmp_path / "plain", host=host, port=listen_port) as plain:
        c = WebSocketClient(plain.sky_node(uuid="plain", port=node_port), worker_id, 5)
        assert c.api_get_op_result(req_def.PingRequest()).success
        conn = plain.connections[-1]
        assert (conn.path, conn.worker_id) == (f"/w{worker_id}", str(worker_id))
        assert isinstance(c.webs.sock, type(None)) or not isinstance(c.webs.sock, ssl.SSLSocket)


def test_connect_twice_and_disconnect(node, client):
    client.disconnect()  # nothing to close yet
    client.connect()
    first = client.webs
    node.wait_connections(1)
    client.connect()
    assert client.webs is not first and first.connected is False and client.webs.connected
    assert node.connections[0].closed.wait(10)
    client.disconnect()
    assert client.webs is not None and client.webs.connected is False
    client.disconnect()
    client.reset_multi_part_state()
    assert client.webs is not None


def leave_open(c):
    c.connect()


def leave_open_in_a_cycle(c):
    c.connect()
    c.me = c  # only the collector's cycle pass finds it


def leave_request_open(c):
    assert c.api_get_op_result(req_def.PingRequest(), auto_shutdown=False).success


def leave_stream_open(c):  # a node-to-App stream that ended keeps its connection
    c.multi_part_node_to_app_receive_handler = lambda *a: None
    assert c.api_start_multipart_node_to_app(req_def.DownloadFilesRequest(node_path_list=[])).success


@pytest.mark.parametrize("leave", [leave_open, leave_open_in_a_cycle, leave_request_open, leave_stream_open])
def test_a_dropped_client_closes_its_connection(node, leave):
    with no_socket_left():
        c = client_of(node)
        leave(c)
        assert c.webs.connected
        del c
    assert node.wait_connections(1)[-1].closed.wait(10)


@pytest.fixture
def proxy():
    with ConnectProxy(user="ann", password="pw:x@1") as p:
        yield p


def failing_client(kind, peers, tmp_path, node, node_tls):
    """A client whose connect fails at the step named, and the error it meets there."""
    if kind == "refused":
        return client_of(node, port=free_port()), ConnectionRefusedError
    if kind == "no-tls-answer":  # the listener takes the connection and never says a word
        silent = peers.enter_context(socket.create_server(("127.0.0.1", 0)))
        return client_of(node, port=silent.getsockname()[1], timeout=0.5), TimeoutError
    if kind == "not-a-websocket":  # TLS with the node's certificate, then 200 to the handshake
        https = peers.enter_context(TLSServer(node_tls.write_server_files(tmp_path)))
        return client_of(node, port=https.port), websocket.WebSocketBadStatusException
    proxy = peers.enter_context(ConnectProxy(user="ann", password="pw:x@1"))
    c = client_of(node, dns_address="10.1.2.3")
    c.base_conf = proxy_conf(tmp_path, proxy_host="127.0.0.1", proxy_port=str(proxy.port), proxy_user="ann",
                             proxy_pwd="wrong")
    return c, websocket.WebSocketProxyException


@pytest.mark.parametrize("kind", ["refused", "no-tls-answer", "not-a-websocket", "proxy-refuses"])
def test_a_failed_connect_closes_its_socket(tmp_path, node, node_tls, kind):
    with contextlib.ExitStack() as peers:
        c, error = failing_client(kind, peers, tmp_path, node, node_tls)
        with no_socket_left(), pytest.raises(error):
            c.connect()
        assert c.webs is None


def test_certificate_not_naming_the_node_is_accepted(tmp_path, node_tls):
    # node_tls names only "node.invalid"; the client reaches it as 127.0.0.1
    with WorkerNode(tmp_path / "n", tls=node_tls) as n:
        assert client_of(n).api_get_op_result(req_def.PingRequest()).success


def test_wrong_root_ca_is_refused(tmp_path, node_tls):
    with WorkerNode(tmp_path / "other", tls=NodeTLS(app_ca=(node_tls.app_ca_key, node_tls.app_ca))) as other:
        sky = other.sky_node(uuid="wrong-ca")
        save_instance_files("wrong-ca", node_tls)  # the root CA of another node
        c = WebSocketClient(sky, 0, 10)
        with no_socket_left(), pytest.raises(ssl.SSLCertVerificationError):
            c.connect()
        r = c.api_get_op_result(req_def.PingRequest())
        assert not r.success and r.msg.startswith("Could not run PingRequest API to get op_result. Error: ")
        assert "CERTIFICATE_VERIFY_FAILED" in r.msg
        assert other.connections == []


def test_tls13_only_node_is_refused(tmp_path, node_tls):
    with WorkerNode(tmp_path / "t13", tls=node_tls, tls_versions=("TLSv1_3", "TLSv1_3")) as n:
        c = client_of(n)
        with no_socket_left(), pytest.raises(ssl.SSLError):
            c.connect()
        assert c.webs is None


def test_missing_root_ca_fails(node):
    c = client_of(node, uuid="no-root")
    root, _, _ = InstanceFilesManager().get_certificate_full_paths("no-root")
    os.remove(root)
    with pytest.raises(FileNotFoundError):
        c.connect()
    assert c.webs is None and os.path.isdir(os.path.dirname(root))
    c.disconnect()  # nothing to close


def proxy_conf(tmp_path, **network):
    """A settings object whose [network] section holds `network`."""
    home = tmp_path / "conf-home"
    (home / ".moravel").mkdir(parents=True)
    cp = configparser.ConfigParser(interpolation=None)
    cp.read(SHIPPED, encoding="utf-8")
    for k, v in network.items():
        cp.set("network", k, v)
    with open(home / ".moravel" / "base.conf", "w", encoding="utf-8") as f:
        cp.write(f)
    with pytest.MonkeyPatch.context() as mp:
        mp.setenv("HOME", str(home))
        mp.setenv("USERPROFILE", str(home))
        return base_conf.BaseConf()


@pytest.mark.parametrize("dns", ["target.test", "10.1.2.3", "172.17.0.2"])
def test_traffic_through_the_proxy(tmp_path, node, proxy, dns):
    c = client_of(node, dns_address=dns)
    c.base_conf = proxy_conf(tmp_path, proxy_host="127.0.0.1", proxy_port=str(proxy.port), proxy_user="ann",
                             proxy_pwd="pw:x@1")
    assert c.base_conf.proxy_enabled
    r = c.api_get_op_result(req_def.PingRequest())
    assert r.success, r.msg
    auth = "Basic " + base64.b64encode(b"ann:pw:x@1").decode()
    assert proxy.requests == [(f"{dns}:{node.port}", auth)]
    assert node.connections[-1].path == "/w0"


@pytest.mark.parametrize("dns,through", [
    ("localhost", False), ("127.0.0.1", False), ("10.0.4.2", False), ("172.16.0.9", False),
    ("192.168.1.20", False), ("172.160.0.1", False), ("local-node.example", False),
    ("10.1.2.3", True), ("172.17.0.2", True),
])
@pytest.mark.parametrize("user,auth", [("", None), ("ann", ("ann", ""))])
def test_proxy_rule(tmp_path, monkeypatch, node, dns, through, user, auth):
    dialled, proxied = [], []

    def dial(address, timeout=None, *a, **k):  # the address decides; nothing is dialled
        dialled.append(address)
        raise ConnectionRefusedError(111, "refused")

    def through_proxy(url, **kw):
        proxied.append(kw)
        raise ConnectionRefusedError(111, "refused")

    monkeypatch.setattr(socket, "create_connection", dial)
    monkeypatch.setattr(websocket, "create_connection", through_proxy)
    c = client_of(node, dns_address=dns)
    c.base_conf = proxy_conf(tmp_path, proxy_host="proxy.corp", proxy_port="3128", proxy_user=user, proxy_pwd="")
    with pytest.raises(ConnectionRefusedError):
        c.connect()
    if through:
        assert dialled == [] and len(proxied) == 1
        kw = proxied[0]
        assert (kw["http_proxy_host"], kw["http_proxy_port"], kw.get("http_proxy_auth")) == ("proxy.corp", "3128", auth)
        assert kw["header"] == ["X-Worker-Id: 0"]
    else:
        assert dialled == [(dns, node.port)] and proxied == []


def test_proxy_setting_off(tmp_path, monkeypatch, node):
    dialled = []

    def dial(address, timeout=None, *a, **k):
        dialled.append(address)
        raise ConnectionRefusedError(111, "refused")

    monkeypatch.setattr(socket, "create_connection", dial)
    c = client_of(node, dns_address="10.1.2.3")
    c.base_conf = proxy_conf(tmp_path, proxy_host="px", proxy_port="3128")  # too short to count as a proxy
    with pytest.raises(ConnectionRefusedError):
        c.connect()
    assert dialled == [("10.1.2.3", node.port)]


def test_proxy_off_ignores_the_environment(tmp_path, monkeypatch, proxy, node_tls):
    host = loopback()  # not a local prefix: only the setting keeps it direct
    with WorkerNode(tmp_path / "env", tls=node_tls, host=host) as n:
        for v in ("HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"):
            monkeypatch.setenv(v, f"http://127.0.0.1:{proxy.port}")
        c = client_of(n)
        assert c.base_conf.proxy_enabled is False
        r = c.api_get_op_result(req_def.PingRequest())
        assert r.success, r.msg
        assert proxy.requests == []


def test_connect_needs_a_node_with_an_address(node):
    c = client_of(node)
    c.node = None
    with pytest.raises(AssertionError):
        c.connect()
    c = client_of(node)
    c.node.dns_address = None
    with pytest.raises(TypeError):
        c.connect()
    assert c.webs is None


def test_node_refuses_a_client_certificate_of_another_app_ca(node, node_tls):
    class Mixed:  # the node's own root CA, but a client certificate the node's App CA did not sign
        root_ca_pem = node_tls.root_ca_pem
        app_user_pem = NodeTLS().app_user_pem

    sky = node.sky_node(uuid="foreign-user")
    save_instance_files("foreign-user", Mixed)
    r = WebSocketClient(sky, 0, 10).api_get_op_result(req_def.PingRequest())
    assert not r.success and "alert" in r.msg.lower()


class TruthRefused(Exception):
    pass


class NoTruth:
    def __bool__(self):
        raise TruthRefused("no truth value")


@pytest.mark.parametrize("where", ["worker_id", "proxy_enabled", "network__proxy_user"])
def test_an_undecidable_truth_value_reaches_the_caller(monkeypatch, node, where):
    dialled = []

    def dial(*a, **k):
        dialled.append(a)
        raise ConnectionRefusedError(111, "refused")

    monkeypatch.setattr(socket, "create_connection", dial)
    monkeypatch.setattr(websocket, "create_connection", dial)
    sky = node.sky_node(uuid="no-truth", dns_address="10.1.2.3")
    if where == "worker_id":
        with pytest.raises(TruthRefused):
            WebSocketClient(sky, NoTruth(), TIMEOUT)
        return
    c = WebSocketClient(sky, 0, TIMEOUT)
    settings = {"proxy_enabled": True, "network__proxy_host": "proxy.corp", "network__proxy_port": "3128",
                "network__proxy_user": "", "network__proxy_pwd": ""}
    settings[where] = NoTruth()
    c.base_conf = type("Settings", (), settings)()
    with pytest.raises(TruthRefused):
        c.connect()
    assert dialled == [] and c.webs is None
