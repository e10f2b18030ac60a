"""Node operations through the region's back end: moto for AWS, the fake
container engine for the local region, scripted back ends put on the module
where the call itself is the point."""
import os
import subprocess
import threading

import boto3
import pytest
from botocore.exceptions import ClientError

import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from moravelcore.runtime_helper import RuntimeHelper
from moravelcore.sky_def import NodeState
from tests.support.fake_engine import FakeEngine

AMI = "ami-12c6146b"  # one of moto's bundled images
LOCAL = sd.CloudRegions.get_local_container_region()


def _ec2():
    return boto3.client("ec2", region_name="us-east-1")


def _run(user="ann"):
    tags = [{"ResourceType": "instance", "Tags": [{"Key": "moravel_username", "Value": user},
                                                  {"Key": "moravel_uuid", "Value": "u-" + user}]}]
    (i,) = _ec2().run_instances(ImageId=AMI, MinCount=1, MaxCount=1, InstanceType="t3.micro",
                                TagSpecifications=tags)["Instances"]
    return i["InstanceId"]


def _state(iid):
    return _ec2().describe_instances(InstanceIds=[iid])["Reservations"][0]["Instances"][0]["State"]["Name"]


class Seen:
    """What each back-end call saw of the node in the cloud manager's list when it began."""

    def __init__(self):
        self.calls, self.made = [], []


@pytest.fixture
def seen(monkeypatch):
    """AWSNodeManager replaced on the module by a subclass that notes the node's state at each call."""
    s = Seen()
    s.cm = sn.CloudManager()
    real = sn.AWSNodeManager

    class Watching(real):
        def __init__(self):
            super().__init__()
            s.made.append(self)

        def _note(self, op, instance_id):
            node = s.cm.find_node_by_instance_id(instance_id)
            s.calls.append((op, node.state if node else None))

        def start_node(self, region, auth, instance_id, wait_until_cloud_provider_ready=False, reboot=False):
            self._note("start", instance_id)
            return super().start_node(region, auth, instance_id, wait_until_cloud_provider_ready, reboot)

        def stop_node(self, region, auth, instance_id):
            self._note("stop", instance_id)
            return super().stop_node(region, auth, instance_id)

        def terminate_node(self, region, auth, instance_id):
            self._note("terminate", instance_id)
            return super().terminate_node(region, auth, instance_id)

    monkeypatch.setattr(sn, "AWSNodeManager", Watching)
    return s


def test_node_life_on_moto(aws, region, auth, seen):
    cm = seen.cm
    iid = _run()
    _run("bob")
    listed = cm.list_instances(region, auth, "ann")
    assert [(n.instance_id, n.state, type(n)) for n in listed] == [(iid, NodeState.RUNNING, sd.AWSSkyNode)]
    assert cm.node_list == []  # listing leaves the registry alone
    cm._set_node_list(listed)
    node = listed[0]

    assert cm.stop_node(region, auth, iid) is None
    assert node.state == NodeState.STOPPING and _state(iid) in ("stopping", "stopped")
    assert cm.start_node(region=region, auth=auth, instance_id=iid) is None
    assert node.state == NodeState.STARTING and _state(iid) in ("pending", "running")
    node.state = NodeState.RUNNING
    cm.start_node(region, auth, iid, False, True)  # a reboot is marked as a start
    assert node.state == NodeState.STARTING
    cm.terminate_node(region, auth, iid)
    assert node.state == NodeState.SHUTTING_DOWN and _state(iid) in ("shutting-down", "terminated")
    # each back end saw the state from before its call: the mark comes after it returns
    assert seen.calls == [("stop", NodeState.RUNNING), ("start", NodeState.STOPPING), ("start", NodeState.RUNNING),
                          ("terminate", NodeState.STARTING)]
    assert len({id(m) for m in seen.made}) == len(seen.made) == 5  # one back end per call (the listing too)
    assert cm.node_list is listed


def test_stop_of_an_unlisted_instance_still_stops_it(aws, region, auth, seen):
    iid, other = _run(), _run("bob")
    cm = seen.cm
    keep = cm.list_instances(region, auth, "bob")
    cm._set_node_list(keep)
    cm.stop_node(region, auth, iid)
    assert _state(iid) in ("stopping", "stopped")
    assert cm.node_list is keep and [n.state for n in keep] == [NodeState.RUNNING]


def test_refused_operation_leaves_the_state(aws, region, auth, seen):
    cm = seen.cm
    ghost = sd.AWSSkyNode(region, "i-0123456789abcdef0", None, "u", "n", "d", NodeState.RUNNING)
    cm._set_node_list([ghost])
    for op in (cm.terminate_node, cm.stop_node, cm.start_node):
        with pytest.raises(ClientError, match="InvalidInstanceID"):
            op(region, auth, ghost.instance_id)
    assert ghost.state == NodeState.RUNNING and not cm.node_list_lock.locked()


def test_launch_on_moto_leaves_the_list(aws, region, auth):
    cm = sn.CloudManager()
    before = cm.node_list
    tmpl = sd.InstanceTemplate(AMI, "MORAVEL_AI_CPU_v_1.0.0_min_app_v_1.0.0_rec_app_v_1.0.0 2024-01-01_00_00_00",
                               sd.InstanceTemplatePayType.DEV, None, None)
    config = sd.CloudInstanceConfig(40, key_pair_name=None, instance_template=tmpl, name="node one")
    node, res = cm.launch_node(region, auth, sd.CloudInstances.instance_type_list[0], config, "ann")
    assert res.success and node.instance_id.startswith("i-")
    assert _state(node.instance_id) in ("pending", "running")
    assert cm.node_list is before and before == []
    assert [n.instance_id for n in cm.list_instances(region, auth, "ann")] == [node.instance_id]


def test_key_pairs_on_moto(aws, region, auth):
    cm = sn.CloudManager()
    material, res = cm.create_key_pair(region, auth, "kp-ann", "ann")
    assert res.success and "PRIVATE KEY" in material
    assert [k["KeyName"] for k in _ec2().describe_key_pairs()["KeyPairs"]] == ["kp-ann"]
    assert cm.delete_key_pair(region=region, auth=auth, key_pair_name="kp-ann") is None
    assert _ec2().describe_key_pairs()["KeyPairs"] == []


# ---- the local region over the fake container engine ------------------------

@pytest.fixture
def engine(tmp_path, monkeypatch):
    eng = FakeEngine(tmp_path / "engine")
    monkeypatch.setenv("PATH", eng.dir + os.pathsep + os.environ["PATH"])
    eng.add_container(RuntimeHelper.MVL_CONTAINER_IMAGE_NAME + ":1.0.0", running=False)
    return eng


def _engine_threads_done():
    for t in [t for t in threading.enumerate() if t.name == "moravel-container-engine"]:
        t.join(30)
        assert not t.is_alive()


def test_local_node_life(engine):
    cm = sn.CloudManager()
    (node,) = cm.list_instances(LOCAL)
    assert (node.instance_id, node.state) == ("localhost", NodeState.STOPPED)
    cm._set_node_list([node])
    cm.start_node(LOCAL, None, "localhost")
    _engine_threads_done()
    assert node.state == NodeState.STARTING
    cm.stop_node(LOCAL, None, "localhost")
    _engine_threads_done()
    assert node.state == NodeState.STOPPING
    cm.terminate_node(LOCAL, None, "localhost")
    assert node.state == NodeState.SHUTTING_DOWN
    assert [a[1] for a in engine.argvs() if a[1] != "ps"] == ["start", "stop", "rm"]


def test_local_refusal_leaves_the_state(engine):
    cm = sn.CloudManager()
    (node,) = cm.list_instances(LOCAL)
    cm._set_node_list([node])
    engine.set(codes={"rm": 1})
    with pytest.raises(subprocess.CalledProcessError):
        cm.terminate_node(LOCAL, None, "localhost")
    assert node.state == NodeState.STOPPED


def test_key_pairs_are_refused_on_the_local_region(engine, monkeypatch):
    called = []

    class WithKeys(sn.LocalContainerNodeManager):
        def create_key_pair(self, *a):
            called.append("create")

        def delete_key_pair(self, *a):
            called.append("delete")

    monkeypatch.setattr(sn, "LocalContainerNodeManager", WithKeys)
    cm = sn.CloudManager()
    with pytest.raises(AssertionError, match="^Creating key pair is only supported for Cloud regions$"):
        cm.create_key_pair(LOCAL, None, "kp", "ann")
    with pytest.raises(AssertionError, match="^Deleting key pair is only supported for Cloud regions$"):
        cm.delete_key_pair(LOCAL, None, "kp")
    assert called == [] and engine.calls() == []


# ---- the back-end choice and the calls it receives ---------------------------

class Script(sn.AWSNodeManager):
    """A back end that records each call exactly as received and answers with a sentinel."""
    log = []

    def __init__(self):
        super().__init__()
        Script.log.append(("made", self))  # kept alive: ids stay distinct

    def _rec(self, op, *a, **kw):
        Script.log.append((op, a, kw))
        return ("answer", op)

    def launch_node(self, *a, **kw):
        return self._rec("launch_node", *a, **kw)

    def list_instances(self, *a, **kw):
        return self._rec("list_instances", *a, **kw)

    def start_node(self, *a, **kw):
        return self._rec("start_node", *a, **kw)

    def stop_node(self, *a, **kw):
        return self._rec("stop_node", *a, **kw)

    def terminate_node(self, *a, **kw):
        return self._rec("terminate_node", *a, **kw)

    def create_key_pair(self, *a, **kw):
        return self._rec("create_key_pair", *a, **kw)

    def delete_key_pair(self, *a, **kw):
        return self._rec("delete_key_pair", *a, **kw)

    def list_instance_templates(self, *a, **kw):
        return self._rec("list_instance_templates", *a, **kw)


@pytest.fixture
def script(monkeypatch):
    Script.log = []
    monkeypatch.setattr(sn, "AWSNodeManager", Script)
    return Script


R = sd.CloudRegions.find("AWS", "us-east-1")


@pytest.mark.parametrize("call, received, result", [
    (lambda cm: cm.launch_node(R, "A", "T", "C", "ann"),
     ("launch_node", (), dict(region=R, auth="A", instance_type_def="T", instance_config="C", username="ann",
                              wait_until_cloud_provider_ready=False)), ("answer", "launch_node")),
    (lambda cm: cm.launch_node(R, "A", "T", "C", None, "w"),
     ("launch_node", (), dict(region=R, auth="A", instance_type_def="T", instance_config="C", username=None,
                              wait_until_cloud_provider_ready="w")), ("answer", "launch_node")),
    (lambda cm: cm.list_instances(R),
     ("list_instances", (), dict(region=R, auth=None, username=None)), ("answer", "list_instances")),
    (lambda cm: cm.start_node(R, "A", "i-1"),
     ("start_node", (), dict(region=R, auth="A", instance_id="i-1", wait_until_cloud_provider_ready=False,
                             reboot=False)), None),
    (lambda cm: cm.start_node(R, "A", "i-1", True, True),
     ("start_node", (), dict(region=R, auth="A", instance_id="i-1", wait_until_cloud_provider_ready=True,
                             reboot=True)), None),
    (lambda cm: cm.stop_node(R, "A", "i-1"), ("stop_node", (), dict(region=R, auth="A", instance_id="i-1")), None),
    (lambda cm: cm.terminate_node(R, "A", "i-1"),
     ("terminate_node", (), dict(region=R, auth="A", instance_id="i-1")), None),
    (lambda cm: cm.create_key_pair(R, "A", "kp", "ann"),
     ("create_key_pair", (R, "A", "kp", "ann"), {}), ("answer", "create_key_pair")),
    (lambda cm: cm.delete_key_pair(R, "A", "kp"),
     ("delete_key_pair", (R, "A", "kp"), {}), ("answer", "delete_key_pair")),
])
def test_what_the_back_end_receives(script, call, received, result):
    cm = sn.CloudManager()
    assert call(cm) == result
    assert [e[0] for e in script.log] == ["made", received[0]] and script.log[1] == received


def test_each_operation_makes_its_own_back_end(script):
    cm = sn.CloudManager()
    cm.list_instances(R)
    cm.list_instances(R)
    made = [e[1] for e in script.log if e[0] == "made"]
    assert len(made) == 2 and made[0] is not made[1]
    assert isinstance(sn.CloudManager._get_node_manager(R), Script)
    assert isinstance(sn.CloudManager._get_node_manager(region=LOCAL), sn.LocalContainerNodeManager)


@pytest.mark.parametrize("cloud", ["aws", "Aws", "AWS ", "LOCAL", "Local", "gcp", ""])
def test_unsupported_cloud(script, cloud):
    region = sd.CloudRegionDef(cloud, "us-east-1", "x", "y")
    node = sd.AWSSkyNode(R, "i-1", None, "u", "n", "d", NodeState.RUNNING)
    cm = sn.CloudManager()
    cm._set_node_list([node])
    calls = [lambda: sn.CloudManager._get_node_manager(region), lambda: cm.list_instances(region),
             lambda: cm.launch_node(region, None, None, None, "ann"), lambda: cm.start_node(region, None, "i-1"),
             lambda: cm.stop_node(region, None, "i-1"), lambda: cm.terminate_node(region, None, "i-1"),
             lambda: cm.create_key_pair(region, None, "kp", "ann"), lambda: cm.delete_key_pair(region, None, "kp"),
             lambda: cm.try_launching_node(region, None, None, None),
             lambda: cm.list_current_instance_templates(region),
             lambda: cm.get_default_instance_template(region, None, sd.CpuPaygMpSubscription())]
    for c in calls:
        with pytest.raises(NotImplementedError) as ei:
            c()
        assert str(ei.value) == f"Cloud Region {cloud} is not supported"
    assert script.log == [] and node.state == NodeState.RUNNING


@pytest.mark.parametrize("call, name", [
    (lambda cm: cm.start_node(R, None, 5), "instance_id"),
    (lambda cm: cm.stop_node(R, None, instance_id=["i-1"]), "instance_id"),
    (lambda cm: cm.terminate_node(R, None, 1.0), "instance_id"),
    (lambda cm: cm.launch_node(R, None, None, None, 7), "username"),
    (lambda cm: cm.create_key_pair(R, None, 1, "ann"), "key_pair_name"),
    (lambda cm: cm.create_key_pair(R, None, "kp", b"ann"), "username"),
    (lambda cm: cm.delete_key_pair(R, None, key_pair_name=3), "key_pair_name"),
])
def test_text_parameters_are_checked_before_anything_runs(script, call, name):
    with pytest.raises(TypeError, match=rf"^Argument '{name}' has incorrect type \(expected str, got "):
        call(sn.CloudManager())
    assert script.log == []
