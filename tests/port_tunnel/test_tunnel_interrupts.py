"""An interrupt or an exit raised under a tunnel operation that turns
failures into False, a log line or a quiet end reaches the caller as itself:
by a callee, by a module lookup, or by a setting read as a number."""
import os
import types

import pytest
import requests

from tests.port_tunnel._pt_helpers import assert_gone, free_port
from moravelcore import port_tunnel as pt
from moravelcore.base_def import BaseDef
from moravelcore.port_tunnel import PortTunnel, PortTunnelManager
from moravelcore.sky_def import LocalTestSkyNode
from tests.support.raising import value_raising

NOWHERE = "127.78.0.1"  # no sshd listens there


def boom(exc):
    """Raises `exc` when called, or when read as a number."""
    return value_raising(exc, "__call__", "__index__", "__float__")


class Sockets:
    """The socket module and its one socket, whose connection attempts raise."""
    AF_INET, SOCK_STREAM = pt.socket.AF_INET, pt.socket.SOCK_STREAM

    def __init__(self, exc):
        self.exc, self.closed = exc, 0

    def socket(self, *args):
        return self

    def settimeout(self, sec):
        pass

    def connect(self, address):
        raise self.exc()

    connect_ex = connect

    def close(self):
        self.closed += 1


class OsWithoutAnswer:
    """An os module whose lookup of killpg raises."""

    def __init__(self, exc):
        self.exc = exc

    def __getattr__(self, name):
        raise self.exc()


class LiveProc:
    returncode, pid = None, 999999999

    def kill(self):
        raise AssertionError("the lookup of killpg raised: no other kill is tried")


def tunnel(t, **kw):
    """A tunnel to nowhere, ended by the test whatever the row did to it."""
    made = PortTunnel("s", "i", NOWHERE, "/nonexistent/key", 1, free_port(), keep_alive=False, **kw)
    t.made.append(made)
    return made


def tcp_probe(t):
    s = t.patch(pt, "socket", Sockets(t.exc))
    return lambda: PortTunnel.test_tcp_connection_on_port(1), lambda: s.closed == 1


def port_in_use(t):
    s = t.patch(pt, "socket", Sockets(t.exc))
    return lambda: PortTunnelManager._port_already_used(1), lambda: s.closed == 1


def http_probe(t):
    t.patch(requests, "head", boom(t.exc))
    return lambda: PortTunnel.test_http_connection_on_port(1), None


def kill_by_group(t):
    tu = tunnel(t)
    tu.ssh_proc = LiveProc()
    t.patch(pt, "os", types.SimpleNamespace(killpg=boom(t.exc)))
    return tu.disconnect, None


def killpg_lookup(t):
    tu = tunnel(t)
    tu.ssh_proc = LiveProc()
    t.patch(pt, "os", OsWithoutAnswer(t.exc))
    return tu.disconnect, None


def destructor(t):
    tu = tunnel(t)
    tu.disconnect = boom(t.exc)
    return tu.__del__, None


def proxy_text(t):
    t.patch(pt, "base_conf_glbl", types.SimpleNamespace(proxy_enabled=True,
                                                        get_proxy_conf_for_ssh=lambda: "-oProxyCommand=x"))
    t.patch(pt, "shlex", types.SimpleNamespace(split=boom(t.exc)))
    return lambda: tunnel(t), None


def browser(t):
    import webbrowser

    t.patch(webbrowser, "open", boom(t.exc))
    tu = tunnel(t, open_browser=True)
    return tu.connect, None


def worker_start(t):
    tu = tunnel(t)
    t.patch(pt, "subprocess", types.SimpleNamespace(PIPE=-1, Popen=boom(t.exc)))
    return lambda: pt._tunnel_worker(tu, None), None


def keep_alive_thread(t):
    tu = tunnel(t)
    tu._keep_alive_async = boom(t.exc)
    return lambda: pt._tunnel_keep_alive(tu), None


def keep_alive_http_cycle(t):
    tu = tunnel(t)
    tu.is_http_connection = True
    tu.test_tcp_connection = lambda: True
    t.patch(BaseDef, "TEST_TUNNEL_HTTP_CONNECTION_NTH_TIME", boom(t.exc))
    return tu._keep_alive_async, lambda: tu.keep_alive_thread_working is False


def health_check(t):
    t.patch(PortTunnel, "test_tcp_connection_on_port", staticmethod(boom(t.exc)))
    return lambda: PortTunnelManager().is_svc_connection_healthy("mlflow", LocalTestSkyNode(),
                                                                 need_http_connection=False), None


def service_wait(t):
    mgr = PortTunnelManager()
    mgr.is_svc_connection_healthy = lambda **kw: (False, 5500)
    mgr.start_known_service = lambda **kw: None
    t.patch(pt, "sleep", lambda sec: None)
    t.patch(BaseDef, "PORT_TUNNEL_WAIT_FOR_REMOTE_SVC_TO_RESPOND_SEC", boom(t.exc))
    return lambda: mgr.get_or_start_known_service("mlflow", LocalTestSkyNode(), None), None


SITES = [tcp_probe, port_in_use, http_probe, kill_by_group, killpg_lookup, destructor, proxy_text, browser,
         worker_start, keep_alive_thread, keep_alive_http_cycle, health_check, service_wait]


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
@pytest.mark.parametrize("site", SITES, ids=[s.__name__ for s in SITES])
def test_interrupt_and_exit_reach_the_caller(monkeypatch, moravel_records, site, exc):
    made = []
    ctx = types.SimpleNamespace(exc=exc, made=made,
                                patch=lambda o, n, v: monkeypatch.setattr(o, n, v) or v)
    call, after = site(ctx)
    try:
        with pytest.raises(exc):
            call()
        assert after is None or after()
        assert [r.getMessage() for r in moravel_records if r.exc_info or r.levelname == "ERROR"] == []
    finally:
        monkeypatch.undo()
        for t in made:
            # the row's stand-ins go, so neither this end nor the collector's __del__ meets them
            vars(t).pop("disconnect", None)
            t.ssh_proc = None
            t.disconnect()
        for t in made:
            assert_gone(t.local_port)
