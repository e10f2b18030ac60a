"""The settings store: the typed read with its repairs, conversion, the
written form of the file and its safe rewrite."""
import configparser
import os
import stat

import pytest

import moravelcore.base_conf as bc
from tests.base_conf._bc_helpers import conf_with_default, file_conf, file_text, shipped_text, shipped_without
from tests.support.home import user_path, write_user_conf
from tests.support.fresh import run_fresh


def test_present_value_read_without_repair(make_conf, home, logs):
    conf = make_conf({"cloud": {"upload_chunk_mb": " 42 "}})
    before = file_text(home)
    assert conf.cloud__upload_chunk_mb == 42
    assert conf._get("cloud", "upload_chunk_mb") == "42"  # text, unchanged
    assert logs.records == [] and file_text(home) == before
    assert type(conf).__mro__[1]._get.__defaults__ == (str,)


@pytest.mark.parametrize("drop_section", [False, True])
def test_missing_key_is_copied_with_warning_and_saved(make_conf, home, logs, drop_section):
    if drop_section:
        conf = make_conf(drop_sections=["aws_mp_verified"])
        section, key, prop = "aws_mp_verified", "gpu_byol", "aws_mp_verified__gpu_byol"
        expected = False
    else:
        conf = make_conf({"cloud": {"upload_chunk_mb": None}})
        section, key, prop = "cloud", "upload_chunk_mb", "cloud__upload_chunk_mb"
        expected = 16
    default = conf.default_config[section][key]
    assert getattr(conf, prop) == expected
    assert logs.messages("WARNING") == [
        f"[{section}] {key} was not found in base.conf file, using default value = {default}"]
    saved = file_conf(home)
    assert saved[section][key] == default
    # appended at the end of its section / the section at the end of the file
    assert list(saved[section])[-1] == key
    if drop_section:
        assert saved.sections()[-1] == section
    logs.clear()
    assert getattr(conf, prop) == expected and logs.records == []


def test_key_missing_from_both_files(tmp_path, home, logs):
    conf = conf_with_default(tmp_path, shipped_without("cloud", "upload_chunk_mb"))
    write_user_conf(home, {"cloud": {"upload_chunk_mb": None}})
    conf = type(conf)()
    before = file_text(home)
    with pytest.raises(KeyError):
        conf.cloud__upload_chunk_mb
    with pytest.raises(KeyError):
        conf._get("sky_config_7", "cloud_region")
    assert logs.records == [] and file_text(home) == before


def test_conversion_failure_uses_default_in_memory_only(make_conf, home, logs):
    conf = make_conf({"cloud": {"upload_chunk_mb": "abc"}})
    assert conf.cloud__upload_chunk_mb == 16
    assert logs.messages("WARNING") == [
        "Configuration error occurred while reading [cloud] upload_chunk_mb = abc from base.conf. "
        "Type needs to be <class 'int'>. \nUsing default value 16. \n"
        "Error msg: invalid literal for int() with base 10: 'abc'"]
    assert conf.config["cloud"]["upload_chunk_mb"] == "16"
    assert file_conf(home)["cloud"]["upload_chunk_mb"] == "abc"  # until the next save
    conf.mlflow__db_conn_str = "x"
    assert file_conf(home)["cloud"]["upload_chunk_mb"] == "16"


def test_empty_integer_text_is_a_conversion_failure(make_conf, logs):
    conf = make_conf({"team_config": {"refresh_interval": ""}})
    assert conf.team_config__refresh_interval_in_minutes == 1440
    assert "Configuration error occurred" in logs.messages("WARNING")[0]


def test_neither_value_nor_default_converts(tmp_path, home):
    conf = conf_with_default(tmp_path, shipped_text().replace("upload_chunk_mb = 16", "upload_chunk_mb = x"))
    write_user_conf(home, {"cloud": {"upload_chunk_mb": "y"}})
    conf = type(conf)()
    with pytest.raises(ValueError, match="invalid literal"):
        conf.cloud__upload_chunk_mb


def test_failed_check_repaired_and_saved(make_conf, home, logs):
    conf = make_conf({"cloud": {"upload_chunk_mb": "5000"}})
    assert conf.cloud__upload_chunk_mb == 16
    assert logs.messages("WARNING") == ["[cloud] upload_chunk_mb value 5000 is not valid. Must be <= 1000"]
    assert conf.validation_error == "Must be <= 1000"
    assert file_conf(home)["cloud"]["upload_chunk_mb"] == "16"


def test_failed_check_raises_when_asked(make_conf, home, logs):
    conf = make_conf({"cloud": {"upload_chunk_mb": "0"}})
    conf.raise_validation_error = True
    with pytest.raises(ValueError) as ei:
        conf.cloud__upload_chunk_mb
    assert str(ei.value) == "Must be > 0"  # the first check failed, the second never ran
    assert conf.raise_validation_error is False and conf.validation_error == "Must be > 0"
    assert file_conf(home)["cloud"]["upload_chunk_mb"] == "0"
    assert conf.config["cloud"]["upload_chunk_mb"] == "16"
    logs.clear()
    assert conf.cloud__upload_chunk_mb == 16 and logs.records == []


def test_passing_reads_leave_switch_and_message(make_conf):
    conf = make_conf()
    conf.raise_validation_error = True
    conf.validation_error = "earlier"
    assert conf.cloud__download_chunk_mb == 16
    assert conf.raise_validation_error is True and conf.validation_error == "earlier"


DEFAULT_FAILS = ("Default configuration value fails validation: [cloud] upload_chunk_mb value 0 is not valid. "
                 "Must be > 0. \nPlease re-install Moravel AI to ensure configuration file integrity")


def test_default_failing_its_own_check(tmp_path, home, logs):
    bad_default = shipped_text().replace("upload_chunk_mb = 16", "upload_chunk_mb = 0")
    conf = conf_with_default(tmp_path, bad_default)
    write_user_conf(home, {"cloud": {"upload_chunk_mb": "0"}})
    conf = type(conf)()
    before = file_text(home)
    with pytest.raises(AssertionError) as ei:
        conf.cloud__upload_chunk_mb
    assert str(ei.value) == DEFAULT_FAILS
    assert logs.records == [] and file_text(home) == before


def test_default_check_skipped_under_optimize(tmp_path):
    shipped = tmp_path / "shipped"
    shipped.mkdir()
    (shipped / "base.conf").write_text(shipped_text().replace("upload_chunk_mb = 16", "upload_chunk_mb = 0"))
    code = f"""
import moravelcore.base_conf as bc
class C(bc.BaseConf):
    def get_default_config_dir(self):
        return {str(shipped)!r}
c = C()
c.config['cloud']['upload_chunk_mb'] = '-3'
print(c.cloud__upload_chunk_mb, c.validation_error)
"""
    r = run_fresh(code, optimize=True)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["0", "Must", "be", ">", "0"]


@pytest.mark.parametrize("prop,value,msg", [
    ("cloud__upload_chunk_mb", 1, None), ("cloud__upload_chunk_mb", 1000, None),
    ("cloud__upload_chunk_mb", 0, "Must be > 0"), ("cloud__upload_chunk_mb", 1001, "Must be <= 1000"),
    ("cloud__download_chunk_mb", 1, None), ("cloud__download_chunk_mb", 1000, None),
    ("cloud__download_chunk_mb", -5, "Must be > 0"), ("cloud__download_chunk_mb", 1001, "Must be <= 1000"),
    ("cloud__default_cpu_node_disk_size", 15, "Must be >= 16"), ("cloud__default_cpu_node_disk_size", 16, None),
    ("cloud__default_cpu_node_disk_size", 100000, None),
    ("cloud__default_cpu_node_disk_size", 100001, "Must be <= 100000"),
    ("cloud__default_gpu_node_disk_size", 39, "Must be >= 40"), ("cloud__default_gpu_node_disk_size", 40, None),
    ("cloud__default_gpu_node_disk_size", 100000, None),
    ("cloud__default_gpu_node_disk_size", 100001, "Must be <= 100000"),
])
def test_bounds_of_the_checked_sizes(make_conf, prop, value, msg):
    key = prop.split("__", 1)[1]
    conf = make_conf({"cloud": {key: str(value)}})
    conf.raise_validation_error = True
    if msg is None:
        assert getattr(conf, prop) == value
    else:
        with pytest.raises(ValueError) as ei:
            getattr(conf, prop)
        assert str(ei.value) == msg


def test_read_failure_logged_with_trace(make_conf, logs):
    conf = make_conf({"mlflow": {"db_conn_str": "50%"}})
    with pytest.raises(configparser.InterpolationSyntaxError):
        conf._get("mlflow", "db_conn_str")
    (rec,) = logs.records
    assert rec.levelname == "ERROR" and rec.getMessage() == "[mlflow] db_conn_str could not be read"
    assert rec.exc_info and rec.exc_info[0] is configparser.InterpolationSyntaxError
    assert conf.mlflow__db_conn_str is None  # the getter falls back


@pytest.mark.parametrize("text,kind,expected", [
    (" 42 ", int, 42), ("-7", int, -7), ("1e3", float, 1000.0), (" 2.5 ", float, 2.5), ("-inf", float, float("-inf")),
    ("True", bool, True), (" TRUE ", bool, True), ("true", bool, True), ("1", bool, False), ("yes", bool, False),
    ("on", bool, False), ("False", bool, False), ("", bool, False), ("", str, ""), ("%x", str, "%x"),
])
def test_convert_key_value(text, kind, expected):
    got = bc.ConfBase._convert_key_value(text, kind)
    assert got == expected and type(got) is kind


@pytest.mark.parametrize("text,kind", [("4.2", int), ("1e3", int), ("", int), ("abc", float), ("", float)])
def test_convert_key_value_failures(text, kind):
    with pytest.raises(ValueError):
        bc.ConfBase._convert_key_value(text, kind)


def test_unsupported_key_type(make_conf):
    with pytest.raises(SystemError) as ei:
        bc.ConfBase._convert_key_value("1", list)
    assert str(ei.value) == "Unsupported key_type: <class 'list'>"
    with pytest.raises(SystemError, match="Unsupported key_type: None"):
        make_conf()._get("cloud", "upload_chunk_mb", None)


@pytest.mark.parametrize("check,exc,text", [
    (5, TypeError, "cannot unpack non-iterable int object"),
    ((lambda v: True,), ValueError, "not enough values to unpack (expected 2, got 1)"),
    ((lambda v: True, "a", "b"), ValueError, "too many values to unpack (expected 2)"),
])
def test_check_of_wrong_shape(make_conf, check, exc, text):
    with pytest.raises(exc) as ei:
        make_conf()._get("cloud", "upload_chunk_mb", int, check)
    assert str(ei.value) == text


def test_caller_checks_run_in_order_and_stop_at_first_failure(make_conf):
    conf = make_conf({"cloud": {"upload_chunk_mb": "7"}})
    seen = []

    def check(name, ok):
        return (lambda v: seen.append((name, v)) or ok(v)), name

    got = conf._get("cloud", "upload_chunk_mb", int, check("a", lambda v: True), check("b", lambda v: v != 7),
                    check("c", lambda v: False))
    # b fails on 7 and passes on the default, which is returned; c never runs
    assert got == 16 and seen == [("a", 7), ("b", 7), ("b", 16)]
    assert conf.validation_error == "b"


def test_get_list():
    d = {"k0": "a", "k1": "b", "k3": "d"}
    assert bc.ConfBase._get_list(d, "k{}") == ["a", "b"]
    assert bc.ConfBase._get_list({"k1": "b"}, "k{}") == []
    with pytest.raises(TypeError):
        bc.ConfBase._get_list(None, "k{}")


def test_save_value_appends_section_and_writes_whole_file(make_conf, home):
    conf = make_conf(drop_sections=["container"])
    conf._save_value("container", "Engine", "podman")
    assert file_text(home).endswith("[container]\nengine = podman\n\n")
    assert conf._get("container", "engine") == "podman" and conf.cnt_eng == "podman"


def test_save_value_percent_rule(make_conf, home):
    conf = make_conf()
    before = file_text(home)
    with pytest.raises(ValueError, match="invalid interpolation syntax"):
        conf._save_value("mlflow", "db_conn_str", "50%")
    assert file_text(home) == before
    conf._save_value("mlflow", "db_conn_str", "50%%")
    assert "db_conn_str = 50%%\n" in file_text(home)
    assert conf.mlflow__db_conn_str == "50%"


@pytest.mark.parametrize("args,exc", [
    ((5, "k", "v"), "Argument 'section' has incorrect type (expected str, got int)"),
    (("s", "k", 1.5), "Argument 'value' has incorrect type (expected str, got float)"),
])
def test_save_value_argument_types(make_conf, args, exc):
    with pytest.raises(TypeError) as ei:
        make_conf()._save_value(*args)
    assert str(ei.value) == exc


@pytest.mark.parametrize("args,exc", [((None, "k", "v"), TypeError), (("s", "k", None), TypeError),
                                      (("DEFAULT", "k", "v"), ValueError)])
def test_save_value_store_refusals(make_conf, home, args, exc):
    conf = make_conf()
    before = file_text(home)
    with pytest.raises(exc):
        conf._save_value(*args)
    assert file_text(home) == before


# Texts the written form could not give back as they stand: each would change
# the file's structure or make it unreadable, and every later import would fail.
UNSTORABLE = [
    (lambda c: setattr(c, "network__proxy_host", "x\rproxy_port = 1"), "carriage return"),
    (lambda c: setattr(c, "network__proxy_pwd", "SENTINEL\r[cloud]"), "carriage return"),
    (lambda c: c._save_value("container", "engine", "podman\rengine = docker"), "carriage return"),
    (lambda c: c._save_value("", "k", "v"), "Invalid section name"),
    (lambda c: c._save_value("s\n[cloud]", "k", "v"), "Invalid section name"),
    (lambda c: c._save_value("container", "", "v"), "Invalid key"),
    (lambda c: c._save_value("container", "a = b", "v"), "Invalid key"),
    (lambda c: c._save_value("container", "[cloud]", "v"), "Invalid key"),
    (lambda c: c._save_value("container", " engine", "v"), "Invalid key"),
    (lambda c: setattr(c, "sky_config_list", [{"#region": "x"}]), "Invalid key"),
    (lambda c: setattr(c, "sky_config_list", [{"a:b": "x"}]), "Invalid key"),
    (lambda c: setattr(c, "sky_config_list", [{"a": "x\r[y]"}]), "carriage return"),
    (lambda c: c.append_k8s_config(bc.K8sConfig(username="u", access_token="SENTINEL\r")), "carriage return"),
]


@pytest.mark.parametrize("change,msg", UNSTORABLE)
def test_unstorable_texts_are_refused_and_the_file_stays_readable(make_conf, home, change, msg):
    conf = make_conf()
    conf.sky_config_list = [{"cloud_region": "eu-west-1"}]
    before = file_text(home)
    with pytest.raises(ValueError, match=msg) as ei:
        change(conf)
    assert "SENTINEL" not in str(ei.value)
    assert file_text(home) == before
    conf.mlflow__db_conn_str = "later"  # the next save writes nothing of the refused text
    again = bc.BaseConf()
    assert again.sky_config_list == [{"cloud_region": "eu-west-1"}]
    assert again.network__proxy_port == "" and again.container__engine == "docker"


def test_line_breaks_in_values_and_inner_blanks_in_keys_are_kept(make_conf, home):
    conf = make_conf()
    conf.sky_config_list = [{"my key": "a\nb"}]
    conf.network__proxy_custom_ssh = "-o x\n-o y"
    again = bc.BaseConf()
    assert again.sky_config_list == [{"my key": "a\nb"}]
    assert again.network__proxy_custom_ssh == "-o x\n-o y"


def test_written_form(make_conf, home):
    text = shipped_text().replace("[mlflow]\n", "# a comment\n[mlflow]\nDB_Conn_Str = a\n  b\n; other\n", 1)
    text = text.replace("db_conn_str = \n", "", 1)
    write_user_conf(home, text=text)
    conf = bc.BaseConf()
    assert conf.mlflow__db_conn_str == "a\nb"
    conf.mlflow__artifacts_uri = ""
    out = file_text(home)
    assert "comment" not in out and "; other" not in out
    assert "[mlflow]\ndb_conn_str = a\n\tb\nartifacts_uri = \n\n" in out
    # the logging formats with their percent placeholders come through unchanged
    fmt = [ln for ln in shipped_text().splitlines() if ln.startswith("format = ")]
    assert fmt and all(ln in out.splitlines() for ln in fmt)


def test_save_is_owner_only_and_atomic(make_conf, home, monkeypatch):
    conf = make_conf()
    path = user_path(home)
    os.chmod(path, 0o644)
    conf.mlflow__db_conn_str = "one"
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o600
    before = file_text(home)

    def boom(*a, **k):
        raise OSError("disk gone")

    with monkeypatch.context() as m:
        m.setattr(os, "replace", boom)
        with pytest.raises(OSError, match="disk gone"):
            conf.mlflow__db_conn_str = "two"
    assert file_text(home) == before
    assert not [n for n in os.listdir(os.path.dirname(path)) if n.endswith(".tmp")]
    assert conf.mlflow__db_conn_str == "two"  # the change stays in memory
    conf.network__aws_custom_vpc = "vpc-1"
    assert file_conf(home)["mlflow"]["db_conn_str"] == "two"


def test_save_recreates_removed_user_file(make_conf, home):
    conf = make_conf()
    os.remove(user_path(home))
    conf.mlflow__db_conn_str = "x"
    assert file_conf(home)["mlflow"]["db_conn_str"] == "x"
    assert stat.S_IMODE(os.stat(user_path(home)).st_mode) == 0o600


def test_two_stores_last_save_wins(make_conf, home):
    a = make_conf()
    b = bc.BaseConf()
    a.mlflow__db_conn_str = "from-a"
    b.mlflow__artifacts_uri = "from-b"
    saved = file_conf(home)
    assert saved["mlflow"]["db_conn_str"] == "" and saved["mlflow"]["artifacts_uri"] == "from-b"


class LoudParser(configparser.ConfigParser):
    def get(self, section, option, **kw):
        return "7" if option == "upload_chunk_mb" else super().get(section, option, **kw)


@pytest.mark.parametrize("setup,prop,expected", [
    (lambda c: c.config.set("mlflow", "db_conn_str", "50%%"), "mlflow__db_conn_str", "50%"),
    (lambda c: c.config.set("mlflow", "db_conn_str", "%(artifacts_uri)s/db"), "mlflow__db_conn_str", "s3://a/db"),
    (lambda c: (c.config.remove_option("network", "proxy_port"), c.config.set("DEFAULT", "proxy_port", "99")),
     "network__proxy_port", "99"),
    (lambda c: (c.config.remove_option("cloud", "upload_chunk_mb"), c.config.read_dict(
        {"cloud": {"Upload_Chunk_MB": "12"}})), "cloud__upload_chunk_mb", 12),
    (lambda c: setattr(c, "config", _reparsed(c.config, LoudParser)), "cloud__upload_chunk_mb", 7),
    (lambda c: setattr(c, "config", _reparsed(c.config, configparser.RawConfigParser)), "mlflow__db_conn_str",
     "raw%%"),
])
def test_reads_match_the_host_parser(make_conf, setup, prop, expected):
    conf = make_conf({"mlflow": {"artifacts_uri": "s3://a", "db_conn_str": "raw%%"}})
    setup(conf)
    assert getattr(conf, prop) == expected


def _reparsed(cp, kind):
    new = kind()
    for s in cp.sections():
        new.add_section(s)
        for k, v in cp.items(s, raw=True):
            new.set(s, k, v)
    return new
