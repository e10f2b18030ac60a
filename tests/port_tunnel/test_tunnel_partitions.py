"""Tunnels over a network that breaks: a relay of the test's own between ssh and the sshd stops passing bytes
(holding the connections, as a dead network does) and heals. ssh's own keep-alive ends an ssh on a dead
connection, also one that the keep-alive loop restarted and waits on; the loop starts the next one; the
forward serves again after each partition; never two ssh at once; none left after the disconnect. A far side
that accepts and never answers holds neither a probe nor the loop."""
import socket
import threading
import time

import pytest
import requests

from moravelcore import port_tunnel as pt
from tests.port_tunnel._pt_helpers import WAIT, assert_gone, free_port, node_key, ssh_pids, tunnel_threads, wait_until
from tests.support.tcp_relay import TcpRelay

# ssh's keep-alive shrunk, with room for a slow login on a busy machine: a dead connection ends ssh within
# about 6 seconds (ALIVE_SEC * (ALIVE_COUNT + 1)), a stalled key exchange within 4, a held banner within 10.
ALIVE_SEC, ALIVE_COUNT, CONNECT_SEC = 2, 2, 10
# The loop's give-up limit: beyond that keep-alive window, with time for several logins after it.
GIVE_UP_SEC = 20


@pytest.fixture
def ssh_alive(monkeypatch):
    monkeypatch.setattr(pt, "SSH_SERVER_ALIVE_INTERVAL_SEC", ALIVE_SEC)
    monkeypatch.setattr(pt, "SSH_SERVER_ALIVE_COUNT_MAX", ALIVE_COUNT)
    monkeypatch.setattr(pt, "SSH_CONNECT_TIMEOUT_SEC", CONNECT_SEC)
    monkeypatch.setattr(pt, "PROBE_TIMEOUT_SEC", 2.0)


@pytest.fixture
def first_wait_until(monkeypatch):
    """first_wait_until(cond): the loop's 3-second wait before its first probe lasts until cond() holds
    (bounded), so the loop's first test comes once ssh forwards, however long its login takes."""
    real = pt.sleep

    def until(cond):
        monkeypatch.setattr(pt, "sleep", lambda sec: wait_until(cond) if sec == 3.0 else real(sec))

    return until


def serves(port):
    """A GET through the forward reaches the service behind it."""
    try:
        r = requests.get(f"http://127.0.0.1:{port}/alive", timeout=2)
        return r.status_code == 200 and r.content == b"hello from /alive"
    except requests.RequestException:
        return False


class SshCount:
    """Samples, until stopped, how many ssh processes forward from a port; keeps the most seen."""

    def __init__(self, port):
        self.port, self.most, self.samples = port, 0, 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True, name="SshCount")
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            self.most = max(self.most, len(ssh_pids(self.port)))
            self.samples += 1
            self._stop.wait(0.02)

    def stop(self):
        self._stop.set()
        self._thread.join(WAIT)
        assert not self._thread.is_alive()


def test_two_partitions_in_a_row_each_ends_ssh_and_the_forward_serves_again(
        sshd, service, tunnels, fast_loop, first_wait_until, ssh_alive, monkeypatch, moravel_records):
    monkeypatch.setattr(fast_loop, "TRY_RECONNECTING_FOR_SEC", GIVE_UP_SEC)
    port = free_port()
    first_wait_until(lambda: serves(port))
    with TcpRelay((sshd.address, 22), port=22) as net:
        count = SshCount(port)
        try:
            t = tunnels("jupyter_lab", "i-part", net.address, node_key(sshd.client_key), service.port, port)
            t.connect()
            assert wait_until(lambda: serves(port)), t.std_err
            assert wait_until(lambda: t.healthy_connection is True)
            for n in (1, 2):
                before = t.ssh_proc
                net.partition()
                # The first partition meets ssh while the loop tests; the second meets the ssh that the
                # loop restarted and waits on, which only ssh's own keep-alive can end.
                assert wait_until(lambda: before.poll() is not None), f"partition {n}: ssh still runs"
                if n == 2:
                    assert wait_until(lambda: b"not responding" in t.std_err), t.std_err
                net.heal()
                assert wait_until(lambda: serves(port)), \
                    f"partition {n}: the forward does not serve again; ssh: {t.std_err!r}; sshd: {sshd.log()[-2000:]}"
                assert t.ssh_proc is not before and t.ssh_proc.poll() is None
                if n == 1:
                    # The restarted ssh outlives the give-up limit counted from the last test before it:
                    # its end is what the loop counts from.
                    healed = time.monotonic()
                    assert wait_until(lambda: time.monotonic() - healed > GIVE_UP_SEC + 1, GIVE_UP_SEC + 5)
                    assert serves(port)
            assert t.keep_alive_thread_working is True
            assert not any("Giving up" in r.getMessage() for r in moravel_records)
            t.disconnect()
            assert_gone(port)
            assert wait_until(lambda: not tunnel_threads())
        finally:
            count.stop()
    assert count.samples > 0 and count.most == 1, count.most


def test_a_far_side_that_accepts_and_never_answers_holds_no_probe_and_no_loop(
        sshd, tunnels, fast_loop, first_wait_until, ssh_alive, monkeypatch):
    monkeypatch.setattr(pt, "PROBE_TIMEOUT_SEC", 0.5)
    with socket.socket() as silent:  # the kernel takes the connections; nobody reads or answers
        silent.bind(("127.0.0.1", 0))
        silent.listen(16)
        far = silent.getsockname()[1]
        answer = []
        probe = threading.Thread(target=lambda: answer.append(pt.PortTunnel.test_http_connection_on_port(far)))
        start = time.monotonic()
        probe.start()
        probe.join(WAIT)
        assert not probe.is_alive() and answer == [False]
        assert time.monotonic() - start >= 0.5  # it waited for an answer, up to its limit
        # A tunnel to such a service: the loop's first HTTP probe ends, and the loop tests on over TCP.
        t = tunnels("mlflow", "i-silent", sshd.address, node_key(sshd.client_key), far, free_port())
        first_wait_until(t.test_tcp_connection)
        t.connect()
        assert wait_until(lambda: t.is_http_connection is False and t.healthy_connection is True), t.std_err
        assert t.keep_alive_thread_working is True
        t.disconnect()
        assert_gone(t.local_port)
