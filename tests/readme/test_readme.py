"""The README's snippets run as written: each python block marked
`<!-- run: name -->` runs in a folder holding the bundled data; a block marked
`<!-- file: path -->` is that file verbatim, and the file runs."""
import os
import re
import shutil
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BLOCK = re.compile(r"<!-- (run|file): (\S+) -->\n```python\n(.*?)```", re.S)


def blocks():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = BLOCK.findall(text)
    assert len(found) == text.count("```python"), "every python block of the README is marked"
    return found


RUN = {name: code for kind, name, code in blocks() if kind == "run"}
FILES = {name: code for kind, name, code in blocks() if kind == "file"}


@pytest.fixture
def workdir(tmp_path, monkeypatch):
    shutil.copytree(os.path.join(ROOT, "examples", "data"), tmp_path / "examples" / "data")
    monkeypatch.chdir(tmp_path)
    return tmp_path


@pytest.fixture
def settings_restored():
    from moravelcore.base_conf import base_conf_glbl as conf

    keys = ("network__proxy_host", "network__proxy_port", "network__disable_ssl_check")
    before = {k: getattr(conf, k) for k in keys}
    yield conf
    for k, v in before.items():
        setattr(conf, k, "" if v is None else v)


def run(name):
    exec(compile(RUN[name], f"README.md:{name}", "exec"), {"__name__": "__readme__"})


def test_settings(workdir, settings_restored, capsys):
    conf = settings_restored
    run("settings")
    out = capsys.readouterr().out
    assert "http://proxy.example.com:3128" in out
    assert os.stat(conf.get_config_file_path()).st_mode & 0o077 == 0
    assert not conf.proxy_enabled


def test_quick_start(workdir):
    run("quick_start")


def test_exports(workdir):
    run("exports")
    import pandas as pd

    src = pd.read_csv("examples/data/customers.csv")
    assert len(pd.read_csv("customers_out.csv")) == len(src)
    assert len(pd.read_json("customers_out.json")) == len(src)
    assert (workdir / "customers_out.xlsx").stat().st_size > 0


def test_dask(workdir, capsys):
    run("dask")
    assert capsys.readouterr().out.startswith("DataFrame ")


@pytest.mark.parametrize("path", sorted(FILES))
def test_files_are_shown_verbatim_and_run(path, tmp_path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        assert f.read() == FILES[path]
    env = dict(os.environ, HOME=str(tmp_path), USERPROFILE=str(tmp_path), PYTHONPATH=ROOT)
    p = subprocess.run([sys.executable, os.path.join(ROOT, path)], cwd=ROOT, env=env, capture_output=True,
                       text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    assert "spend_with_tax" in p.stdout
