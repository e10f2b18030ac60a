"""Typed settings properties: fallbacks, switch texts, setters' stored texts,
folders, logger access and the data records."""
import abc
import configparser
import getpass
import logging
import os
from pathlib import Path

import pytest

import moravelcore.base_conf as bc
from tests.base_conf._bc_helpers import conf_with_default, file_conf, file_text, shipped_without
from tests.support.home import SHIPPED, user_path, write_user_conf

# Every property read through the typed read with a fixed value, and that value.
FALLBACKS = [
    ("team_config__refresh_interval_in_minutes", "team_config", "refresh_interval", 1440),
    ("team_config__hash_value", "team_config", "hash_value", None),
    ("team_config__last_check_date", "team_config", "last_check_date", None),
    ("cloud__always_wait_until_cloud_vendor_ready", "cloud", "always_wait_until_cloud_vendor_ready", False),
    ("cloud__never_wait_until_cloud_vendor_ready", "cloud", "never_wait_until_cloud_vendor_ready", False),
    ("cloud__auto_verify_mp_subscriptions", "cloud", "auto_verify_mp_subscriptions", False),
    ("mlflow__db_conn_str", "mlflow", "db_conn_str", None),
    ("mlflow__artifacts_uri", "mlflow", "artifacts_uri", None),
    ("network__proxy_host", "network", "proxy_host", None),
    ("network__proxy_port", "network", "proxy_port", None),
    ("network__proxy_user", "network", "proxy_user", None),
    ("network__proxy_pwd", "network", "proxy_pwd", None),
    ("network__proxy_custom_ssh", "network", "proxy_custom_ssh", None),
    ("network__disable_ssl_check", "network", "disable_ssl_check", False),
    ("network__aws_custom_vpc", "network", "aws_custom_vpc", None),
    ("network__aws_custom_subnet", "network", "aws_custom_subnet", None),
    ("aws_mp_verified__cpu_payg", "aws_mp_verified", "cpu_payg", False),
    ("aws_mp_verified__gpu_payg", "aws_mp_verified", "gpu_payg", False),
    ("aws_mp_verified__cpu_byol", "aws_mp_verified", "cpu_byol", False),
    ("aws_mp_verified__gpu_byol", "aws_mp_verified", "gpu_byol", False),
    ("container__engine", "container", "engine", "docker"),
    ("cnt_eng", "container", "engine", "docker"),
    ("debug_mode", "logger_moravel", "level", False),
    ("cloud_latest_node_number", "cloud", "latest_node_number", 0),
]


@pytest.mark.parametrize("prop,section,key,fallback", FALLBACKS)
def test_fallback_when_key_is_in_neither_file(tmp_path, home, prop, section, key, fallback):
    conf = conf_with_default(tmp_path, shipped_without(section, key))
    write_user_conf(home, {section: {key: None}})
    conf = type(conf)()
    assert getattr(conf, prop) == fallback
    assert type(getattr(conf, prop)) is type(fallback)


@pytest.mark.parametrize("prop", ["cloud__upload_chunk_mb", "cloud__download_chunk_mb",
                                  "cloud__default_cpu_node_disk_size", "cloud__default_gpu_node_disk_size",
                                  "cloud__default_config_index"])
def test_no_fallback_for_sizes_and_default_index(tmp_path, home, prop):
    key = {"cloud__default_config_index": "default_config"}.get(prop, prop.split("__")[1])
    conf = conf_with_default(tmp_path, shipped_without("cloud", key))
    write_user_conf(home, {"cloud": {key: None}})
    with pytest.raises(KeyError):
        getattr(type(conf)(), prop)


def test_shipped_defaults_pass_their_checks(make_conf):
    conf = make_conf()
    conf.raise_validation_error = True
    assert 1 <= conf.cloud__upload_chunk_mb <= 1000 and 1 <= conf.cloud__download_chunk_mb <= 1000
    assert 16 <= conf.cloud__default_cpu_node_disk_size <= 100000
    assert 40 <= conf.cloud__default_gpu_node_disk_size <= 100000
    assert conf.validation_error == ""


@pytest.mark.parametrize("text,expected", [("True", True), ("TRUE", True), ("  true ", True), ("False", False),
                                           ("1", False), ("yes", False), ("", False)])
def test_switch_texts(make_conf, logs, text, expected):
    conf = make_conf({"network": {"disable_ssl_check": text}, "aws_mp_verified": {"cpu_byol": text}})
    assert conf.network__disable_ssl_check is expected and conf.aws_mp_verified__cpu_byol is expected
    assert logs.records == []


def test_empty_text_is_not_none(make_conf):
    conf = make_conf({"container": {"engine": ""}, "team_config": {"hash_value": ""}})
    assert conf.container__engine == "" and conf.team_config__hash_value == ""
    conf.mlflow__db_conn_str = ""
    assert conf.mlflow__db_conn_str == ""


@pytest.mark.parametrize("prop,value,section,key,stored,read_back", [
    ("team_config__last_check_date", 60, "team_config", "last_check_date", "60.0", 60.0),
    ("team_config__last_check_date", 0.5, "team_config", "last_check_date", "0.5", 0.5),
    ("team_config__last_check_date", 1e16, "team_config", "last_check_date", "1e+16", 1e16),
    ("team_config__last_check_date", 1702900000.123456, "team_config", "last_check_date", "1702900000.123456",
     1702900000.123456),
    ("team_config__refresh_interval_in_minutes", 60, "team_config", "refresh_interval", "60", 60),
    ("team_config__refresh_interval_in_minutes", -5, "team_config", "refresh_interval", "-5", -5),
    ("team_config__hash_value", "abc", "team_config", "hash_value", "abc", "abc"),
    ("network__disable_ssl_check", True, "network", "disable_ssl_check", "True", True),
    ("network__disable_ssl_check", False, "network", "disable_ssl_check", "False", False),
    ("development_settings__use_development_ami", True, "development_settings", "use_development_ami", "True", True),
    ("development_settings__use_development_ami", False, "development_settings", "use_development_ami", "False",
     False),
    ("aws_mp_verified__gpu_payg", True, "aws_mp_verified", "gpu_payg", "True", True),
    ("container__engine", "podman", "container", "engine", "podman", "podman"),
    ("cnt_eng", "nerdctl", "container", "engine", "nerdctl", "nerdctl"),
    ("mlflow__artifacts_uri", "s3://b/k", "mlflow", "artifacts_uri", "s3://b/k", "s3://b/k"),
    ("network__aws_custom_subnet", "subnet-1", "network", "aws_custom_subnet", "subnet-1", "subnet-1"),
])
def test_setters_store_text_forms(make_conf, home, prop, value, section, key, stored, read_back):
    conf = make_conf(drop_sections=[section] if section != "cloud" else [])
    setattr(conf, prop, value)
    assert file_conf(home)[section][key] == stored
    got = getattr(conf, prop)
    assert got == read_back and type(got) is type(read_back)
    if section != "development_settings":
        assert getattr(bc.BaseConf(), prop) == read_back  # a new object reads the file


def test_added_section_leaves_others(make_conf, home):
    conf = make_conf(drop_sections=["team_config"])
    before = file_conf(home)
    conf.team_config__hash_value = "h"
    after = file_conf(home)
    assert after.sections() == before.sections() + ["team_config"]
    assert dict(after["team_config"]) == {"hash_value": "h"}
    assert all(dict(after[s]) == dict(before[s]) for s in before.sections())


def test_cnt_eng_is_container_engine(make_conf):
    conf = make_conf()
    conf.cnt_eng = "podman"
    assert conf.container__engine == "podman"
    conf.container__engine = "docker"
    assert conf.cnt_eng == "docker"


@pytest.mark.parametrize("prop,value,exc", [
    ("team_config__last_check_date", "60", "must be real number, not str"),
    ("mlflow__db_conn_str", 5, "Argument 'value' has incorrect type (expected str, got int)"),
    ("container__engine", 5, "Argument 'value' has incorrect type (expected str, got int)"),
    ("network__proxy_host", 5, "Argument 'value' has incorrect type (expected str, got int)"),
    ("team_config__hash_value", None, "option values must be strings"),
    ("network__proxy_port", None, "option values must be strings"),
])
def test_setters_refuse_wrong_types_without_change(make_conf, home, prop, value, exc):
    conf = make_conf()
    before, old = file_text(home), getattr(conf, prop)
    with pytest.raises(TypeError) as ei:
        setattr(conf, prop, value)
    assert str(ei.value) == exc
    assert file_text(home) == before and getattr(conf, prop) == old


def test_lone_percent_refused(make_conf, home):
    conf = make_conf()
    before = file_text(home)
    with pytest.raises(ValueError):
        conf.mlflow__db_conn_str = "a%b"
    assert file_text(home) == before


def test_setter_raises_when_file_cannot_be_written(make_conf, home, monkeypatch):
    conf = make_conf()
    with monkeypatch.context() as m:
        m.setattr(os, "fsync", lambda fd: (_ for _ in ()).throw(OSError("no space")))
        with pytest.raises(OSError, match="no space"):
            conf.team_config__refresh_interval_in_minutes = 5
    assert conf.team_config__refresh_interval_in_minutes == 5
    assert file_conf(home)["team_config"]["refresh_interval"] == "1440"


@pytest.mark.parametrize("level,expected", [("DEBUG", True), ("debug", True), ("DeBuG", True), ("INFO", False),
                                            ("WARNING", False)])
def test_debug_mode_read(make_conf, level, expected):
    assert make_conf({"logger_moravel": {"level": level}}).debug_mode is expected


def test_debug_mode_write(make_conf, home):
    conf = make_conf()
    running = logging.getLogger("moravel").level
    conf.debug_mode = True
    saved = file_conf(home)
    sections = ["handler_consoleHandler", "handler_rotatingFileHandler", "logger_root", "logger_moravel",
                "logger_moravelAudit"]
    assert [saved[s]["level"] for s in sections] == ["DEBUG"] * 5
    assert conf.debug_mode is True and logging.getLogger("moravel").level == running
    conf.debug_mode = 0
    assert [file_conf(home)[s]["level"] for s in sections] == ["INFO"] * 5


def test_debug_mode_write_needs_the_logging_sections(make_conf, home):
    conf = make_conf()
    conf.config.remove_section("logger_root")
    before = file_text(home)
    with pytest.raises(KeyError):
        conf.debug_mode = True
    assert file_text(home) == before
    assert conf.config["handler_consoleHandler"]["level"] == "DEBUG"  # earlier ones changed in memory


@pytest.mark.parametrize("prop,text,expected", [
    ("development_settings__use_development_ami", "true", True),
    ("development_settings__use_development_ami", " TRUE ", True),
    ("development_settings__use_development_ami", "False", False),
    ("development_settings__use_development_ami", None, False),
    ("development_settings__profiler_node_second", "30", 30),
    ("development_settings__profiler_node_second", "1.5", 0),
    ("development_settings__profiler_node_second", "x", 0),
    ("development_settings__profiler_node_second", None, 0),
    ("development_settings__log_websocket_traffic_kb", "0.5", 0.5),
    ("development_settings__log_websocket_traffic_kb", "no", 0.0),
    ("development_settings__log_websocket_traffic_kb", None, 0.0),
])
def test_developer_settings_raw_reads(make_conf, home, logs, prop, text, expected):
    key = prop.split("__")[1]
    conf = make_conf({"development_settings": {key: text}} if text is not None else None)
    before = file_text(home)
    got = getattr(conf, prop)
    assert got == expected and type(got) is type(expected)
    assert logs.records == [] and file_text(home) == before  # nothing copied, logged or saved


def test_current_username_and_log_path(make_conf, home, monkeypatch, tmp_path):
    conf = make_conf()
    assert conf.current_username == getpass.getuser()
    assert "current_username" not in file_text(home)
    assert conf.log_path == str(home) + "/.moravel/logs/moravel.log"
    monkeypatch.setenv("HOME", str(tmp_path))
    assert conf.log_path == str(tmp_path) + "/.moravel/logs/moravel.log"


def test_folders(home, monkeypatch):
    hidden = []
    monkeypatch.setattr(bc.OSHelper, "is_windows", staticmethod(lambda: True))
    monkeypatch.setattr(bc.OSHelper, "make_windows_file_hidden", staticmethod(lambda p: hidden.append(p)))
    conf = bc.BaseConf()  # no per-user folder yet: the whole tree is made and hidden once
    top = os.path.join(str(home), ".moravel")
    assert sorted(os.listdir(top)) == ["base.conf", "instances", "key_pairs", "logs"] and hidden == [top]
    assert conf.get_config_dir() == top and hidden == [top]
    for sub in ("instances", "key_pairs"):
        os.rmdir(os.path.join(top, sub))
    assert conf.get_config_dir() == top and not os.path.exists(os.path.join(top, "instances"))
    assert conf.get_instances_dir() == top + "/instances" and os.path.isdir(top + "/instances")
    assert not os.path.exists(top + "/key_pairs")
    assert conf.get_key_pairs_dir() == top + "/key_pairs" and os.path.isdir(top + "/key_pairs")
    assert hidden == [top]


def test_key_pairs_dir_makes_whole_tree(home):
    conf = bc.BaseConf()
    import shutil

    shutil.rmtree(os.path.join(str(home), ".moravel"))
    assert conf.get_key_pairs_dir() == str(home) + "/.moravel/key_pairs"
    assert sorted(os.listdir(str(home) + "/.moravel")) == ["instances", "key_pairs", "logs"]


def test_hiding_error_reaches_caller(home, monkeypatch):
    monkeypatch.setattr(bc.OSHelper, "is_windows", staticmethod(lambda: True))

    def fail(p):
        raise OSError("cannot hide")

    monkeypatch.setattr(bc.OSHelper, "make_windows_file_hidden", staticmethod(fail))
    with pytest.raises(OSError, match="cannot hide"):
        bc.BaseConf()
    assert sorted(os.listdir(str(home) + "/.moravel")) == ["instances", "key_pairs", "logs"]


def test_default_config_dir_and_paths(home, tmp_path, monkeypatch):
    conf = bc.BaseConf()
    here = os.path.dirname(os.path.abspath(bc.__file__))
    assert conf.get_default_config_dir() == here
    assert conf.get_default_config_file_path() == os.path.join(here, "base.conf")
    assert conf.get_conf_file_name() == bc.BASE_CONF == "base.conf"
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("HOME", "/nonexistent")
    assert conf.get_default_config_dir() == here


def test_conf_base_is_abstract():
    with pytest.raises(TypeError, match="abstract"):
        bc.ConfBase()
    assert bc.ConfBase.__bases__ == (abc.ABC,) and isinstance(bc.base_conf_glbl, abc.ABC)
    assert bc.ConfBase.CONFIG_DIR == ".moravel" == bc.BaseDef.CONFIG_DIR
    assert (bc.ConfBase.LOG_DIR, bc.ConfBase.INSTANCES_DIR, bc.ConfBase.KEY_PAIRS_DIR) == (
        "logs", "instances", "key_pairs")


def test_fields_of_a_new_store(home):
    conf = bc.BaseConf()
    assert list(vars(conf)) == ["default_config", "config", "logger", "raise_validation_error", "validation_error"]
    assert isinstance(conf.config, configparser.ConfigParser)
    assert conf.raise_validation_error is False and conf.validation_error == ""
    assert conf.logger is bc.log_manager_glbl.logger and conf.logger.logger.name == "moravel"
    # a new user: the copy is byte for byte the default, and both documents agree
    assert Path(user_path(home)).read_bytes() == Path(SHIPPED).read_bytes()
    def raw(cp):
        return {s: cp.items(s, raw=True) for s in cp.sections()}

    assert raw(conf.config) == raw(conf.default_config)


def test_logger_access(logs):
    lm = bc.LogManager.__new__(bc.LogManager)
    lm.extras = {k: None for k in ("user_name", "node_instance_id", "node_region", "node_instance_type",
                                   "node_address", "client_ip")}
    lm.logger = None
    a, b = lm.get_logger(), lm.get_logger()
    assert a is not b and a.logger is b.logger is logging.getLogger("moravel") and a.extra is b.extra is lm.extras
    lm.extras["user_name"] = "ann"
    a.warning("one")
    b.warning("two")
    assert [r.user_name for r in logs.records] == ["ann", "ann"]
    audit = lm.get_audit_logger()
    assert lm.logger is audit and audit.logger.name == "moravelAudit"
    assert lm.get_logger().logger.name == "moravel"
    assert lm.get_logger(None).logger is logging.getLogger()
    unknown = lm.get_logger("not.configured")
    assert unknown.extra is lm.extras
    with pytest.raises(TypeError):
        lm.get_logger(5)


def test_global_log_manager_fields():
    lm = bc.log_manager_glbl
    assert list(lm.extras) == ["user_name", "node_instance_id", "node_region", "node_instance_type",
                               "node_address", "client_ip"]


# ---- data records ----

def test_k8s_config_record():
    K = bc.K8sConfig
    assert vars(K()) == {"username": None, "password": None, "refresh_token": None, "access_token": None}
    k = K(username="u", password="p")
    assert k.refresh_token is None and k.access_token is None
    assert K("u", "p", "r", "a") == K(username="u", password="p", refresh_token="r", access_token="a")
    assert K("u") != K("v")


def test_data_class_conversions():
    import dataclasses

    @dataclasses.dataclass
    class Inner:
        a: object = None
        b: object = None

    @dataclasses.dataclass
    class Outer:
        x: object = None
        flag: object = False
        n: object = 0
        t: object = ""
        items: object = None
        inner: object = None
        mapping: object = None

    o = Outer(items=[1, None, Inner(a=1)], inner=Inner(), mapping={"k": None, "r": Inner(b=2)})
    d = bc.data_class_to_dict(o)
    assert d == {"flag": False, "n": 0, "t": "", "items": [1, None, {"a": 1}], "inner": {},
                 "mapping": {"k": None, "r": {"b": 2}}}
    assert list(d) == ["flag", "n", "t", "items", "inner", "mapping"]
    assert bc.data_class_to_dict(Inner()) == {}
    assert bc.data_class_list_to_dict_list([]) == [] and bc.data_class_list_from_dict_list([], Inner) == []
    assert bc.data_class_list_from_dict_list([{}], Inner) == [Inner()]
    src = {"a": 1}
    assert bc.data_class_list_from_dict_list([src], Inner) == [Inner(a=1)] and src == {"a": 1}
    with pytest.raises(TypeError):
        bc.data_class_to_dict(None)
    with pytest.raises(TypeError):
        bc.data_class_to_dict({"a": 1})
    with pytest.raises(TypeError):
        bc.data_class_list_to_dict_list(None)
    with pytest.raises(TypeError, match="unexpected keyword argument 'zz'"):
        bc.data_class_list_from_dict_list([{"a": 1}, {"zz": 2}], Inner)
    with pytest.raises(TypeError):
        bc.data_class_list_from_dict_list([{"a": 1}, None], Inner)
    with pytest.raises(TypeError):
        bc.data_class_list_from_dict_list(None, Inner)


def test_cloud_instance_settings():
    C = bc.CloudInstanceSettings
    assert C().instance_profile_name is None
    assert C("p").instance_profile_name == "p" == C(instance_profile_name="p").instance_profile_name
    with pytest.raises(TypeError):
        C(instance_profile_name=5)


def test_shipped_file_beside_the_module_is_current():
    src = os.path.join(os.path.dirname(SHIPPED), "base_conf", "base.conf")
    if not os.path.exists(src):
        pytest.skip("installed package: no source tree")
    assert Path(SHIPPED).read_bytes() == Path(src).read_bytes(), "rebuild base_conf to copy base.conf"
