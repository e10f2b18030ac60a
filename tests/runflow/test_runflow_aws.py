"""Node set-up from task parameters on moto EC2 in-process (fake credentials):
the parameter checks before any cloud call, a launch with the gateway's
readiness wait patched (moto addresses do not resolve), terminate."""
import os
import stat
from pathlib import Path

import boto3
import pytest

from moravelcore import sky_def as sd
from moravelcore.base_conf import base_conf_glbl
from moravelcore.gateway_manager import GatewayManager
from moravelcore.host_files_mgr import InstanceFilesManager
from moravelcore.keypair_store import KeyPairManager
from moravelcore.runflow import DataPipelineInternal as P
from tests.support.moto_aws import aws  # noqa: F401

AMI = "ami-12c6146b"  # one of moto's bundled images
BASE = {"region_name": "us-east-1", "instance_type": "m5.large", "disk_size": "100", "user_name": "ann",
        "access_key_id": "testing", "secret_access_key": "testing"}


def with_(**kw):
    d = dict(BASE)
    for k, v in kw.items():
        if v is KeyError:
            d.pop(k)
        else:
            d[k] = v
    return d


@pytest.fixture
def no_cloud(monkeypatch):
    def refuse(*a, **k):
        raise AssertionError("no cloud call, certificate or key pair expected")
    monkeypatch.setattr(GatewayManager, "launch_node", refuse)
    monkeypatch.setattr(KeyPairManager, "get_latest_key_pair_name_and_path", refuse)
    import moravelcore.tls_cache_mgr as t
    monkeypatch.setattr(t.SSLSessionManager, "get_final_package", refuse)


@pytest.mark.parametrize("params,exc,text", [
    (with_(region_name=KeyError), KeyError, "region_name"),
    (with_(user_name=KeyError), KeyError, "user_name"),
    (with_(disk_size="100.5"), ValueError, "invalid literal"),
    (with_(disk_size="abc"), ValueError, "invalid literal"),
    (with_(access_key_id=""), AssertionError, "^access_key_id / secret_access_key not provided$"),
    (with_(secret_access_key=5), TypeError, "has no len"),
    (with_(cloud="GCP"), AssertionError, "^Only AWS cloud is supported$"),
    (with_(cloud="aws"), OSError, "^Cloud : aws is not supported$"),
    (with_(region_name="US-EAST-1"), AttributeError, "^Region Name : US-EAST-1 could not recognised$"),
    (with_(region_name="container"), AttributeError, "could not recognised"),
    (with_(instance_type="local.container"), AttributeError, "^Instance Type Name : local.container could not"),
    (with_(region_name=5), TypeError, "^Argument 'region_name' has incorrect type \\(expected str, got int\\)$"),
    ("x", TypeError, "expected dict, got str"),
    (None, TypeError, "'NoneType' object is not iterable"),
])
def test_task_parameters_refused_before_any_cloud_call(no_cloud, tmp_path, params, exc, text):
    before = set(os.listdir(base_conf_glbl.get_instances_dir()))
    with pytest.raises(exc, match=text):
        P.setup_node(params)
    assert set(os.listdir(base_conf_glbl.get_instances_dir())) == before


def test_try_local_svc_values(no_cloud, monkeypatch):
    asked = []
    monkeypatch.setattr(P, "is_local_moravel_svc_active", staticmethod(lambda: asked.append(1) or False))
    for v in ("yes", "1", " true", False):
        with pytest.raises(KeyError):
            P.setup_node({"try_local_svc": v})
    assert asked == []
    for v in (True, "TrUe"):
        with pytest.raises(KeyError):
            P.setup_node({"try_local_svc": v})
    assert asked == [1, 1]
    monkeypatch.setattr(P, "is_local_moravel_svc_active", staticmethod(lambda: True))
    d = P.setup_node({"try_local_svc": "true"})
    assert d["auth"] == {"cloud": "local"} and d["node"]["instance_type_name"] == "local.container"


@pytest.fixture
def launchable(aws, monkeypatch):  # noqa: F811
    seen = {}

    def template(self, region, auth, is_gpu):
        seen["is_gpu"] = is_gpu
        return sd.InstanceTemplate(AMI, "MORAVEL_AI_CPU_v_1.0.0_min_app_v_1.0.0_rec_app_v_1.0.0 2024-01-01_00_00_00",
                                   sd.InstanceTemplatePayType.DEV, None, None)

    def ready(self, **kw):
        seen["ready"] = kw
        return True
    monkeypatch.setattr(GatewayManager, "_get_default_instance_template", template)
    monkeypatch.setattr(GatewayManager, "wait_until_node_to_be_ready", ready)
    return seen


def ec2():
    return boto3.client("ec2", region_name="us-east-1")


def test_launch_and_terminate_on_moto(launchable):
    conf = P.launch_node(with_(instance_name="runflow test"))
    assert isinstance(conf, sd.ActiveNodeConfig)
    d = conf.to_dict()
    assert d["auth"]["aws_access_key_id"] == "testing" and d["auth"]["aws_session_token"] is None
    node = d["node"]
    (inst,) = [i for r in ec2().describe_instances()["Reservations"] for i in r["Instances"]]
    assert inst["InstanceId"] == node["instance_id"] and inst["InstanceType"] == "m5.large"
    assert inst["KeyName"] == node["key_pair_name"] and "-tmp-" in node["key_pair_name"]
    tags = {t["Key"]: t["Value"] for t in inst.get("Tags", [])}
    assert "runflow test" in tags.values() and node["uuid"] in tags.values()
    vol = ec2().describe_volumes()["Volumes"]
    assert any(v["Size"] == 100 for v in vol)
    assert launchable["is_gpu"] is False and launchable["ready"]["wait_until_cloud_provider_ready"] is False
    root, user, kp = InstanceFilesManager().get_certificate_full_paths(node["uuid"])
    assert "BEGIN CERTIFICATE" in Path(root).read_text() and "PRIVATE KEY" in Path(user).read_text()
    assert stat.S_IMODE(os.stat(kp).st_mode) & 0o077 == 0
    kpm = KeyPairManager(base_conf_glbl.get_key_pairs_dir())
    assert kpm.is_key_pair_temp(node["key_pair_name"])

    pipe = P()
    pipe.connect_to_existing_node(d)
    pipe.terminate_active_node()
    state = ec2().describe_instances(InstanceIds=[node["instance_id"]])["Reservations"][0]["Instances"][0]["State"]
    assert state["Name"] in ("shutting-down", "terminated")
    assert node["key_pair_name"] not in {k["KeyName"] for k in ec2().describe_key_pairs()["KeyPairs"]}
    assert not kpm.is_key_pair_temp(node["key_pair_name"])


def test_failing_terminate_keeps_the_key_pair(launchable, monkeypatch):
    d = P.setup_node(BASE)
    name = d["node"]["key_pair_name"]

    def boom(self, **kw):
        raise RuntimeError("cloud down")
    monkeypatch.setattr(GatewayManager, "terminate_node", boom)
    with pytest.raises(RuntimeError, match="cloud down"):
        P.terminate_node(d)
    assert name in {k["KeyName"] for k in ec2().describe_key_pairs()["KeyPairs"]}


def test_failed_launch_names_the_uuid(launchable, monkeypatch):
    from moravelcore.base_def import OPResult
    monkeypatch.setattr(GatewayManager, "launch_node", lambda self, **kw: (None, OPResult(error=True, msg="no")))
    with pytest.raises(SystemError, match=r"^Couldn't launch node\. Error : no None\nNew node uuid: [0-9a-f-]{36}$"):
        P.launch_node(BASE)
    monkeypatch.setattr(GatewayManager, "launch_node", lambda self, **kw: (None, OPResult(success=True)))
    with pytest.raises(SystemError, match="without a node record"):
        P.launch_node(BASE)
