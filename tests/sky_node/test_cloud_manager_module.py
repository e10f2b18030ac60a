"""The shape of the sky_node module: what loading binds and in which order,
its five classes and one lock, and the signature of every CloudManager
operation."""
import importlib
import inspect
import threading

import pytest

import moravelcore.sky_node as sn

P = inspect.Parameter

IMPORTED = [
    ("datetime", "datetime", "datetime"), ("logging", "logging", None), ("threading", "threading", None),
    ("BotoCoreError", "botocore.exceptions", "BotoCoreError"), ("ClientError", "botocore.exceptions", "ClientError"),
    ("Session", "boto3", "Session"), ("BaseClient", "botocore.client", "BaseClient"),
    ("PingRequest", "moravelcore.req_def", "PingRequest"),
    ("SkyConfManager", "moravelcore.sky_conf", "SkyConfManager"),
    *[(n, "moravelcore.sky_def", n) for n in (
        "CloudInstanceTypeDef", "CloudRegionDef", "CloudInstanceConfig", "CloudInstances", "CloudAuth",
        "AWSCloudAuth", "SkyNode", "AWSSkyNode", "NodeState", "SecurityGroupRule", "SecurityGroupRules",
        "InstanceTemplate", "MpSubscription", "CpuPaygMpSubscription", "InstanceTemplatePayType",
        "GpuPaygMpSubscription", "CpuByolMpSubscription", "GpuByolMpSubscription", "CloudRegions")],
    ("base_conf_glbl", "moravelcore.base_conf", "base_conf_glbl"),
    ("log_manager_glbl", "moravelcore.base_conf", "log_manager_glbl"),
    *[(n, "moravelcore.base_def", n) for n in ("OPResult", "OPResultErrorCode", "SdkInteraction")],
    ("RuntimeHelper", "moravelcore.runtime_helper", "RuntimeHelper"),
    ("ObjectMetaTextUtil", "moravelcore.util", "ObjectMetaTextUtil"),
    ("WebSocketClient", "moravelcore.sock_client", "WebSocketClient"),
]
DEFINED = ["NodeManager", "SkyNodeManager", "aws_node_manager_client_lock", "AWS_TRUSTED_IMAGE_OWNERS",
           "AWSNodeManager", "LocalContainerNodeManager", "CloudManager"]


def test_load_order():
    names = [n for n in vars(sn) if not n.startswith("__")]
    assert names == [n for n, _, _ in IMPORTED] + DEFINED


@pytest.mark.parametrize("name, home, home_name", IMPORTED, ids=[n for n, _, _ in IMPORTED])
def test_bound_names_are_the_home_objects(name, home, home_name):
    src = importlib.import_module(home)
    assert getattr(sn, name) is (src if home_name is None else getattr(src, home_name))


def test_five_classes_one_lock():
    own = [n for n, v in vars(sn).items() if isinstance(v, type) and v.__module__ == "moravelcore.sky_node"]
    assert own == ["NodeManager", "SkyNodeManager", "AWSNodeManager", "LocalContainerNodeManager", "CloudManager"]
    lock_type = type(threading.Lock())
    assert [n for n, v in vars(sn).items() if isinstance(v, lock_type)] == ["aws_node_manager_client_lock"]
    assert sn.CloudManager.__bases__ == (object,) and type(sn.CloudManager) is type


def test_class_constant_and_property():
    assert sn.CloudManager.moravel_security_group_name == "moravel-security-group"
    cm = sn.CloudManager()
    assert cm.moravel_security_group_name == "moravel-security-group"
    assert isinstance(vars(sn.CloudManager)["has_free_tier"], property)
    with pytest.raises(AttributeError):
        cm.has_free_tier = True
    assert cm.has_free_tier is False
    for name in ("_get_node_manager", "_CloudManager__extract_instance_template"):
        assert isinstance(vars(sn.CloudManager)[name], staticmethod)


# Part of the public interface: each operation's parameters in order, with
# their defaults ("" for none).
SIGNATURES = [
    ("__init__", "sdk_interaction=None"),
    ("get_ready_node_next_in_line", ""),
    ("add_to_sock_client_pool", "sock_client"),
    ("get_from_sock_client_pool", "node_uuid"),
    ("find_node_by_instance_id", "instance_id"),
    ("find_node_by_uuid", "uuid"),
    ("_change_node_state", "instance_id, node_state"),
    ("_set_node_list", "node_list"),
    ("refresh_node_list", "region, auth=None, username=None"),
    ("_get_node_manager", "region"),
    ("launch_node", "region, auth, instance_type_def, instance_config, username, "
                    "wait_until_cloud_provider_ready=False"),
    ("try_launching_node", "region, auth, instance_type_def, instance_config, wait_until_cloud_provider_ready=False"),
    ("list_instances", "region, auth=None, username=None"),
    ("start_node", "region, auth, instance_id, wait_until_cloud_provider_ready=False, reboot=False"),
    ("stop_node", "region, auth, instance_id"),
    ("terminate_node", "region, auth, instance_id"),
    ("create_key_pair", "region, auth, key_pair_name, username"),
    ("delete_key_pair", "region, auth, key_pair_name"),
    ("list_current_instance_templates", "region, auth=None, is_public=True"),
    ("get_default_instance_template", "region, auth, mp_subscription"),
    ("_CloudManager__extract_instance_template", "instance_templates, pay_type, is_gpu"),
]
STATIC = {"_get_node_manager", "_CloudManager__extract_instance_template"}


def test_operations_in_definition_order():
    members = [n for n in vars(sn.CloudManager) if not n.startswith("__") or n == "__init__"]
    want = [n for n, _ in SIGNATURES]
    assert members == ["moravel_security_group_name", "__init__", "has_free_tier"] + want[1:]


@pytest.mark.parametrize("name, text", SIGNATURES, ids=[n for n, _ in SIGNATURES])
def test_signature(name, text):
    params = list(inspect.signature(getattr(sn.CloudManager, name)).parameters.values())
    if name not in STATIC:
        assert params[0].name == "self"
        params = params[1:]
    want = [p.strip() for p in text.split(",")] if text else []
    got = [p.name if p.default is P.empty else f"{p.name}={p.default!r}" for p in params]
    assert got == want
    assert all(p.kind is P.POSITIONAL_OR_KEYWORD for p in params)


def test_every_parameter_by_name():
    import moravelcore.sky_def as sd
    region = sd.CloudRegionDef("gcp", "x", "y", "z")
    cm = sn.CloudManager()
    assert cm.find_node_by_uuid(uuid=None) is None
    with pytest.raises(NotImplementedError):
        sn.CloudManager._get_node_manager(region=region)
    with pytest.raises(NotImplementedError):
        cm.start_node(region=region, auth=None, instance_id="i", wait_until_cloud_provider_ready=False, reboot=False)
    assert sn.CloudManager._CloudManager__extract_instance_template(instance_templates=[], pay_type=None,
                                                                    is_gpu=False) is None


@pytest.mark.parametrize("missing", ["boto3", "moravelcore.sky_conf", "moravelcore.sock_client"])
def test_a_missing_import_fails_the_load(missing):
    from tests.support.fresh import run_fresh
    r = run_fresh(f"import sys\nsys.modules[{missing!r}] = None\n"
                  "try:\n    import moravelcore.sky_node\nexcept ImportError as e:\n    print('refused', e.name)\n"
                  "print('moravelcore.sky_node' in sys.modules)")
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["refused", missing, "False"]
