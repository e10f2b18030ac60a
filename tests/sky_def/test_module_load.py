"""Loading the cloud definitions module: imports, class order, bases, tables at import."""
import abc
import datetime
import enum
import threading
import typing
import uuid

from conftest import run_fresh

from moravelcore import base_conf, base_def, sky_def, sock_protocol

LOAD_ORDER = ["datetime", "threading", "ABC", "abstractmethod", "Enum", "List", "Optional", "Union", "Tuple",
              "uuid4", "base_conf_glbl", "BaseDef", "SSOException", "SysCmd",
              "CloudRegionDef", "CloudRegions", "CloudInstanceFamily", "CloudInstanceTypeDef", "static_init",
              "CloudInstances"]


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
             "CloudInstanceTypeDef": (object,), "CloudInstances": (object,)}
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


FRESH_IMPORT = """
import sys, threading
import moravelcore.sky_def as s
mods = ["moravelcore.base_def", "moravelcore.base_conf", "moravelcore.sock_protocol"]
print(all(m in sys.modules for m in mods))
bc = sys.modules["moravelcore.base_conf"]
print(s.base_conf_glbl is bc.base_conf_glbl, hasattr(bc, "log_manager_glbl"))
print(len(s.CloudRegions.region_list), len(s.CloudInstances.instance_type_list))
print(threading.active_count())
"""


def test_first_import_loads_its_dependencies_and_builds_the_tables():
    r = run_fresh(FRESH_IMPORT)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split("\n")[:4] == ["True", "True True", "27 69", "1"]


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
