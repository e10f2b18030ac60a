"""PortTunnel: the ssh command, the probes, real forwards through a real sshd
(host keys per node, key paths with blanks, a CONNECT proxy) and the end of
every ssh process a tunnel started."""
import gc
import os
import socket
import threading
import time
import weakref

import pytest
import requests

from tests.port_tunnel._pt_helpers import assert_gone, cmdlines, copy_key, free_port, node_key, tunnel_threads, WAIT, wait_until
from moravelcore import port_tunnel as pt
from moravelcore.base_conf import BaseConf
from moravelcore.base_def import BaseDef
from tests.support import sshd as sshd_support
from tests.support.connect_proxy import ConnectProxy

TEMPLATE = "Argument '{}' has incorrect type (expected str, got {})"


def line(forward, dest, key, compress=True, proxy=""):
    known = os.path.join(os.path.dirname(os.path.abspath(key)), "known_hosts")
    return (f"ssh -N {'-C' if compress else ''} -L {forward} ubuntu@{dest} -oStrictHostKeyChecking=accept-new "
            f"-oUserKnownHostsFile=\"{known}\" -oExitOnForwardFailure=yes -oServerAliveInterval=15 "
            f"-oServerAliveCountMax=3 -oConnectTimeout=20 -i \"{key}\" {proxy}")


# ---- the command ----

@pytest.mark.parametrize("compress", [True, False])
def test_command_line_and_arguments(compress):
    t = pt.PortTunnel("jupyter_lab", "i-1", "node.example", "/keys/a b/srv_aws.pem", 8888, 9001,
                      compress=compress)
    assert t.ssh_conn_str == line("9001:localhost:8888", "node.example", "/keys/a b/srv_aws.pem", compress)
    assert ("  -L " in t.ssh_conn_str) is not compress and t.ssh_conn_str.endswith('srv_aws.pem" ')
    # ssh gets an argument list: the key path is one argument, nothing is quoted for a shell
    assert t._ssh_args[:3 if compress else 2] == ["ssh", "-N", "-C"][:3 if compress else 2]
    assert t._ssh_args[-2:] == ["-i", "/keys/a b/srv_aws.pem"]
    assert "-oUserKnownHostsFile=\"/keys/a b/known_hosts\"" in t._ssh_args
    assert list(vars(t))[:18] == [
        "logger", "base_conf", "ssh_proc", "svc_name", "instance_id", "host_dns", "key_path", "remote_port",
        "local_port", "keep_alive", "keep_alive_thread_working", "open_browser", "ssh_conn_str",
        "is_http_connection", "healthy_connection", "start_disconnect", "std_out", "std_err"]
    assert (t.ssh_proc, t.is_http_connection, t.healthy_connection, t.start_disconnect, t.std_out, t.std_err,
            t.keep_alive_thread_working) == (None, None, None, False, b"", b"", False)


def test_ssh_keep_alive_read_when_the_tunnel_is_made(monkeypatch):
    monkeypatch.setattr(pt, "SSH_SERVER_ALIVE_INTERVAL_SEC", 7)
    monkeypatch.setattr(pt, "SSH_SERVER_ALIVE_COUNT_MAX", 2)
    monkeypatch.setattr(pt, "SSH_CONNECT_TIMEOUT_SEC", 9)
    t = pt.PortTunnel("s", "i", "h", "/k/key.pem", 1, 2)
    opts = ["-oServerAliveInterval=7", "-oServerAliveCountMax=2", "-oConnectTimeout=9"]
    at = t._ssh_args.index("-oExitOnForwardFailure=yes") + 1
    assert t._ssh_args[at:at + 3] == opts and "-oExitOnForwardFailure=yes " + " ".join(opts) + " -i " in t.ssh_conn_str
    monkeypatch.setattr(pt, "SSH_SERVER_ALIVE_INTERVAL_SEC", 30)
    assert t._ssh_args[at] == opts[0]  # every start of this tunnel runs the same command
    for name in ("SSH_SERVER_ALIVE_INTERVAL_SEC", "SSH_SERVER_ALIVE_COUNT_MAX", "SSH_CONNECT_TIMEOUT_SEC"):
        with monkeypatch.context() as m:
            m.setattr(pt, name, 0)  # 0 would turn ssh's own limit off
            with pytest.raises(ValueError, match="at least 1"):
                pt.PortTunnel("s", "i", "h", "/k/key.pem", 1, 2)


def test_percent_in_paths_is_literal_for_ssh():
    t = pt.PortTunnel("s", "i", "h", "/k%d/key.pem", 1, 2)
    assert t._ssh_args[-1] == "/k%%d/key.pem" and '-oUserKnownHostsFile="/k%%d/known_hosts"' in t._ssh_args
    assert '-i "/k%d/key.pem"' in t.ssh_conn_str


@pytest.mark.parametrize("pos", range(4))
def test_text_arguments_are_checked(pos):
    args = ["s", "i", "h", "k", 1, 2]
    args[pos] = 7
    names = ["svc_name", "instance_id", "host_dns", "key_path"]
    with pytest.raises(TypeError) as ei:
        pt.PortTunnel(*args)
    assert str(ei.value) == TEMPLATE.format(names[pos], "int")
    pt.PortTunnel(*[None if i == pos else a for i, a in enumerate(args)])  # None passes


@pytest.mark.parametrize("dns", ["-oProxyCommand=touch x", "h;touch x", "$(touch x)h", "`touch x`", "a b",
                                 "ubuntu@h", "h\nx", "", "fe80::1%$(touch x)"])
def test_node_address_that_is_no_host_is_refused_before_ssh_runs(tmp_path, monkeypatch, dns):
    from tests.support.fakebin import FakeBin

    fake = FakeBin(tmp_path / "bin", ["ssh"])
    monkeypatch.setenv("PATH", fake.dir + os.pathsep + os.environ["PATH"])
    with pytest.raises(ValueError) as ei:
        pt.PortTunnel("s", "i", dns, "/k/key.pem", 1, 2)
    assert str(ei.value) == f"Invalid node address {dns!r}: expected a host name or an IP address"
    mgr = pt.PortTunnelManager()
    with pytest.raises(ValueError):
        mgr.add_port_tunnel("s", "i", dns, "/k/key.pem", 1, 2, keep_alive=False)
    assert mgr.port_tunnel_list == [] and fake.calls() == []
    for ok in ("node-1.example.com", "10.0.0.7", "::1"):
        assert pt.PortTunnel("s", "i", ok, "/k/key.pem", 1, 2)._ssh_args[5] == "ubuntu@" + ok


@pytest.fixture
def private_conf(tmp_path, monkeypatch):
    """conf(**network settings) -> a BaseConf over its own home, used by new tunnels."""
    home = tmp_path / "home"
    home.mkdir()
    monkeypatch.setenv("HOME", str(home))

    def make(**net):
        conf = BaseConf()
        for k, v in net.items():
            setattr(conf, f"network__{k}", v)
        monkeypatch.setattr(pt, "base_conf_glbl", conf)
        return conf

    return make


def test_proxy_text_read_once_and_masked_in_the_log(private_conf, monkeypatch, moravel_records):
    monkeypatch.setattr(BaseDef, "DEBUG", True)
    conf = private_conf(proxy_host="127.0.0.1", proxy_port="3128")
    t = pt.PortTunnel("s", "i", "h", "/k/key.pem", 1, 2)
    proxy = '-o "ProxyCommand=nc -X connect -x 127.0.0.1:3128 %h %p"'
    assert t.ssh_conn_str == line("2:localhost:1", "h", "/k/key.pem", proxy=proxy)
    assert t._ssh_args[-2:] == ["-o", "ProxyCommand=nc -X connect -x 127.0.0.1:3128 %h %p"]
    conf.network__proxy_host = ""
    assert t.ssh_conn_str.endswith(proxy)  # built once
    assert pt.PortTunnel("s", "i", "h", "/k/key.pem", 1, 2).ssh_conn_str.endswith('key.pem" ')
    # a proxy text of the user's own, with credentials: used as written, masked in the log
    conf.network__proxy_host = "127.0.0.1"
    conf.network__proxy_custom_ssh = "-o 'ProxyCommand=nc -X connect -x ann:S3ntinel@127.0.0.1:3128 %%h %%p'"  # as the file holds it
    moravel_records.clear()
    t = pt.PortTunnel("s", "i", "h", "/k/key.pem", 1, 2)
    assert t._ssh_args[-1] == "ProxyCommand=nc -X connect -x ann:S3ntinel@127.0.0.1:3128 %h %p"
    logged = [r.getMessage() for r in moravel_records]
    assert len(logged) == 1 and logged[0].startswith("Opening SStunnel using command:ssh -N -C -L 2:localhost:1")
    assert "S3ntinel" not in logged[0] and "***:***@127.0.0.1:3128" in logged[0]
    conf.network__proxy_custom_ssh = "-o 'ProxyCommand=nc"
    with pytest.raises(ValueError) as ei:
        pt.PortTunnel("s", "i", "h", "/k/key.pem", 1, 2)
    assert "nc" not in str(ei.value)


def test_no_debug_line_when_debug_is_off(moravel_records):
    pt.PortTunnel("s", "i", "h", "/k/key.pem", 1, 2)
    assert [r.getMessage() for r in moravel_records] == []


# ---- the probes ----

def test_tcp_probe():
    port = free_port()
    assert pt.PortTunnel.test_tcp_connection_on_port(port) is False
    server = socket.create_server(("127.0.0.1", 0))
    server.settimeout(5)
    try:
        assert pt.PortTunnel.test_tcp_connection_on_port(server.getsockname()[1]) is True
        conn, _ = server.accept()
        conn.settimeout(5)
        assert conn.recv(1) == b""  # closed by the probe, nothing sent
        conn.close()
        t = pt.PortTunnel("s", "i", "h", "k", 1, server.getsockname()[1])
        assert t.test_tcp_connection() is True and t.test_http_connection() is False
    finally:
        server.close()


class RawServer:
    """Answers each connection with fixed bytes (or nothing, holding it open)."""

    def __init__(self, reply):
        self.reply = reply
        self.sock = socket.create_server(("127.0.0.1", 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.stop = threading.Event()
        self.seen = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        held = []
        while not self.stop.is_set():
            try:
                c, _ = self.sock.accept()
            except OSError:
                continue
            c.settimeout(5)
            try:
                self.seen.append(c.recv(4096))
            except OSError:
                pass
            if self.reply is None:
                held.append(c)
                continue
            c.sendall(self.reply)
            c.close()
        for c in held:
            c.close()

    def close(self):
        self.stop.set()
        self.thread.join(10)
        self.sock.close()


@pytest.mark.parametrize("reply, want", [
    (b"HTTP/1.1 404 Not Found\r\nServer: x\r\nConnection: close\r\n\r\n", True),
    (b"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", True),
    (b"HTTP/1.1 200 OK\r\nserver: x\r\ncontent-type: text/plain\r\ncontent-length: 0\r\n\r\n", False),
    (b"HTTP/1.1 200 OK\r\nX-Other: 1\r\nConnection: close\r\n\r\n", False),
    (b"not http at all\r\n\r\n", False),
], ids=["404-server", "500-length", "lower-case", "other-header", "garbage"])
def test_http_probe_headers(reply, want):
    s = RawServer(reply)
    try:
        assert pt.PortTunnel.test_http_connection_on_port(s.port) is want
        assert s.seen[0].startswith(b"HEAD / HTTP/1.1\r\n") and b"Host: localhost:" in s.seen[0]
    finally:
        s.close()


def test_http_probe_redirect_not_followed_and_closed_port():
    target = RawServer(b"HTTP/1.1 200 OK\r\nServer: t\r\n\r\n")
    redirect = RawServer(f"HTTP/1.1 302 Found\r\nServer: r\r\nLocation: http://127.0.0.1:{target.port}/\r\n"
                         "Content-Length: 0\r\n\r\n".encode())
    try:
        assert pt.PortTunnel.test_http_connection_on_port(redirect.port) is True
        assert target.seen == []
    finally:
        redirect.close()
        target.close()
    assert pt.PortTunnel.test_http_connection_on_port(free_port()) is False


def test_http_probe_of_a_silent_peer_ends_false_within_its_time_out():
    s = RawServer(None)
    try:
        start = time.monotonic()
        assert pt.PortTunnel.test_http_connection_on_port(s.port) is False
        assert time.monotonic() - start < 15
    finally:
        s.close()


# ---- real tunnels ----

def wait_http(t, timeout=WAIT):
    return wait_until(t.test_http_connection, timeout, step=0.1)


def test_tunnel_carries_traffic_and_records_the_host_key_per_node(sshd, service, tunnels, moravel_records):
    key = node_key(sshd.client_key)
    t = tunnels("jupyter_lab", "i-1", sshd.address, key, service.port, free_port(), keep_alive=False)
    t.connect()
    assert wait_http(t), sshd.log()
    r = requests.get(f"http://127.0.0.1:{t.local_port}/through", timeout=10)
    assert r.text == "hello from /through"
    known = os.path.join(os.path.dirname(key), "known_hosts")
    with open(known) as f:
        assert "ssh-ed25519" in f.read()
    assert not os.path.exists(os.path.join(os.environ["HOME"], ".ssh", "known_hosts"))
    proc = t.ssh_proc
    t.disconnect()
    assert wait_until(lambda: proc.returncode is not None)
    assert_gone(t.local_port)
    msgs = [r.getMessage() for r in moravel_records]
    assert "Connecting to port tunnel" in msgs
    assert wait_until(lambda: any(m.startswith("Stopped port tunnel. std_out: std_err:") for m in
                                  [r.getMessage() for r in moravel_records]))
    assert t.start_disconnect is True and t.ssh_proc is proc
    # a second disconnect kills nothing further and logs nothing
    n = len(moravel_records)
    t.disconnect()
    assert len(moravel_records) == n
    # connect again after disconnect: the worker runs ssh again
    t.connect()
    assert t.start_disconnect is False
    assert wait_http(t) and t.ssh_proc is not proc


def test_changed_host_key_is_refused_and_a_reused_address_of_another_node_is_not(service, tunnels,
                                                                                  moravel_records):
    if not sshd_support.available():
        pytest.skip("sshd and root are needed for real tunnels")
    first = sshd_support.Sshd("ubuntu")
    try:
        key = node_key(first.client_key)
        t = tunnels("jupyter_lab", "i-1", first.address, key, service.port, free_port(), keep_alive=False)
        t.connect()
        assert wait_http(t)
        t.disconnect()
        assert_gone(t.local_port)
    finally:
        first.stop()
    second = sshd_support.Sshd("ubuntu")  # another host key, on the address freed just now
    try:
        if second.address != first.address:
            pytest.skip("the freed loopback address was taken by another sshd")
        # the same node (its known hosts) sees a changed key: refused, and the stop line says why
        again = tunnels("jupyter_lab", "i-1", second.address, key, service.port, free_port(), keep_alive=False)
        again.connect()
        assert wait_until(lambda: again.ssh_proc is not None and again.ssh_proc.returncode is not None)
        assert wait_until(lambda: b"Host key verification failed" in again.std_err), again.std_err
        assert b"REMOTE HOST IDENTIFICATION HAS CHANGED" in again.std_err
        stops = [r.getMessage() for r in moravel_records if r.getMessage().startswith("Stopped port tunnel.")]
        assert wait_until(lambda: any("Host key verification failed" in r.getMessage() for r in moravel_records))
        assert stops[0].startswith("Stopped port tunnel. std_out: std_err:")
        # a new node at the reused address has its own record: reachable
        other = tunnels("jupyter_lab", "i-2", second.address, node_key(second.client_key), service.port,
                        free_port(), keep_alive=False)
        other.connect()
        assert wait_http(other), other.std_err
        other.disconnect()
    finally:
        second.stop()


def test_key_path_with_blanks(sshd, service, tunnels, tmp_path):
    key = copy_key(sshd.client_key, str(tmp_path / "my keys"))
    t = tunnels("mlflow", "i-3", sshd.address, key, service.port, free_port(), keep_alive=False, compress=False)
    t.connect()
    assert wait_http(t), t.std_err
    assert os.path.exists(str(tmp_path / "my keys" / "known_hosts"))


def test_through_the_connect_proxy(sshd, service, tunnels, private_conf):
    with ConnectProxy() as proxy:
        private_conf(proxy_host="127.0.0.1", proxy_port=str(proxy.port))
        t = tunnels("jupyter_lab", "i-4", sshd.address, node_key(sshd.client_key), service.port, free_port(),
                    keep_alive=False)
        t.connect()
        assert wait_http(t), t.std_err
        assert requests.get(f"http://127.0.0.1:{t.local_port}/px", timeout=10).text == "hello from /px"
        assert proxy.requests == [(f"{sshd.address}:22", None)]
        t.disconnect()
        assert_gone(t.local_port)


def test_proxy_password_is_on_no_command_line_and_in_no_log(sshd, service, tunnels, private_conf, monkeypatch,
                                                          moravel_records):
    sentinel = "Pr0xyS3ntinel"
    monkeypatch.setattr(BaseDef, "DEBUG", True)
    with ConnectProxy() as proxy:
        private_conf(proxy_host="127.0.0.1", proxy_port=str(proxy.port), proxy_user="ann", proxy_pwd=sentinel)
        t = tunnels("jupyter_lab", "i-5", sshd.address, node_key(sshd.client_key), service.port, free_port(),
                    keep_alive=False)
        t.connect()
        assert wait_http(t), t.std_err
        table = cmdlines()
        mine = [argv for argv in table.values() if any("ProxyCommand" in a or "nc" == os.path.basename(a)
                                                      for a in argv)]
        assert mine  # ssh and its proxy command are in the table
        assert not [argv for argv in table.values() if any(sentinel in a for a in argv)]
        assert proxy.requests == [(f"{sshd.address}:22", None)]
        t.disconnect()
        assert_gone(t.local_port)
    assert wait_until(lambda: any(r.getMessage().startswith("Stopped port tunnel") for r in moravel_records))
    assert not [r for r in moravel_records if sentinel in r.getMessage()]


# ---- no ssh left behind ----

def test_two_connects_then_disconnect_end_both(sshd, service, tunnels):
    t = tunnels("jupyter_lab", "i-6", sshd.address, node_key(sshd.client_key), service.port, free_port(),
                keep_alive=False)
    t.connect()
    assert wait_http(t)
    first = t.ssh_proc
    t.connect()
    assert wait_until(lambda: t.ssh_proc is not first)
    assert first.poll() is None  # the first still holds the port
    t.disconnect()
    assert_gone(t.local_port)
    assert wait_until(lambda: first.returncode is not None)


@pytest.mark.parametrize("pause", [0, 0.001, 0.01, 0.05, 0.2])
def test_disconnect_during_a_start_ends_its_ssh(sshd, service, tunnels, pause):
    t = tunnels("jupyter_lab", "i-7", sshd.address, node_key(sshd.client_key), service.port, free_port(),
                keep_alive=False)
    t.connect()
    time.sleep(pause)
    t.disconnect()
    assert_gone(t.local_port)
    assert wait_until(lambda: not tunnel_threads())


def test_a_disconnect_before_connect_only_sets_the_flag(tunnels):
    t = tunnels("s", "i", "127.78.0.1", "/nonexistent/key", 1, free_port(), keep_alive=False)
    t.disconnect()
    assert t.start_disconnect is True and t.ssh_proc is None


def test_a_dropped_tunnel_ends_its_ssh_and_is_destroyed(sshd, service):
    mgr = pt.PortTunnelManager()
    port = free_port()
    mgr.add_port_tunnel("jupyter_lab", "i-8", sshd.address, node_key(sshd.client_key), service.port, port,
                        keep_alive=False)
    t = mgr.port_tunnel_list[0]
    ref = weakref.ref(t)
    ok = wait_until(t.test_http_connection)
    del t
    assert ok
    mgr.remove_port_tunnel("i-8", "jupyter_lab")
    assert mgr.port_tunnel_list == []
    assert_gone(port)
    # failed probes leave reference cycles (exception, frame) behind: collect them
    assert wait_until(lambda: gc.collect() is not None and ref() is None)


def test_ssh_that_cannot_be_started_is_logged(tunnels, monkeypatch, moravel_records):
    t = tunnels("s", "i", "h", "/k", 1, free_port())
    t._ssh_args = ["/nonexistent/ssh-client"]
    t.connect()
    assert wait_until(lambda: any(r.levelname == "ERROR" for r in moravel_records))
    err = [r for r in moravel_records if r.levelname == "ERROR"][0]
    assert err.getMessage() == "Could not start port tunnel: ssh cannot be run" and err.exc_info
    # the keep-alive loop (3 s first wait) ends with the flag down, so a later connect starts afresh
    assert wait_until(lambda: not t.keep_alive_thread_working and not tunnel_threads(), timeout=WAIT)


def test_browser_opened_at_connect(tunnels, monkeypatch):
    import webbrowser

    opened = []
    monkeypatch.setattr(webbrowser, "open", lambda url, new=0, autoraise=True: opened.append((url, new)))
    t = tunnels("s", "i", "127.78.0.1", "/nonexistent/key", 1, free_port(), keep_alive=False, open_browser=True)
    t.connect()
    assert opened == [(f"http://localhost:{t.local_port}/", 2)]

    def broken(*a, **k):
        raise webbrowser.Error("no browser")

    monkeypatch.setattr(webbrowser, "open", broken)
    t.connect()  # changes nothing
