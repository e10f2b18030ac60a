"""The local container back end over the fake container engine."""
import datetime
import os
import threading

import pytest

import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from tests.sky_node._sn_helpers import messages
from moravelcore.base_def import OPResultErrorCode
from moravelcore.runtime_helper import RuntimeHelper
from tests.support.fake_engine import FakeEngine

IMAGE = RuntimeHelper.MVL_CONTAINER_IMAGE_NAME


@pytest.fixture
def engine(tmp_path, monkeypatch, conf):
    eng = FakeEngine(tmp_path / "engine")
    monkeypatch.setenv("PATH", eng.dir + os.pathsep + os.environ["PATH"])
    conf.cnt_eng = "docker"
    return eng


@pytest.fixture
def local(conf):
    m = sn.LocalContainerNodeManager()
    m.runtime_helper.base_conf = conf
    return m


def _join():
    for t in [t for t in threading.enumerate() if t.name == "moravel-container-engine"]:
        t.join(30)
        assert not t.is_alive()


@pytest.mark.parametrize("region, auth, username", [(None, None, None), ("r", sd.AWSCloudAuth(), "ann")])
def test_listing(local, engine, region, auth, username):
    assert local.list_instances(region=region, auth=auth, username=username) == []
    engine.add_container(IMAGE + ":1.0.0", running=False)
    (node,) = local.list_instances(region=region, auth=auth, username=username)
    assert (type(node), node.instance_id, node.state) == (sd.LocalTestSkyNode, "localhost", sd.NodeState.STOPPED)
    engine.load()
    engine.state["containers"][0]["running"] = True
    engine._save()
    assert local.list_instances(region=region)[0].state == sd.NodeState.RUNNING


def test_unreachable_engine_lists_nothing(local, conf):
    conf.cnt_eng = "no-such-engine-xyz"
    assert local.list_instances(region=None) == []
    assert local.list_instance_templates(region=None, auth=None) == []


def test_launch_runs_latest_whatever_the_template(local, engine, home):
    (home / "moravel").mkdir()
    tmpl = sd.InstanceTemplate("23.5.0", "23.5.0", sd.InstanceTemplatePayType.DEV, None, None, version="23.5.0")
    cfg = sd.CloudInstanceConfig(40, instance_template=tmpl)
    node, res = local.launch_node(region=sd.CloudRegions.get_local_container_region(), instance_type_def=None,
                                  instance_config=cfg, auth=None, username="ann")
    assert res.success and node.state == sd.NodeState.STARTING and node.instance_id == "localhost"
    (argv,) = engine.argvs()
    assert argv[1] == "run" and argv[-1] == IMAGE + ":latest"
    # a second launch is refused by the engine: no node, the error result
    node, res = local.launch_node(region=None, instance_type_def=None, instance_config=cfg)
    assert node is None and res.msg == f"Error occurred while running container image : {IMAGE}:latest."


def test_dry_run_runs_nothing(local, engine):
    node, res = local.launch_node(region=None, instance_type_def=None, instance_config=None, dry_run=True)
    assert node is None and res.status == "error" and res.error_code == OPResultErrorCode.DRY_RUN_OPERATION
    assert engine.calls() == []


def test_start_reboot_stop_terminate(local, engine, moravel_records):
    engine.add_container(IMAGE + ":1.0.0", running=False)
    assert local.start_node(region=None, auth=None, instance_id="localhost") is None
    _join()
    local.start_node(region=None, auth=None, instance_id=None, reboot=True)
    _join()
    local.stop_node(region=None, auth=None, instance_id="localhost")
    _join()
    assert local.terminate_node(region=None, auth=None, instance_id="localhost") is None
    assert engine.argvs() == [["docker", "start", "moravel"], ["docker", "restart", "moravel"],
                              ["docker", "stop", "moravel"], ["docker", "rm", "-f", "moravel"]]
    import subprocess
    with pytest.raises(subprocess.CalledProcessError):  # nothing left to remove
        local.terminate_node(region=None, auth=None, instance_id="localhost")
    assert messages(moravel_records, "ERROR") == ["Error occurred while deleting moravel container"]


@pytest.mark.parametrize("op", ["start_node", "stop_node", "terminate_node"])
def test_instance_id_must_be_text(local, op):
    local.runtime_helper = None  # nothing may be reached
    with pytest.raises(TypeError, match="instance_id"):
        getattr(local, op)(region=None, auth=None, instance_id=5)


def test_templates_from_the_versions(local, engine):
    for tag, iid in (("23.5.0", "aaa"), ("latest", "bbb")):
        engine.add_image(IMAGE, tag, iid)
    before = datetime.datetime.now()
    got = local.list_instance_templates(region=None, auth=None)
    after = datetime.datetime.now()
    assert [(t.instance_template_id, t.name, t.version, t.product_pay_type, t.is_gpu, t.min_app_version,
             t.rec_app_version) for t in got] == [
        ("23.5.0", "23.5.0", "23.5.0", sd.InstanceTemplatePayType.DEV, False, None, None),
        ("latest", "latest", "latest", sd.InstanceTemplatePayType.DEV, False, None, None)]
    assert all(before <= t.created_date <= after and t.created_date.tzinfo is None for t in got)
    assert all(t.region.cloud == "local" and t.region.name == "container" for t in got)
    assert [t.name for t in local.list_instance_templates(region=None, auth=None, is_public=False)] == [
        "23.5.0", "latest"]
