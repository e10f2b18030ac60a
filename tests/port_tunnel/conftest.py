"""Fixtures of the port tunnel tests: a real sshd as the node (tests/support/sshd.py), an HTTP service behind
it, tunnels that must leave nothing behind, and the keep-alive loop's waits shrunk."""
import pytest

from moravelcore import port_tunnel as pt
from moravelcore.base_def import BaseDef
from tests.port_tunnel._pt_helpers import Service, assert_gone, tunnel_threads, wait_until
from tests.support import sshd as sshd_support


@pytest.fixture(scope="module")
def sshd():
    if not sshd_support.available():
        pytest.skip("sshd and root are needed for real tunnels")
    s = sshd_support.Sshd("ubuntu")
    yield s
    s.stop()


@pytest.fixture
def service():
    s = Service()
    yield s
    s.close()


@pytest.fixture
def tunnels():
    """make(**kw) -> a PortTunnel; every tunnel made is disconnected at the end,
    and its ssh, its port and its threads must be gone within the bound."""
    made = []

    def make(*args, **kw):
        t = pt.PortTunnel(*args, **kw)
        made.append(t)
        return t

    yield make
    for t in made:
        t.disconnect()
    for t in made:
        assert_gone(t.local_port)
    assert wait_until(lambda: not tunnel_threads()), tunnel_threads()


@pytest.fixture
def fast_loop(monkeypatch):
    """Keep-alive constants shrunk so a loop runs many cycles in a test."""
    monkeypatch.setattr(BaseDef, "TEST_TUNNEL_CONNECTION_SEC", 0.1)
    monkeypatch.setattr(BaseDef, "TRY_RECONNECTING_FOR_SEC", 120)
    return BaseDef


@pytest.fixture
def no_first_wait(monkeypatch):
    """The loop's fixed 3-second wait before its first HTTP probe, cut short
    (other waits of the module keep their length)."""
    real = pt.sleep
    waits = []

    def sleep(sec):
        waits.append(sec)
        real(0.05 if sec == 3.0 else sec)

    monkeypatch.setattr(pt, "sleep", sleep)
    return waits
