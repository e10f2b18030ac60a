"""The keep-alive loop on real tunnels, with its constants shrunk: restart of
a killed ssh, give-up after the last healthy test, a tunnel that never tests
healthy, the HTTP test every sixth cycle, and disconnects racing restarts."""
import os
import signal
import time

import pytest

from tests.port_tunnel._pt_helpers import assert_gone, free_port, node_key, tunnel_threads, wait_until
from moravelcore import port_tunnel as pt
from tests.support import sshd as sshd_support


def messages(records):
    return [r.getMessage() for r in records]


def record_probes(t):
    """Each probe the loop makes, in order: "tcp" or "http"."""
    seen = []
    tcp, http = t.test_tcp_connection, t.test_http_connection

    def rec_tcp():
        seen.append("tcp")
        return tcp()

    def rec_http():
        seen.append("http")
        return http()

    t.test_tcp_connection, t.test_http_connection = rec_tcp, rec_http
    return seen


def test_killed_ssh_is_restarted_and_healthy_again(sshd, service, tunnels, fast_loop,
                                                   moravel_records):
    t = tunnels("jupyter_lab", "i-1", sshd.address, node_key(sshd.client_key), service.port, free_port())
    t.connect()
    assert t.keep_alive_thread_working is True  # marked when started
    assert wait_until(lambda: t.healthy_connection is True), t.std_err
    assert t.is_http_connection is True
    assert "HTTP connection detected" in messages(moravel_records)
    first = t.ssh_proc
    os.kill(first.pid, signal.SIGKILL)
    assert wait_until(lambda: "Connection issue detected" in messages(moravel_records))
    assert wait_until(lambda: t.ssh_proc is not first and t.test_http_connection())
    assert t.keep_alive_thread_working is True
    # while the restarted ssh runs the loop makes no test and keeps the failed cycle's result
    assert t.healthy_connection is False
    t.disconnect()
    assert wait_until(lambda: not t.keep_alive_thread_working)


def test_second_connect_starts_no_second_loop(sshd, service, tunnels, fast_loop, moravel_records):
    t = tunnels("jupyter_lab", "i-2", sshd.address, node_key(sshd.client_key), service.port, free_port())
    t.connect()
    t.connect()
    assert messages(moravel_records).count("Keeping port tunnel alive") == 1
    assert len([th for th in tunnel_threads() if th.name == "PortTunnel._keep_alive_async"]) == 1


def test_gives_up_after_the_last_healthy_test(service, tunnels, fast_loop, monkeypatch,
                                              moravel_records):
    if not sshd_support.available():
        pytest.skip("sshd and root are needed for real tunnels")
    monkeypatch.setattr(fast_loop, "TRY_RECONNECTING_FOR_SEC", 1)
    own = sshd_support.Sshd("ubuntu")
    try:
        t = tunnels("mlflow", "i-3", own.address, node_key(own.client_key), service.port, free_port())
        t.connect()
        assert wait_until(lambda: t.healthy_connection is True), t.std_err
        own.stop()
        os.kill(t.ssh_proc.pid, signal.SIGKILL)
        start = time.monotonic()
        assert wait_until(lambda: not t.keep_alive_thread_working)
        assert time.monotonic() - start >= 0.5
        assert "Cannot reconnect port tunnel mlflow for 1 seconds. Giving up" in messages(moravel_records)
        assert t.healthy_connection is False
        assert wait_until(lambda: not tunnel_threads())
        assert_gone(t.local_port)
    finally:
        own.stop()


def test_never_healthy_tunnel_restarts_until_disconnected(tunnels, fast_loop, no_first_wait, monkeypatch,
                                                          moravel_records):
    monkeypatch.setattr(fast_loop, "TRY_RECONNECTING_FOR_SEC", 0)
    t = tunnels("airflow", "i-4", "127.78.0.1", "/nonexistent/srv_aws.pem", 8080, free_port())
    t.connect()
    assert wait_until(lambda: messages(moravel_records).count("Connecting to port tunnel") >= 5)
    assert t.keep_alive_thread_working is True and t.healthy_connection is False
    assert not any("Giving up" in m for m in messages(moravel_records))
    t.disconnect()
    assert wait_until(lambda: not t.keep_alive_thread_working and not tunnel_threads())


def test_http_test_in_cycles_7_and_13(sshd, service, tunnels, fast_loop):
    t = tunnels("jupyter_lab", "i-5", sshd.address, node_key(sshd.client_key), service.port, free_port())
    seen = record_probes(t)
    t.connect()
    assert wait_until(lambda: seen.count("tcp") >= 14)
    t.disconnect()
    assert seen[0] == "http" and t.is_http_connection is True  # 3 s after the start
    tcp_seen, http_after = 0, []
    for p in seen[1:]:
        if p == "tcp":
            tcp_seen += 1
        else:
            http_after.append(tcp_seen)
    assert http_after[:2] == [7, 13]


def test_loop_on_a_known_non_http_service_never_asks_http(sshd, service, tunnels, fast_loop, no_first_wait):
    t = tunnels("jupyter_lab", "i-6", sshd.address, node_key(sshd.client_key), service.port, free_port(),
                keep_alive=False)
    t.connect()
    assert wait_until(t.test_tcp_connection)
    # a loop started on a tunnel known not to speak HTTP tests at once, over TCP only
    t.keep_alive, t.is_http_connection = True, False
    seen = record_probes(t)
    t.connect()
    assert wait_until(lambda: seen.count("tcp") >= 10)
    assert t.healthy_connection is True
    assert "http" not in seen and 3.0 not in no_first_wait


@pytest.mark.parametrize("pause", [0, 0.005, 0.02, 0.1, 0.3])
def test_disconnect_racing_a_restart_leaves_no_ssh(sshd, service, tunnels, fast_loop, pause):
    t = tunnels("jupyter_lab", "i-7", sshd.address, node_key(sshd.client_key), service.port, free_port())
    t.connect()
    assert wait_until(lambda: t.healthy_connection is True), t.std_err
    os.kill(t.ssh_proc.pid, signal.SIGKILL)
    time.sleep(pause)
    t.disconnect()
    assert_gone(t.local_port)
    assert wait_until(lambda: not tunnel_threads())
    assert t.keep_alive_thread_working is False
