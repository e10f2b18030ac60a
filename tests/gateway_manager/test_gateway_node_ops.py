"""Node operations: the default image, the launch probe, start, reboot and stop,
termination, the service restart and the replication."""
import datetime
import logging
import os

import pytest

import moravelcore.sky_def as sd
from tests.gateway_manager._gw_helpers import AWS, ops, record
from moravelcore import base_conf
from moravelcore.base_def import OPResult, OPResultErrorCode
from moravelcore.gateway_manager import GatewayManager
from moravelcore.host_files_mgr import InstanceFilesManager
from tests.support.log_stream import ROOT, log_fixture
from tests.support.node_workers import drain_pool, join_gateway_threads
from tests.support.worker_node import Result

PAYG, BYOL, DEV = (sd.InstanceTemplatePayType.MP_PAYG, sd.InstanceTemplatePayType.MP_BYOL,
                   sd.InstanceTemplatePayType.DEV)
NO_TEMPLATE = "No Default Instance template found. Please select an instance template."


def tpl(tid, pay, gpu, day):
    return sd.InstanceTemplate(tid, tid, pay, datetime.datetime(2026, 1, day), AWS, is_gpu=gpu)


LISTING = [tpl("cpu-old", PAYG, False, 1), tpl("cpu-new", PAYG, False, 5), tpl("gpu", PAYG, True, 6),
           tpl("cpu-byol", BYOL, False, 9), tpl("gpu-dev", DEV, True, 10)]


@pytest.fixture
def dev_switch(monkeypatch):
    state = {"on": False}
    monkeypatch.setattr(type(base_conf.base_conf_glbl), "development_settings__use_development_ami",
                        property(lambda self: state["on"]))
    return state


@pytest.mark.parametrize("dev,listing,is_gpu,expected", [
    (False, LISTING, False, "cpu-new"),
    (False, LISTING, True, "gpu"),
    (True, LISTING, False, "cpu-byol"),  # any pay type with the switch on
    (True, LISTING, True, "gpu-dev"),
    (False, [tpl("a", PAYG, False, 3), tpl("b", PAYG, False, 3), tpl("c", PAYG, False, 2)], False, "a"),  # tie
    (False, [tpl("b", BYOL, False, 3), tpl("d", DEV, False, 4)], False, None),
    (False, [tpl("g", PAYG, True, 3)], False, None),
    (True, [], False, None),
])
def test_default_template(backend, dev_switch, moravel_records, dev, listing, is_gpu, expected):
    dev_switch["on"] = dev
    backend.templates = listing
    gw = GatewayManager()
    if expected is None:
        with pytest.raises(SystemError) as ei:
            gw._get_default_instance_template(AWS, "A", is_gpu)
        assert str(ei.value) == NO_TEMPLATE and moravel_records == []
    else:
        chosen = gw._get_default_instance_template(region=AWS, auth="A", is_gpu=is_gpu)
        assert chosen.instance_template_id == expected and any(chosen is t for t in listing)
        assert [m.getMessage() for m in moravel_records] == [f"Instance_template_id: {expected} will be used..."]
    assert backend.calls == [("list_instance_templates", dict(region=AWS, auth="A", is_public=not dev))]


def config(template=None):
    return sd.CloudInstanceConfig(8, instance_template=template)


def type_def(gpu_cores):
    return sd.CloudInstanceTypeDef("AWS", "t.x", 1.0, 2, 4.0, gpu_cores, None, None, [], ["us-east-1"], 0.0)


@pytest.mark.parametrize("gpu_cores,expected", [(0, "cpu-new"), (1, "gpu"), (4, "gpu")])
def test_probe_chooses_and_keeps_the_template(backend, dev_switch, gpu_cores, expected):
    backend.templates = LISTING
    backend.launch_answer = (None, OPResult(error=True, msg="denied"))
    conf = config()
    r = GatewayManager().try_launch_node(AWS, "A", type_def(gpu_cores), conf)
    assert (r.status, r.msg) == ("error", "denied")
    assert conf.instance_template.instance_template_id == expected  # kept though the probe failed
    assert ops(backend) == ["list_instance_templates", "launch_node"]
    launch = backend.calls[1][1]
    assert launch["dry_run"] is True and launch["instance_config"] is conf


def test_probe_with_a_template(backend, dev_switch):
    backend.launch_answer = (None, OPResult(error=True, msg="x", error_code=OPResultErrorCode.DRY_RUN_OPERATION))
    mine = tpl("mine", BYOL, False, 1)
    conf = config(mine)
    r = GatewayManager().try_launch_node(AWS, "A", type_def(3), conf, True)
    assert r.success and conf.instance_template is mine
    assert ops(backend) == ["launch_node"] and backend.calls[0][1]["wait_until_cloud_provider_ready"] is True


def test_probe_without_a_qualifying_template(backend, dev_switch):
    backend.templates = [tpl("b", BYOL, False, 3)]
    conf = config()
    with pytest.raises(SystemError, match=NO_TEMPLATE):
        GatewayManager().try_launch_node(AWS, "A", type_def(0), conf)
    assert conf.instance_template is None and ops(backend) == ["list_instance_templates"]


def test_start_reboot_stop(backend, moravel_records, node):
    gw = GatewayManager()
    gw.cloud_manager._set_node_list([record(node, "i-1", "STOPPED")()])
    gw.start_node(AWS, "A", "i-1")
    gw.start_node(AWS, "A", "i-1", True, reboot=True)
    gw.stop_node(region=AWS, auth="A", instance_id="i-1")
    assert backend.calls == [("start_node", dict(instance_id="i-1", reboot=False, wait_until_cloud_provider_ready=False)),
                             ("start_node", dict(instance_id="i-1", reboot=True, wait_until_cloud_provider_ready=True)),
                             ("stop_node", dict(instance_id="i-1"))]
    assert gw.cloud_manager.node_list[0].state == sd.NodeState.STOPPING
    assert [m.getMessage() for m in moravel_records if m.name == "moravel"] == [
        "start Worker Node operation started", "reboot Worker Node operation started", "Stopping Worker Node started"]
    backend.fail = {"stop_node": RuntimeError("refused by the cloud")}
    with pytest.raises(RuntimeError, match="refused by the cloud"):
        gw.stop_node(AWS, "A", "i-1")


@pytest.mark.parametrize("op", ["start_node", "stop_node", "terminate_node", "wait_until_node_to_be_ready"])
def test_instance_id_must_be_text(backend, op):
    gw = GatewayManager()
    args = (AWS, 5) if op == "wait_until_node_to_be_ready" else (AWS, "A", 5)
    with pytest.raises(TypeError, match="instance_id"):
        getattr(gw, op)(*args)
    assert backend.calls == []


def test_terminate(backend, moravel_records, node):
    gw = GatewayManager()
    known = record(node, "i-1", "RUNNING", uuid="gw-term")()
    folder = InstanceFilesManager().get_instance_dir("gw-term")
    gw.cloud_manager._set_node_list([known])
    assert gw.terminate_node(AWS, "A", "i-1") is None
    assert backend.calls == [("terminate_node", dict(instance_id="i-1"))]
    assert known.state == sd.NodeState.SHUTTING_DOWN and not os.path.exists(folder)
    gw.terminate_node(AWS, "A", "i-1")  # again before a refresh: found, asked again, the folder gone already
    assert ops(backend) == ["terminate_node"] * 2

    # not in the list: the warning, and the instance still ends; no folder is touched
    other = InstanceFilesManager().get_instance_dir("gw-other")
    del moravel_records[:]
    gw.terminate_node(AWS, "A", "i-9")
    gw.terminate_node(AWS, "A", None)  # no id: nothing to end
    assert ops(backend) == ["terminate_node"] * 3 and backend.calls[-1][1] == dict(instance_id="i-9")
    assert [(m.levelname, m.getMessage()) for m in moravel_records if m.name == "moravel"] == [
        ("DEBUG", "Terminating Worker Node started instance_id = i-9"),
        ("WARNING", "Could not find Worker Node with instance i-9 to terminate"),
        ("DEBUG", "Terminating Worker Node started instance_id = None"),
        ("WARNING", "Could not find Worker Node with instance None to terminate")]
    assert os.path.isdir(other)

    backend.fail = {"terminate_node": RuntimeError("api down")}
    again = record(node, "i-2", "RUNNING", uuid="gw-term2")()
    gw.cloud_manager._set_node_list([again])
    folder2 = InstanceFilesManager().get_instance_dir("gw-term2")
    with pytest.raises(RuntimeError):
        gw.terminate_node(AWS, "A", "i-2")
    assert again.state == sd.NodeState.RUNNING and os.path.isdir(folder2)


# ---- over the test Worker Node ----------------------------------------------

def test_restart_node_svc(gateway, workers, node, sky):
    r = gateway.restart_node_svc(sky, "upgrade")
    assert r.success
    (who, req), = workers.restarts
    assert who != 0 and who in sky.worker_id_list and req.restart_reason_to_log == "upgrade"
    gateway.restart_node_svc(sky)
    assert workers.restarts[-1][1].restart_reason_to_log is None
    assert who in workers.live  # the worker is left running: the node may still be at work


def test_restart_without_a_worker(gateway, workers, sky):
    workers.create_reply = Result("error", "no room")
    r = gateway.restart_node_svc(sky)
    assert (r.status, r.msg) == ("error", "no room") and workers.restarts == []


SENTINEL_KEY = "-----BEGIN RSA PRIVATE KEY-----\nS3NT1N3L-k3y-m4t3r14l\n-----END RSA PRIVATE KEY-----\n"


def put_key(uuid, text):
    path = InstanceFilesManager()._get_key_pair_pem_instance_full_path(uuid)
    if os.path.exists(path):
        os.chmod(path, 0o600)
    with open(path, "w") as f:
        f.write(text)
    return path


# Every record of the process at debug level, formatted with its trace (the test node's own log left out).
all_logs = log_fixture(ROOT, entry=logging.Formatter("%(message)s %(exc_text)s").format, skip=("websockets",))


def test_replicate(gateway, workers, node, sky, all_logs, moravel_records):
    source = sd.AWSSkyNode(AWS, "i-src", None, "gw-src", "source-node", "src.example", sd.NodeState.RUNNING)
    put_key("gw-src", SENTINEL_KEY)
    r = gateway.replicate_node(source, sky)
    assert r.success
    (who, req), = workers.replications
    assert who != 0 and who in workers.live  # a worker of its own on the target, left running
    assert (req.source_node_name, req.source_node_dns, req.source_node_pem_data) == (
        "source-node", "src.example", SENTINEL_KEY)
    assert join_gateway_threads() == []
    assert all_logs and not any("S3NT1N3L" in line for line in all_logs)
    assert "S3NT1N3L" not in repr(r) + str(r.msg) + str(r.details)

    put_key("gw-src", "")  # an empty key file still goes
    assert gateway.replicate_node(source, sky).success and workers.replications[-1][1].source_node_pem_data == ""

    assert join_gateway_threads() == []
    for c in drain_pool(gateway.cloud_manager, sky.uuid):
        gateway.kill_worker(sky, c.worker_id, kill_async=False)
    workers.create_reply = Result("error", "no room")  # no worker on the target: worker 0 carries it
    put_key("gw-src", SENTINEL_KEY)
    assert gateway.replicate_node(source, sky).success and workers.replications[-1][0] == 0


def test_replicate_without_a_key(gateway, workers, sky):
    source = sd.AWSSkyNode(AWS, "i-src", None, "gw-nokey", "src", "src.example", sd.NodeState.RUNNING)
    r = gateway.replicate_node(source, sky)
    assert (r.status, r.msg) == ("error", "Unable to find source Worker Node pem data. Replication aborted.")
    assert workers.created == [] and workers.replications == []
