"""Loading the cloud definitions module: imports, class order, bases, tables at import."""
import abc
import datetime
import enum
import threading
import typing
import uuid

from tests.support.fresh import run_fresh

from moravelcore import base_conf, base_def, sky_def, sock_protocol

LOAD_ORDER = ["datetime", "threading", "ABC", "abstractmethod", "Enum", "List", "Optional", "Union", "Tuple",
              "uuid4", "base_conf_glbl", "BaseDef", "SSOException", "SysCmd",
              "CloudRegionDef", "CloudRegions", "CloudInstanceFamily", "CloudInstanceTypeDef", "static_init",
              "CloudInstances", "CloudInstanceConfig", "CloudAuth", "LocalCloudAuth", "AWSCloudAuth",
              "CloudAuthFactory", "NodeState", "SkyNode", "LocalTestSkyNode", "AWSSkyNode", "SkyNodeFactory",
              "ActiveNodeConfig", "SecurityGroupRule", "SecurityGroupRules", "InstanceTemplatePayType",
              "MPSubscriptionType", "MpSubscription", "CpuPaygMpSubscription", "GpuPaygMpSubscription",
              "CpuByolMpSubscription", "GpuByolMpSubscription", "InstanceTemplate"]


def test_globals_are_bound_in_load_order_to_the_real_objects():
    names = [k for k in vars(sky_def) if not k.startswith("__")]
    assert names[:len(LOAD_ORDER)] == LOAD_ORDER
    want = {"datetime": datetime, "threading": threading, "ABC": abc.ABC, "abstractmethod": abc.abstractmethod,
            "Enum": enum.Enum, "List": typing.List, "Optional": typing.Optional, "Union": typing.Union,
            "Tuple": typing.Tuple, "uuid4": uuid.uuid4, "base_conf_glbl": base_conf.base_conf_glbl,
            "BaseDef": base_def.BaseDef, "SSOException": base_def.SSOException, "SysCmd": sock_protocol.SysCmd}
    for name, obj in want.items():
        assert getattr(sky_def, name) is obj, name


def test_classes_have_their_bases_and_module():
    bases = {"CloudRegionDef": (object,), "CloudRegions": (object,), "CloudInstanceFamily": (str, enum.Enum),
             "CloudInstanceTypeDef": (object,), "CloudInstances": (object,), "CloudInstanceConfig": (object,),
             "CloudAuth": (abc.ABC,), "LocalCloudAuth": (sky_def.CloudAuth,), "AWSCloudAuth": (sky_def.CloudAuth,),
             "CloudAuthFactory": (object,), "NodeState": (str, enum.Enum), "SkyNode": (abc.ABC,),
             "LocalTestSkyNode": (sky_def.SkyNode,), "AWSSkyNode": (sky_def.SkyNode,), "SkyNodeFactory": (object,),
             "ActiveNodeConfig": (object,), "SecurityGroupRule": (object,), "SecurityGroupRules": (object,),
             "InstanceTemplatePayType": (str, enum.Enum), "MPSubscriptionType": (str, enum.Enum),
             "MpSubscription": (abc.ABC,), "CpuPaygMpSubscription": (sky_def.MpSubscription,),
             "GpuPaygMpSubscription": (sky_def.MpSubscription,), "CpuByolMpSubscription": (sky_def.MpSubscription,),
             "GpuByolMpSubscription": (sky_def.MpSubscription,), "InstanceTemplate": (object,)}
    assert len(bases) == 26
    for name, b in bases.items():
        cls = getattr(sky_def, name)
        assert cls.__bases__ == b and cls.__module__ == "moravelcore.sky_def" and cls.__qualname__ == name
    assert sky_def.static_init.__module__ == "moravelcore.sky_def"


def test_class_members_in_body_order_with_their_kinds():
    def kinds(cls):
        return [(k, type(v).__name__) for k, v in vars(cls).items() if not k.startswith("__") or k in
                ("__init__", "__str__")]

    assert kinds(sky_def.CloudRegionDef) == [("__init__", "function"), ("to_dict", "function"),
                                             ("from_dict", "staticmethod"), ("__str__", "function"),
                                             ("is_local", "property")]
    assert kinds(sky_def.CloudRegions) == [("region_list", "list"), ("default_region", "staticmethod"),
                                           ("find", "staticmethod"), ("get_local_container_region", "staticmethod")]
    assert kinds(sky_def.CloudInstanceTypeDef) == [("__init__", "function"), ("__str__", "function"),
                                                   ("get_empty", "staticmethod"), ("is_free_tier", "property")]
    assert kinds(sky_def.CloudInstances) == [
        ("instance_type_def_list", "list"), ("instance_type_list", "list"), ("static_init", "classmethod"),
        ("add_dev_instances", "staticmethod"), ("find", "staticmethod"), ("get_local_region", "staticmethod"),
        ("get_default_instance_type_def", "staticmethod"), ("filter", "classmethod")]


def test_cloud_model_members_in_body_order_with_their_kinds():
    def kinds(cls):
        return [(k, type(v).__name__[0]) for k, v in vars(cls).items()
                if not k.startswith("__") and k != "_abc_impl" or k in ("__init__", "__str__", "__eq__")]

    f, s, p = "f", "s", "p"  # function, staticmethod, property
    assert kinds(sky_def.AWSCloudAuth) == [
        ("__init__", f), ("get_ready", f), ("is_ready", p), ("aws_access_key_id", p), ("aws_secret_access_key", p),
        ("aws_session_token", p), ("to_dict", f), ("__str__", f), ("_populate_keys_from_profile", f),
        ("_needs_populating_access_key", f), ("start_sso_login_process", f), ("_start_sso_login_process_sync", f)]
    assert [k for k, _ in kinds(sky_def.SkyNode)] == [
        "__init__", "to_dict", "ready", "is_free_tier", "worker_count", "__str__", "get_ready_description",
        "workers_count", "short_desc", "get_worker_stat", "free_mem_bytes", "free_mem_gb", "total_mem_gb", "cpu_cores",
        "gpu_cores", "free_mem_percentage", "disk_total", "disk_free", "disk_free_percentage", "__eq__"]
    assert sky_def.SkyNode.ready.fset is not None and sky_def.SkyNode.__hash__ is None
    assert kinds(sky_def.MpSubscription) == [("get_url", f), ("get_product_code", s),
                                             ("get_instance_template_pay_type", f), ("is_gpu", p),
                                             ("get_processor_type_name", f)]
    assert kinds(sky_def.InstanceTemplate)[5:] == [("__init__", f), ("__str__", f), ("friendly_name", p),
                                                   ("create_from", s), ("_get_pay_type", s), ("product_url", p)]
    abstract = {n: getattr(sky_def, n).__abstractmethods__ for n in ("CloudAuth", "SkyNode", "MpSubscription")}
    assert abstract == {"CloudAuth": {"to_dict", "get_ready", "is_ready"}, "SkyNode": frozenset(),
                        "MpSubscription": {"get_instance_template_pay_type", "get_processor_type_name"}}
    # The one wait of the module, read when a login runs.
    names = [k for k in vars(sky_def) if not k.startswith("__")]
    assert names[len(LOAD_ORDER):] == ["SSO_LOGIN_TIMEOUT_SEC"] and sky_def.SSO_LOGIN_TIMEOUT_SEC == 120


def test_declared_signatures():
    import inspect

    sig = inspect.signature(sky_def.CloudInstances.filter)
    assert list(sig.parameters) == ["family", "region_name", "include_development_instances"]
    assert sig.parameters["region_name"].default is None
    assert sig.parameters["include_development_instances"].default is False
    init = inspect.signature(sky_def.CloudInstanceTypeDef.__init__)
    assert list(init.parameters)[1:] == ["cloud", "instance_type", "power", "cpu_cores", "memory_gb", "gpu_cores",
                                         "local_ssd", "network", "instance_family_list", "available_regions",
                                         "discount", "development_instance"]
    assert init.parameters["development_instance"].default is False
    assert init.parameters["power"].annotation is float and init.parameters["cloud"].annotation is str
    node = inspect.signature(sky_def.SkyNode.__init__).parameters
    assert list(node)[1:] == ["region", "instance_id", "instance_type_def", "uuid", "name", "dns_address", "state",
                              "instance_profile_name", "key_pair_name"]
    assert node["state"].default is sky_def.NodeState.UNKNOWN and node["key_pair_name"].default is None
    local = inspect.signature(sky_def.LocalTestSkyNode.__init__).parameters
    assert [p.default for p in list(local.values())[1:]] == [None, "localhost", None, "localhost", "localhost",
                                                             "localhost", sky_def.NodeState.UNKNOWN, False]
    assert list(inspect.signature(sky_def.AWSSkyNode.__init__).parameters) == list(node)
    assert list(inspect.signature(sky_def.InstanceTemplate.create_from).parameters) == [
        "image_template_id", "image_template_name", "creation_date", "region", "product_code_id"]
    cfg = inspect.signature(sky_def.CloudInstanceConfig.__init__).parameters
    assert list(cfg)[1:] == ["disk_size", "launch_instance_settings", "key_pair_name", "instance_template", "name",
                             "instance_profile_name"]


FRESH_IMPORT = """
import sys, threading
import moravelcore.sky_def as s
mods = ["moravelcore.base_def", "moravelcore.base_conf", "moravelcore.sock_protocol"]
print(all(m in sys.modules for m in mods))
bc = sys.modules["moravelcore.base_conf"]
print(s.base_conf_glbl is bc.base_conf_glbl, hasattr(bc, "log_manager_glbl"))
print(len(s.CloudRegions.region_list), len(s.CloudInstances.instance_type_list))
print(threading.active_count())
print("boto3" in sys.modules, "botocore" in sys.modules)
"""


def test_first_import_loads_its_dependencies_and_builds_the_tables():
    r = run_fresh(FRESH_IMPORT)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split("\n")[:5] == ["True", "True True", "27 69", "1", "False False"]


FAILED_IMPORT = """
import sys
sys.path.insert(0, {pkg_parent!r})
def attempt(name):
    try:
        __import__(name)
    except Exception as e:
        return type(e).__name__, str(e)
own = attempt("moravelcore.sky_def")
print(own is not None and own[0])
print("moravelcore.sky_def" in sys.modules, "moravelcore.base_conf" in sys.modules)
print(own == attempt("moravelcore.base_conf"))
"""


def test_a_dependency_that_cannot_load_fails_the_import_with_its_own_error(tmp_path):
    # A copy of the built package without the shipped default settings file.
    import glob
    import os
    import shutil

    import moravelcore

    src = os.path.dirname(moravelcore.__file__)
    dst = tmp_path / "moravelcore"
    dst.mkdir()
    shutil.copy(os.path.join(src, "__init__.py"), dst)
    for so in glob.glob(os.path.join(src, "*.so")):
        shutil.copy(so, dst)
    r = run_fresh(FAILED_IMPORT.format(pkg_parent=str(tmp_path)))
    assert r.returncode == 0, r.stderr
    kind, loaded, same = r.stdout.split("\n")[:3]
    assert kind not in ("False", "ImportError") and loaded == "False False" and same == "True"
