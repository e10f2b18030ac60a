"""Known node services: the start request through the real gateway to the test
Worker Node (on the sshd's address for an AWS node, so the tunnel reaches the
same host), the health check, the get-or-start wait, and bad input."""
import http.server
import socket
import threading

import pytest

from tests.port_tunnel._pt_helpers import assert_gone, free_port, new_uuid, tunnel_threads, WAIT, wait_until
from moravelcore import port_tunnel as pt
from moravelcore import sky_def as sd
from moravelcore.gateway_manager import GatewayManager
from moravelcore.host_files_mgr import InstanceFilesManager
from moravelcore.port_tunnel import PortTunnelManager
from moravelcore.req_def import StartExtSvcResponse
from tests.support.node_fixtures import node, node_tls, short_client_timeout  # noqa: F401
from tests.support.worker_node import Result, WorkerNode

AWS = sd.CloudRegions.find("AWS", "us-east-1")


class StartAnswers:
    """The node's StartExtSvcRequest answer: records each request, replies with
    the service's port (or the result given)."""

    def __init__(self, node, port=None, result=None, on_start=None):
        self.requests, self.port, self.result, self.on_start = [], port, result, on_start
        node.answer("StartExtSvcRequest", self)

    def __call__(self, request, conn):
        self.requests.append((request, conn.path, conn.worker_id))
        if self.on_start:
            self.on_start(request)
        if self.result is not None:
            return StartExtSvcResponse(), self.result
        return StartExtSvcResponse(port=self.port)


@pytest.fixture
def aws(sshd, node_tls, tmp_path):
    """(worker node on the sshd's address, AWSSkyNode for it with the sshd's key as its key pair)."""
    with WorkerNode(tmp_path / "aws", tls=node_tls, host=sshd.address) as wn:
        uuid = new_uuid()
        InstanceFilesManager().save_certificates(uuid, node_tls.root_ca_pem, node_tls.app_user_pem, sshd.client_key)
        node = sd.AWSSkyNode(AWS, "i-" + uuid, None, uuid, "node", sshd.address, sd.NodeState.RUNNING)
        node.port = wn.port
        yield wn, node


@pytest.fixture
def local(node):
    return node, node.sky_node(uuid=new_uuid(), dns_address="127.0.0.1")


@pytest.fixture
def mgr():
    m = PortTunnelManager()
    yield m
    m.disconnect_all_port_tunnels()
    assert_gone(*{t.local_port for t in m.port_tunnel_list})
    assert wait_until(lambda: not tunnel_threads())


def fields(req):
    return (req.svc_name, req.port, req.dark_mode, req.auto_start_after_failure, req.singleton_service_per_node,
            req.additional_start_args)


def test_aws_node_start_health_and_get_or_start(aws, service, mgr):
    wn, node = aws
    answers = StartAnswers(wn, port=service.port)
    gw = GatewayManager()
    port = mgr.get_or_start_known_service("jupyter_lab", node, gw)
    assert port >= 9000 and mgr.port_tunnel_list[0].local_port == port
    (req, path, worker), = answers.requests
    assert fields(req) == ("jupyter_lab", port, True, False, True, None) and (path, worker) == ("/w0", "0")
    t = mgr.port_tunnel_list[0]
    assert (t.instance_id, t.host_dns, t.remote_port, t.svc_name) == (node.instance_id, node.dns_address,
                                                                      service.port, "jupyter_lab")
    assert t.key_path == InstanceFilesManager().get_certificate_full_paths(node.uuid)[2]
    assert mgr.is_svc_connection_healthy("jupyter_lab", node) == (True, port)
    assert t.healthy_connection is True
    assert mgr.is_svc_connection_healthy("jupyter_lab", node, need_http_connection=False) == (True, port)
    # already answering: nothing is sent
    assert mgr.get_or_start_known_service("jupyter_lab", node, gw) == port and len(answers.requests) == 1
    # a singleton restart takes the old tunnel's port untested, the old entry stays ahead, disconnected
    assert mgr.start_known_service("jupyter_lab", node, gw, additional_start_args="--x") == port
    assert fields(answers.requests[-1][0]) == ("jupyter_lab", port, True, False, True, "--x")
    old, new = mgr.port_tunnel_list
    assert old.start_disconnect is True and new.local_port == port
    assert wait_until(lambda: mgr.is_svc_connection_healthy("jupyter_lab", node) == (True, port))
    # not a singleton: another port from the search, a second tunnel
    other = mgr.start_known_service("jupyter_lab", node, gw, singleton_service_per_node=False)
    assert other != port and other >= 9000 and fields(answers.requests[-1][0])[4] is False
    assert len(mgr.port_tunnel_list) == 3
    assert mgr.is_svc_connection_healthy("jupyter_lab", node)[1] == port  # the older entry is tested


def test_error_result_gives_the_connection_error(aws, mgr):
    wn, node = aws
    StartAnswers(wn, result=Result("error", "busy"))
    with pytest.raises(ConnectionError) as ei:
        mgr.start_known_service("mlflow", node, GatewayManager())
    assert str(ei.value) == "Could not connect Worker Node web.\nbusy\nNone"
    assert mgr.port_tunnel_list == []
    StartAnswers(wn, result=Result("error", "no service", "not installed"))
    with pytest.raises(ConnectionError) as ei:
        mgr.start_known_service("mlflow", node, GatewayManager())
    assert str(ei.value) == "Could not connect Worker Node web.\nno service\nnot installed"


def test_unreachable_node_gives_the_connection_error(aws, mgr):
    wn, node = aws
    wn.refuse()
    with pytest.raises(ConnectionError) as ei:
        mgr.start_known_service("airflow", node, GatewayManager())
    assert str(ei.value).startswith("Could not connect Worker Node web.\n")
    assert mgr.port_tunnel_list == []


class Reserved:
    """An HTTP service on `port`, bound at once (nothing else can take the port)
    and answering only once `start()` is called."""

    def __init__(self, port):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_HEAD(self):
                self.send_response(200)
                self.end_headers()

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler, bind_and_activate=False)
        try:
            self.httpd.server_bind()
        except OSError:
            self.httpd.server_close()
            pytest.skip(f"port {port} is taken on this machine")
        self.thread = None

    def start(self, *_):
        self.httpd.server_activate()
        self.thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05},
                                       daemon=True)
        self.thread.start()

    def close(self):
        if self.thread:
            self.httpd.shutdown()
            self.thread.join(WAIT)
        self.httpd.server_close()


def test_local_node_on_its_default_port(local, mgr, monkeypatch):
    wn, node = local
    svc = Reserved(9000)
    answers = StartAnswers(wn, port=12345, on_start=svc.start)
    monkeypatch.setattr(pt, "sleep", lambda s: None)
    try:
        assert mgr.is_svc_connection_healthy("jupyter_lab", node) == (False, 9000)
        assert mgr.get_or_start_known_service("jupyter_lab", node, GatewayManager()) == 9000
        assert fields(answers.requests[0][0]) == ("jupyter_lab", 9000, True, False, True, None)
        assert mgr.port_tunnel_list == []  # the container publishes its ports itself
        assert mgr.is_svc_connection_healthy("jupyter_lab", node) == (True, 9000)
        assert mgr.is_svc_connection_healthy("jupyter_lab", node, False) == (True, 9000)
    finally:
        svc.close()


class Clock:
    """The module's clock and sleep: each sleep moves the clock on."""

    def __init__(self):
        import datetime as dt
        self.t = dt.datetime(2026, 1, 1)
        self.sleeps = []
        self.td = dt.timedelta

    def now(self):
        return self.t

    def sleep(self, s):
        self.sleeps.append(s)
        self.t += self.td(seconds=s)


def test_wait_of_sixty_seconds_returns_the_port(local, mgr, monkeypatch):
    wn, node = local
    svc = Reserved(9000)  # never answers
    StartAnswers(wn, port=9000)
    clock = Clock()
    monkeypatch.setattr(pt, "sleep", clock.sleep)
    monkeypatch.setattr(pt, "datetime", clock)
    try:
        assert mgr.get_or_start_known_service("jupyter_lab", node, GatewayManager()) == 9000
    finally:
        svc.close()
    assert clock.sleeps == [3.0] * 21  # returns on the first look past 60 s


def test_aws_tunnel_that_never_answers_returns_its_port(aws, mgr, monkeypatch):
    wn, node = aws
    StartAnswers(wn, port=free_port())  # nothing listens behind the tunnel
    clock = Clock()
    monkeypatch.setattr(pt, "datetime", clock)
    real_sleep = pt.sleep
    main = threading.current_thread()
    # the caller's waits run on the clock; the tunnel's own threads sleep for real
    monkeypatch.setattr(pt, "sleep", lambda s: clock.sleep(s) if threading.current_thread() is main
                        else real_sleep(s))
    port = mgr.get_or_start_known_service("mlflow", node, GatewayManager())
    assert port == mgr.port_tunnel_list[0].local_port and port >= 5500
    assert len(clock.sleeps) == 21


class Recorder:
    """A gateway that must not be reached."""

    def __init__(self):
        self.calls = []

    def get_response(self, *a, **k):
        self.calls.append((a, k))
        raise AssertionError("sent")


@pytest.mark.parametrize("op", ["start_known_service", "get_or_start_known_service"])
def test_bad_service_names_are_refused_before_anything_is_sent(op, aws, local, mgr):
    gw = Recorder()
    for node in (aws[1], local[1]):
        with pytest.raises(TypeError) as ei:
            getattr(mgr, op)(5, node, gw)
        assert str(ei.value) == "Argument 'svc_name' has incorrect type (expected str, got int)"
        with pytest.raises(KeyError):
            getattr(mgr, op)("jupyter", node, gw)
    # an unknown name with a tunnel of that name on the node still sends nothing
    mgr.add_port_tunnel("jupyter", aws[1].instance_id, "127.78.0.1", "/nonexistent/key", 1, free_port(),
                        keep_alive=False)
    with pytest.raises(KeyError):
        getattr(mgr, op)("jupyter", aws[1], gw)
    assert mgr.port_tunnel_list[0].start_disconnect is False  # not touched
    assert gw.calls == [] and aws[0].connections == [] and local[0].connections == []


def test_other_node_kinds(mgr):
    gw = Recorder()
    node = type("OtherNode", (), {"instance_id": "x", "uuid": "x", "dns_address": "x"})()
    with pytest.raises(NotImplementedError) as ei:
        mgr.start_known_service("mlflow", node, gw)
    assert str(ei.value) == "Using external service on this type of Worker Node is not supported yet"
    assert mgr.is_svc_connection_healthy("mlflow", node) == (False, -1)
    assert mgr.is_svc_connection_healthy("mlflow", None) == (False, -1)
    assert gw.calls == []


def test_health_check_of_an_aws_node_without_tunnel_and_unknown_names(aws, local, mgr):
    assert mgr.is_svc_connection_healthy("mlflow", aws[1]) == (False, -1)
    assert mgr.is_svc_connection_healthy("jupyter", local[1]) == (False, -1)
    with pytest.raises(TypeError):
        mgr.is_svc_connection_healthy(b"mlflow", local[1])


@pytest.mark.parametrize("name, port", [("jupyter_lab", 8888), ("MLflow-server", 5000), ("airflow", 8585),
                                        ("Jupyter", 8888)])
def test_default_port_by_prefix(name, port):
    assert PortTunnelManager.get_default_port(name) == port


@pytest.mark.parametrize("name", [" jupyter", "spark", ""])
def test_default_port_unknown(name):
    with pytest.raises(NotImplementedError) as ei:
        PortTunnelManager.get_default_port(name)
    assert str(ei.value) == "Unknown service " + name.lower()


def test_stop_known_service_is_not_provided(mgr):
    with pytest.raises(NotImplementedError) as ei:
        mgr.stop_known_service("mlflow", None, Recorder())
    assert str(ei.value) == "" and ei.value.args == ()
    with pytest.raises(TypeError):
        mgr.stop_known_service(1, None, None)
