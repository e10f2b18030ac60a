"""Connection configurations by ".conn" file (working folder first, then
beside the callers' callers' sources) and by JSON text."""
import importlib.util
import json
import sys

import pandas as pd
import pytest

from moravelcore.req_base import InMemoryConnConf, S3ConnConf, to_plain
from moravelcore.runflow import DataPipelineInternal as P

TEXT = json.dumps(to_plain(S3ConnConf(aws_region="us-east-1", s3_bucket="b", s3_key="k.csv")))


def module_at(folder, name, code):
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / f"{name}.py"
    path.write_text(code)
    spec = importlib.util.spec_from_file_location(name, path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


@pytest.fixture
def callers(tmp_path):
    """inner.read (frame 0) is called by outer.read (frame 1), each in its own folder."""
    inner = module_at(tmp_path / "inner", "rf_inner",
                      "from moravelcore.runflow import DataPipelineInternal as P\n"
                      "def read(name):\n    return P._read_conn_conf_json(name)\n")
    outer = module_at(tmp_path / "outer", "rf_outer", "def read(inner, name):\n    return inner.read(name)\n")
    return tmp_path, inner, outer


def test_search_order(callers, monkeypatch):
    root, inner, outer = callers
    (root / "inner" / "a.conn").write_text("frame 0")
    with pytest.raises(FileNotFoundError):
        outer.read(inner, "a.conn")
    (root / "outer" / "a.conn").write_bytes(b"\xef\xbb\xbf frame 1\r\nnext\rlast ")
    assert outer.read(inner, "a.conn") == " frame 1\nnext\nlast "
    cwd = root / "cwd"
    cwd.mkdir()
    (cwd / "a.conn").write_text("working folder")
    monkeypatch.chdir(cwd)
    assert outer.read(inner, "a.conn") == "working folder"


def test_not_found_text_and_types(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(FileNotFoundError) as e:
        P._read_conn_conf_json("nowhere.conn")
    assert str(e.value) == ("load(conn_conf_file=nowhere.conn could not be located. Please provide file path using "
                            "conn_conf_file=\nYou can also provide the json contents of .conn file using "
                            "load(conn_conf_json=")
    with pytest.raises(TypeError, match="'conn_conf_file' has incorrect type"):
        P._read_conn_conf_json(tmp_path)


def test_local_load_arguments_and_factory_errors(tmp_path, monkeypatch):
    pipe = P(pd.DataFrame({"a": [1]}))
    with pytest.raises(AssertionError, match="^conn_conf_file or conn_conf_json must be provided$"):
        pipe.load()
    with pytest.raises(AssertionError, match="^Only conn_conf_file OR conn_conf_json must be provided, and not both$"):
        pipe.load("x.conn", "")
    (tmp_path / "bad.conn").write_text("{not json")
    monkeypatch.chdir(tmp_path)
    with pytest.raises(Exception) as e:
        pipe.load("bad.conn")
    assert not isinstance(e.value, (FileNotFoundError, AssertionError))
    with pytest.raises(SystemError, match="^Need a Worker Node for connection: "):
        pipe.load(conn_conf_json=TEXT)
    right = pd.DataFrame({"b": [5]})
    pipe.load(conn_conf_json=InMemoryConnConf(df=right))
    assert list(pipe.get_df_copy()["b"]) == [5]
    assert pipe.wbkm.wbk.step_list[-1].step_type == "LOAD"
    # local save: the waits return at once and the gateway refuses to send without a worker
    with pytest.raises(AssertionError, match="If no sock_client is provided"):
        pipe.save(conn_conf_json=TEXT)
