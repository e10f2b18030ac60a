"""The node launch and its readiness wait, through a scripted back end put on
the node module and the test Worker Node; the sleeps and the clock of the
gateway module are replaced so no wait is real."""
import datetime

import pytest

import moravelcore.gateway_manager as gm
import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from tests.gateway_manager._gw_helpers import AWS, LOCAL, Scripted, ops, record
from moravelcore import base_conf
from moravelcore.base_def import BaseDef, OPResult
from moravelcore.gateway_manager import GatewayManager
from tests.support.connect_proxy import ConnectProxy

NOT_STARTING = "Node not starting or running. User probably terminated/stopped before it became available"
NOT_RUNNING = "Node not running. user probably terminated/stopped before it became available"
PRIVATE = ("Could not connect to the Worker Node.\nYou are using a custom VPC (Virtual Private Cloud) which doesn't "
           "have external access through a public DNS. Please make sure your computer has connectivity to this "
           "internal-only VPC, most likely through a VPN setup. If you need to disable custom VPC, please open "
           "settings/network dialog of the app, or update base.conf file directly.\nPrivate DNS address: ")


class Clock:
    """The gateway's clock: each reading `step` seconds after the one before."""

    def __init__(self, step):
        self.t, self.step = datetime.datetime(2026, 1, 1), datetime.timedelta(seconds=step)

    def now(self):
        self.t += self.step
        return self.t


@pytest.fixture
def sleeps(monkeypatch):
    got = []
    hooks = {}

    def sleep(s):
        got.append(s)
        if s in hooks:
            hooks[s]()
    monkeypatch.setattr(gm, "sleep", sleep)
    return got, hooks


@pytest.fixture
def counts(monkeypatch):
    monkeypatch.setattr(BaseDef, "LAUNCHING_NODE_STATUS_CHECK_MAX_COUNT", 5)
    monkeypatch.setattr(BaseDef, "LAUNCHING_NODE_PING_CHECK_MAX_COUNT", 3)
    monkeypatch.setattr(BaseDef, "LAUNCHING_NODE_PING_SLEEP_SEC", 7)


@pytest.fixture
def local_backend(backend, monkeypatch):
    members = {k: v for k, v in vars(Scripted).items() if callable(v) and not k.startswith("__")}
    monkeypatch.setattr(sn, "LocalContainerNodeManager", type("ScriptedLocal", (sn.LocalContainerNodeManager,),
                                                              members))
    return backend


def lines(records, level=None):
    return [m.getMessage() for m in records if m.name == "moravel" and (level is None or m.levelname == level)]


def gw_lines(records):
    # the gateway's own lines, without the socket client's traffic lines
    return [t for t in lines(records) if not t.startswith(("Sending message", "Received message", "Refreshed", "Returning"))]


def test_wait_through_pending_starting_running(backend, workers, node, sleeps, counts, moravel_records):
    got, _ = sleeps
    backend.listings = [[record(node, "i-1", "PENDING")], [record(node, "i-1", "STARTING")],
                        [record(node, "i-1", "RUNNING")]]
    gw = GatewayManager()
    assert gw.wait_until_node_to_be_ready(AWS, "i-1", "A", "ann") is True
    assert got == [30, 3, 3]
    assert ops(backend) == ["list_instances"] * 4  # three checks and the refresh at the end
    assert backend.calls[0][1] == dict(region=AWS, auth="A", username="ann")
    assert isinstance(gw.last_ping_sec, float) and gw.last_ping_sec > 0
    assert gw.cloud_manager.node_list[0].ready is True
    text = gw_lines(moravel_records)
    assert text[:4] == ["Waiting 30 secs for new Worker Node to be running", "New Worker Node is Running",
                        "Pinging new node. Ping request #1", f"Pinged new node. Ping time: {gw.last_ping_sec}"]


def test_status_phase_times_out(backend, node, sleeps, monkeypatch, moravel_records):
    got, _ = sleeps
    monkeypatch.setattr(gm, "datetime", Clock(100))
    backend.listings = [[record(node, "i-1", "STARTING")]]
    gw = GatewayManager()
    assert gw.wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=0) is False
    waits = [t for t in lines(moravel_records) if t.startswith("Waiting for ")]
    assert waits == [f"Waiting for {s}.0 seconds for the Worker Node to start.. " for s in range(200, 1300, 100)]
    err = [m for m in moravel_records if m.levelname == "ERROR"]
    assert [m.getMessage() for m in err] == ["Could not reach node."]
    assert err[0].exc_info[0] is TimeoutError
    assert str(err[0].exc_info[1]) == "Waited for too long for the Worker Node to start. Timing out"
    assert got == [3] * 11 and len(backend.calls) == 12


@pytest.mark.parametrize("state", ["STOPPED", "STOPPING", "TERMINATED", "SHUTTING_DOWN"])
def test_record_in_another_state(backend, node, sleeps, state, moravel_records):
    backend.listings = [[record(node, "i-1", state)]]
    assert GatewayManager().wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=-1) is False
    assert gw_lines(moravel_records) == [NOT_STARTING] and sleeps[0] == []


def test_never_listed(backend, node, sleeps, counts, moravel_records):
    backend.listings = [[record(node, "i-other", "RUNNING")]]
    assert GatewayManager().wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=2) is False
    assert sleeps[0] == [2] + [3] * 5 and lines(moravel_records, "ERROR") == []


def test_pings_answered_with_errors(backend, workers, node, sleeps, counts, moravel_records):
    workers.silent.add(0)
    backend.listings = [[record(node, "i-1", "RUNNING")]]
    gw = GatewayManager()
    gw.last_ping_sec = 1.5
    assert gw.wait_until_node_to_be_ready(AWS, "i-1", wait_until_cloud_provider_ready=True,
                                          initial_wait_secs=10) is False
    assert sleeps[0] == [7, 7, 7]  # no initial pause: the cloud's own check was awaited
    assert gw.last_ping_sec is None  # a failed ping that did not raise
    assert [t for t in gw_lines(moravel_records) if t.startswith("Pinging")] == [
        f"Pinging new node. Ping request #{i}" for i in (1, 2, 3)]
    pings = [c for c in node.connections if c.path == "/w0"]
    assert len(pings) == 1 + 3  # the refresh's ping and the wait's three


def test_node_leaves_running_between_pings(backend, workers, node, sleeps, counts, moravel_records):
    got, hooks = sleeps
    workers.silent.add(0)
    backend.listings = [[record(node, "i-1", "RUNNING")]]
    gw = GatewayManager()
    hooks[7] = lambda: setattr(gw.cloud_manager.node_list[0], "state", sd.NodeState.STOPPING)
    assert gw.wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=0) is False
    assert got == [7] and gw_lines(moravel_records)[-1] == NOT_RUNNING


@pytest.fixture
def proxy(monkeypatch):
    with ConnectProxy() as p:
        cls = type(base_conf.base_conf_glbl)
        for name, value in (("proxy_enabled", True), ("network__proxy_host", "127.0.0.1"),
                            ("network__proxy_port", str(p.port)), ("network__proxy_user", None)):
            monkeypatch.setattr(cls, name, property(lambda self, v=value: v))
        yield p


def test_private_address_never_answering(backend, workers, node, sleeps, counts, proxy):
    # The address is never resolved: the proxy takes every tunnel to the test node.
    dns = "ip-10-0-0-1.ec2.internal"
    workers.silent.add(0)
    backend.listings = [[record(node, "i-1", "RUNNING", dns_address=dns)]]
    gw = GatewayManager()
    with pytest.raises(ConnectionError) as ei:
        gw.wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=0)
    assert str(ei.value) == PRIVATE + dns + "\n"
    assert {t for t, _ in proxy.requests} == {f"{dns}:{node.port}"} and len(proxy.requests) == 1 + 3

    backend.launch_answer = (record(node, "i-1", "STARTING", dns_address=dns)(), OPResult(success=True))
    conf = sd.CloudInstanceConfig(8, instance_template=object())
    out, r = gw.launch_node(AWS, None, conf, "A", wait_until_ready=True)
    assert out is None and r.error
    assert r.msg == "Could not launch new node\n\nConnectionError occurred: " + PRIVATE + dns + "\n"


def type_def(gpu_cores):
    return sd.CloudInstanceTypeDef("AWS", "t.x", 1.0, 2, 4.0, gpu_cores, None, None, [], ["us-east-1"], 0.0)


def tpl(tid, gpu):
    return sd.InstanceTemplate(tid, tid, sd.InstanceTemplatePayType.MP_PAYG, datetime.datetime(2026, 1, 1), AWS,
                               is_gpu=gpu)


@pytest.mark.parametrize("region,template,gpu_cores,listed", [
    (LOCAL, None, 1, None),          # the local region: no default is sought
    (AWS, "given", 0, None),         # a template named: used as it comes
    (AWS, None, 0, "cpu"),
    (AWS, None, 2, "gpu"),
])
def test_launch_without_wait(local_backend, node, region, template, gpu_cores, listed, moravel_records):
    local_backend.templates = [tpl("cpu", False), tpl("gpu", True)]
    made = record(node, "i-1", "STARTING")()
    local_backend.launch_answer = (made, OPResult(success=True, msg="launched"))
    given = tpl("given", False) if template else None
    conf = sd.CloudInstanceConfig(8, instance_template=given)
    out, r = GatewayManager().launch_node(region, type_def(gpu_cores), conf, "A", "ann")
    assert out is made and (r.status, r.msg) == ("success", "Launched new node")
    assert ops(local_backend) == (["launch_node"] if listed is None else ["list_instance_templates", "launch_node"])
    chosen = conf.instance_template
    assert (chosen is given) if listed is None else (chosen.instance_template_id == listed)
    launch = local_backend.calls[-1][1]
    assert launch["instance_config"] is conf and launch["dry_run"] is False and launch["username"] == "ann"
    assert lines(moravel_records)[0] == "Launching new node"


def test_launch_without_a_default_template(backend, moravel_records):
    backend.templates = [tpl("gpu", True)]
    conf = sd.CloudInstanceConfig(8)
    out, r = GatewayManager().launch_node(AWS, type_def(0), conf)
    assert out is None and r.error and ops(backend) == ["list_instance_templates"]
    assert r.msg == ("Could not launch new node\n\nSystemError occurred: No Default Instance template found. "
                     "Please select an instance template.")
    assert r.details.rstrip().endswith("SystemError: No Default Instance template found. Please select an instance "
                                       "template.")
    assert lines(moravel_records, "ERROR") == ["Could not launch new node"]


def test_launch_failure_passes_unchanged(backend, node):
    refusal = OPResult(error=True, msg="InsufficientInstanceCapacity")
    backend.launch_answer = (None, refusal)
    out, r = GatewayManager().launch_node(AWS, type_def(0), sd.CloudInstanceConfig(8, instance_template=object()),
                                          wait_until_ready=True)
    assert out is None and r is refusal and ops(backend) == ["launch_node"]


def test_launch_and_wait(backend, workers, node, sleeps, counts):
    made = record(node, "i-1", "STARTING")()
    backend.launch_answer = (made, OPResult(success=True))
    backend.listings = [[record(node, "i-1", "RUNNING")]]
    gw = GatewayManager()
    out, r = gw.launch_node(AWS, type_def(0), sd.CloudInstanceConfig(8, instance_template=object()), "A", "ann",
                            wait_until_ready=True, wait_until_cloud_provider_ready=True)
    assert r.success and r.msg == "Launched new node"
    assert out is not made and out is gw.cloud_manager.node_list[0] and out.ready is True
    assert ops(backend) == ["launch_node", "list_instances", "list_instances", "list_instances"]
    assert backend.calls[0][1]["wait_until_cloud_provider_ready"] is True
    assert sleeps[0] == []  # no initial pause after the cloud's own check


def test_launch_whose_wait_gives_up(backend, node, sleeps, monkeypatch):
    monkeypatch.setattr(gm, "datetime", Clock(600))
    backend.launch_answer = (record(node, "i-1", "PENDING")(), OPResult(success=True))
    backend.listings = [[record(node, "i-1", "STARTING")]]
    out, r = GatewayManager().launch_node(AWS, type_def(0), sd.CloudInstanceConfig(8, instance_template=object()),
                                          wait_until_ready=True)
    assert r.success and out.state == sd.NodeState.STARTING and out.ready is False
    assert 30 in sleeps[0]  # the default initial pause
