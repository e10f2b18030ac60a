"""get_conn_conf / get_model_conf: held value over file, "~" paths, missing files."""
import builtins
import json
import os
import threading

import pytest

from moravelcore import req_base, req_def
from moravelcore.req_base import ConnConfFactory, DiskFileConnConf, InMemoryConnConf, S3ConnConf
from moravelcore.req_def import ModelConfig
from moravelcore.steps import Step, StepType
from tests.support.home import home_fixture

S3_FILE = {"conn_type": "S3", "aws_region": "eu-west-1", "s3_bucket": "b", "s3_key": "data/x.csv"}


def raw(kind, params):
    s = Step()
    s.step_type, s.step_params = kind, params
    return s


home = home_fixture("u1")


@pytest.fixture
def opened(monkeypatch):
    """Every file the lookup opens, to check it is closed afterwards (files
    opened by other threads, such as a cluster's system monitor, are not its)."""
    files = []
    real = builtins.open
    me = threading.get_ident()

    def spy(*a, **k):
        f = real(*a, **k)
        if threading.get_ident() == me:
            files.append(f)
        return f

    monkeypatch.setattr(builtins, "open", spy)
    return files


def test_held_object_is_returned_itself_and_wins_over_the_file(tmp_path):
    conf = InMemoryConnConf(df=object())
    for kind in ("LOAD", "SAVE", StepType.JOIN):
        s = raw(kind, {"CONN_CONF": conf, "CONN_CONF_FILE": str(tmp_path / "missing.json")})
        assert s.get_conn_conf() is conf


def test_held_empty_value_goes_to_the_factory(tmp_path, monkeypatch):
    (tmp_path / "c.json").write_text(json.dumps(S3_FILE))
    seen = []
    monkeypatch.setattr(ConnConfFactory, "create_or_get", staticmethod(lambda v: seen.append(v) or "made"))
    assert raw("LOAD", {"CONN_CONF": "", "CONN_CONF_FILE": str(tmp_path / "c.json")}).get_conn_conf() == "made"
    assert seen == [""]


def test_dictionary_form_is_rebuilt():
    c = raw("SAVE", {"CONN_CONF": {"conn_type": "DISK_FILE", "file_path": "/o.csv"}}).get_conn_conf()
    assert type(c) is DiskFileConnConf and c.file_path == "/o.csv"


@pytest.mark.parametrize("given,expected", [
    ("~/conf/s3.json", "{home}/conf/s3.json"),
    ("~conf.json", "{home}conf.json"),
    ("~/a~b.json", "{home}/a~b.json"),
])
def test_home_forms(home, given, expected, opened):
    path = expected.format(home=home)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(S3_FILE, f)
    opened.clear()
    c = raw("LOAD", {"CONN_CONF_FILE": given}).get_conn_conf()
    assert type(c) is S3ConnConf and (c.s3_bucket, c.s3_key) == ("b", "data/x.csv")
    assert [f.name for f in opened] == [path] and all(f.closed for f in opened)


def test_relative_path_and_a_later_tilde_stay(tmp_path, monkeypatch, home):
    d = tmp_path / "data" / "~"
    d.mkdir(parents=True)
    (d / "c.json").write_text(json.dumps(S3_FILE))
    monkeypatch.chdir(tmp_path)
    assert type(raw("SAVE", {"CONN_CONF_FILE": "data/~/c.json"}).get_conn_conf()) is S3ConnConf


def test_tilde_alone_names_the_home_folder(home):
    with pytest.raises(IsADirectoryError):
        raw("LOAD", {"CONN_CONF_FILE": "~"}).get_conn_conf()


def test_missing_file_gives_none_then_the_file_is_read(tmp_path, capsys):
    p = tmp_path / "later.json"
    s = raw("LOAD", {"CONN_CONF_FILE": str(p)})
    assert s.get_conn_conf() is None
    assert capsys.readouterr() == ("", "")
    p.write_text(json.dumps(S3_FILE))
    assert type(s.get_conn_conf()) is S3ConnConf


def test_utf8_with_bom_and_non_ascii(tmp_path):
    p = tmp_path / "c.json"
    p.write_bytes("\ufeff".encode() + json.dumps({"conn_type": "DISK_FILE", "file_path": "/données/ü.csv"},
                                                  ensure_ascii=False).encode("utf-8"))
    assert raw("LOAD", {"CONN_CONF_FILE": str(p)}).get_conn_conf().file_path == "/données/ü.csv"


@pytest.mark.parametrize("text,exc", [("{not json", json.JSONDecodeError), ('{"conn_type": "MYSQL"}', ValueError),
                                      ("[1, 2]", ValueError)])
def test_factory_error_passes_and_the_file_is_closed(tmp_path, text, exc, opened):
    p = tmp_path / "bad.json"
    p.write_text(text)
    with pytest.raises(exc):
        raw("LOAD", {"CONN_CONF_FILE": str(p)}).get_conn_conf()
    assert len(opened) == 1 and opened[0].closed


def test_read_error_closes_the_file(tmp_path, opened):
    p = tmp_path / "latin1.json"
    p.write_bytes(b'{"conn_type": "DISK_FILE", "file_path": "\xe9"}')
    with pytest.raises(UnicodeDecodeError):
        raw("LOAD", {"CONN_CONF_FILE": str(p)}).get_conn_conf()
    assert len(opened) == 1 and opened[0].closed


@pytest.mark.parametrize("kind,params", [
    ("DELETE_COLUMNS", {"CONN_CONF": S3_FILE}),
    ("NODE_MODEL_BUILD", {"CONN_CONF": S3_FILE}),
    (None, {"CONN_CONF": S3_FILE}),
    ("LOAD", {"NODE_ENG_CONF": "PANDAS"}),
])
def test_conn_conf_none(kind, params):
    assert raw(kind, params).get_conn_conf() is None


def test_model_conf(tmp_path, home):
    held = ModelConfig(model_name="m")
    assert raw("NODE_MODEL_BUILD", {"MODEL_CONF": held}).get_model_conf() is held
    assert raw("LOAD", {"MODEL_CONF": held}).get_model_conf() is None
    d = raw(StepType.NODE_MODEL_BUILD, {"MODEL_CONF": {"model_name": "x", "target": "y"}}).get_model_conf()
    assert (d.model_name, d.target, d.state) == ("x", "y", None)
    (home / "m.json").write_text(json.dumps({"model_name": "f", "state": "Completed", "score": 0.9}))
    f = raw("NODE_MODEL_BUILD", {"MODEL_CONF_FILE": "~/m.json"}).get_model_conf()
    assert type(f) is ModelConfig and (f.model_name, f.state, f.score) == ("f", "Completed", 0.9)
    assert raw("NODE_MODEL_BUILD", {"MODEL_CONF_FILE": "~/none.json"}).get_model_conf() is None


def test_factories_are_looked_up_at_call_time(monkeypatch):
    monkeypatch.setattr(req_base.ConnConfFactory, "create_or_get", staticmethod(lambda v: ("conn", v)))
    monkeypatch.setattr(req_def.ModelConfFactory, "create_or_get", staticmethod(lambda v: ("model", v)))
    assert raw("LOAD", {"CONN_CONF": 1}).get_conn_conf() == ("conn", 1)
    assert raw("NODE_MODEL_BUILD", {"MODEL_CONF": 2}).get_model_conf() == ("model", 2)
