"""The local Worker Node container run against the fake container engine."""
import os

import pytest

from tests.runtime_helper._rh_helpers import IMAGE
from tests.support.log_stream import log_text, messages
from moravelcore.base_def import OPResult
from moravelcore.sky_def import LocalTestSkyNode, NodeState

PORTS = ["-p127.0.0.1:9000:9000", "-p127.0.0.1:5500:5500", "-p127.0.0.1:8585:8585",
         "-p127.0.0.1:50000-50020:50000-50020"]
SENTINEL = "S3ntinel-pw"


@pytest.fixture
def shared(home):
    (home / "moravel").mkdir()
    return str(home / "moravel" / "container_shared")


def _argv(shared, envs, version="latest"):
    return (["docker", "run"] + PORTS + ["-d", "--mount", f"type=bind,src={shared},dst=/home/ubuntu/container_shared"]
            + envs + ["--name", "moravel", f"{IMAGE}:{version}"])


def test_default_run(helper, engine, shared):
    node, res = helper.run_mvl_container_image("latest")
    assert type(node) is LocalTestSkyNode and node.state == NodeState.STARTING and node.instance_id == "localhost"
    assert node.port == 50000
    assert isinstance(res, OPResult) and res.success and res.msg is None and res.details is None
    assert engine.argvs() == [_argv(shared, ["--env", "MAX_MORAVEL_WORKERS=21"])]
    assert os.path.isdir(shared)
    assert engine.load()["containers"][0]["image"] == IMAGE + ":latest"


def test_command_line_blanks(helper, shared):
    seen = []
    helper._run_command = lambda c, **kw: seen.append(c) or "b''"
    helper.run_mvl_container_image("23.5.0")
    assert seen == ["docker run  -p127.0.0.1:9000:9000 -p127.0.0.1:5500:5500 -p127.0.0.1:8585:8585 "
                    "-p127.0.0.1:50000-50020:50000-50020 -d   --mount "
                    f"type=bind,src={shared},dst=/home/ubuntu/container_shared "
                    "   --env MAX_MORAVEL_WORKERS=21   --name moravel " + IMAGE + ":23.5.0 "]


def test_debug_mode(helper, engine, shared, conf, monkeypatch):
    monkeypatch.setattr(type(conf), "debug_mode", property(lambda self: True))
    helper.run_mvl_container_image("latest")
    assert engine.argvs() == [_argv(shared, ["--env", "MAX_MORAVEL_WORKERS=21", "--env", "DEBUG_MODE=True"])]


def _proxy(conf, user="ann", pwd=SENTINEL):
    conf.network__proxy_host = "127.0.0.1"
    conf.network__proxy_port = "3128"
    conf.network__proxy_user = user
    conf.network__proxy_pwd = pwd
    return conf.get_proxy_conf_tuple()


def test_proxy_reaches_the_engine_by_environment_only(helper, engine, shared, conf, monkeypatch, moravel_records):
    monkeypatch.setattr(type(conf), "debug_mode", property(lambda self: True))
    http, https = _proxy(conf)
    assert SENTINEL in http and SENTINEL in https
    node, res = helper.run_mvl_container_image("latest")
    assert res.success
    call = engine.calls()[0]
    assert call["argv"] == _argv(shared, ["--env", "MAX_MORAVEL_WORKERS=21", "--env", "DEBUG_MODE=True",
                                          "--env", "HTTP_PROXY", "--env", "HTTPS_PROXY"])
    assert call["env"]["HTTP_PROXY"] == http and call["env"]["HTTPS_PROXY"] == https
    assert SENTINEL not in " ".join(call["argv"])
    assert SENTINEL not in log_text(moravel_records)
    assert "HTTP_PROXY" not in os.environ  # only the engine's environment holds it


def test_https_proxy_alone(helper, engine, shared, conf, monkeypatch):
    monkeypatch.setattr(type(conf), "get_proxy_conf_tuple", lambda self: (None, "https://proxy.test:3128"))
    helper.run_mvl_container_image("latest")
    call = engine.calls()[0]
    assert call["argv"] == _argv(shared, ["--env", "MAX_MORAVEL_WORKERS=21", "--env", "HTTPS_PROXY"])
    assert call["env"]["HTTPS_PROXY"] == "https://proxy.test:3128"


def test_existing_shared_folder_is_kept(helper, engine, shared):
    os.mkdir(shared)
    marker = os.path.join(shared, "kept")
    open(marker, "w").close()
    assert helper.run_mvl_container_image("latest")[1].success
    assert os.path.exists(marker)


def test_missing_working_folder_runs_nothing(helper, engine, home, moravel_records):
    node, res = helper.run_mvl_container_image("23.5.0")
    assert node is None and not res.success and res.status == "error"
    assert res.msg == f"Error occurred while running container image : {IMAGE}:23.5.0."
    assert "container_shared" in res.details
    assert engine.calls() == []
    assert messages(moravel_records, "ERROR") == [res.msg] and moravel_records[0].exc_info


def test_refused_run_with_proxy(helper, engine, shared, conf, moravel_records):
    _proxy(conf)
    assert helper.run_mvl_container_image("latest")[1].success
    node, res = helper.run_mvl_container_image("latest")
    assert node is None and res.status == "error"
    assert res.msg == f"Error occurred while running container image : {IMAGE}:latest."
    assert "exit status 125" in res.details
    assert messages(moravel_records, "ERROR") == [res.msg]
    assert SENTINEL not in res.details + log_text(moravel_records)
    assert len(engine.load()["containers"]) == 1


def test_masking_of_a_failure_text_that_quotes_the_proxy(helper, shared, conf, moravel_records):
    http, _ = _proxy(conf, pwd="p@ss:w/rd")

    def quoting(command, env=None, timeout=None):
        raise RuntimeError("engine said: cannot reach " + env["HTTP_PROXY"] + " as ann:p@ss:w/rd")

    helper._run_command = quoting
    node, res = helper.run_mvl_container_image("latest")
    assert node is None and "p@ss" not in res.details and "p%40ss" not in res.details
    assert "cannot reach" in res.details
    text = log_text(moravel_records)
    assert "p@ss" not in text and "p%40ss" not in text and res.msg in text


def test_home_with_blank_and_quote(tmp_path, monkeypatch, engine, helper):
    home = tmp_path / "it's my, home"
    (home / "moravel").mkdir(parents=True)
    monkeypatch.setenv("HOME", str(home))
    assert helper.run_mvl_container_image("1.0 beta")[1].success
    argv = engine.argvs()[0]
    src = str(home / "moravel" / "container_shared")
    assert argv[argv.index("--mount") + 1] == f'type=bind,"src={src}",dst=/home/ubuntu/container_shared'
    assert argv[-1] == IMAGE + ":1.0 beta"


@pytest.mark.parametrize("bad", [None, 23])
def test_version_must_be_text(helper, bad):
    with pytest.raises(TypeError):
        helper.run_mvl_container_image(bad)


# The desktop App and a task runner may start the container at once on a new
# home: the shared folder is made by one and kept by the others. The engine's
# command is left out; the folder is made before it runs.
RUN_SETUP = """
import sys
from moravelcore.runtime_helper import RuntimeHelper
helper = RuntimeHelper()
helper._run_command = lambda command, **kw: "b''"
"""
RUN_AT_ONCE = """
node, res = helper.run_mvl_container_image("latest")
print(res.success, res.details)
"""


def test_first_runs_at_once_on_one_home(tmp_path):
    from tests.support.fresh import run_fresh_at_once

    (tmp_path / "moravel").mkdir()
    results = run_fresh_at_once(RUN_AT_ONCE, 12, tmp_path, setup=RUN_SETUP)
    for code, out, err in results:
        assert code == 0, err
        assert "Traceback" not in err, err
        assert out == "True None\n"
    assert os.listdir(tmp_path / "moravel") == ["container_shared"]
    assert os.path.isdir(tmp_path / "moravel" / "container_shared")
