"""The image pull script per system, with OSHelper patched and fake terminal
launchers on PATH; on Linux the script really runs."""
import os
import stat

import pytest

import moravelcore.util as util
from tests.support.log_stream import messages
from tests.support.fake_terminal import FakeTerminals


@pytest.fixture
def terms(tmp_path, monkeypatch):
    t = FakeTerminals(tmp_path / "terms")
    monkeypatch.setenv("PATH", t.dir + os.pathsep + os.environ["PATH"])
    return t


@pytest.fixture
def system(monkeypatch):
    def choose(name):
        for n in ("windows", "mac", "linux"):
            monkeypatch.setattr(util.OSHelper, "is_" + n, staticmethod(lambda n=n: n == name))
    return choose


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def test_windows(helper, conf, terms, system, moravel_records):
    system("windows")
    helper.pull_image("docker pull x/y:1")
    path = os.path.join(conf.get_config_dir(), "pull_image.cmd")
    assert _read(path) == b"docker pull x/y:1"
    assert terms.calls() == [["start", "cmd", "/k", path]]
    assert messages(moravel_records) == ["Pulling image using command: docker pull x/y:1"]


def test_mac(helper, conf, terms, system):
    system("mac")
    helper.pull_image("docker pull x/y:1\necho done")
    path = os.path.join(conf.get_config_dir(), "pull_image.command")
    assert _read(path) == b"#!/bin/bash\ndocker pull x/y:1\necho done"
    assert os.access(path, os.X_OK)  # chmod ran before open
    assert terms.calls() == [["open", "-a", "Terminal", path]]


def test_linux_script_really_runs_from_an_awkward_home(tmp_path, monkeypatch, helper, terms, system):
    home = tmp_path / "it's a home"
    home.mkdir()
    monkeypatch.setenv("HOME", str(home))
    system("linux")
    helper.pull_image("echo pulled from \"$0\"")
    path = os.path.join(str(home), ".moravel", "pull_image.command")
    assert _read(path) == b'#!/bin/bash\necho pulled from "$0"'
    (call,) = terms.calls()
    assert call[:4] == ["gnome-terminal", "--", "bash", "-c"]
    assert terms.terminal_output() == f"pulled from {path}\n".encode()


def test_unknown_system_writes_the_script_then_raises(helper, conf, terms, system, moravel_records):
    system("none")
    with pytest.raises(SystemError, match="Don't know how to open ssh terminal for your OS"):
        helper.pull_image("docker pull a")
    assert _read(os.path.join(conf.get_config_dir(), "pull_image.command")) == b"#!/bin/bash\ndocker pull a"
    assert messages(moravel_records) == ["Pulling image using command: docker pull a",
                                         "Could not start pulling image using command: docker pull a"]
    assert moravel_records[1].exc_info
    assert terms.calls() == []


def test_second_pull_overwrites_and_empty_command(helper, conf, terms, system):
    system("windows")
    helper.pull_image("first command that is long")
    helper.pull_image("")
    assert _read(os.path.join(conf.get_config_dir(), "pull_image.cmd")) == b""
    system("linux")
    helper._save_pull_cmd("")
    assert _read(os.path.join(conf.get_config_dir(), "pull_image.command")) == b"#!/bin/bash\n"
    assert sorted(os.listdir(conf.get_config_dir())) == sorted(
        ["base.conf", "instances", "key_pairs", "logs", "pull_image.cmd", "pull_image.command"])


def test_script_is_private_in_a_closed_folder(helper, conf, system):
    system("linux")
    folder = conf.get_config_dir()
    os.chmod(folder, 0o755)
    path = helper._save_pull_cmd("docker login -p S3ntinel && docker pull a")
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o600 and stat.S_IMODE(os.stat(folder).st_mode) == 0o700


def test_failing_launcher_is_not_a_failure(helper, terms, system, moravel_records):
    system("mac")
    terms.answer("open", code=1, stderr=b"no Terminal here")
    helper.pull_image("docker pull a")
    assert messages(moravel_records) == ["Pulling image using command: docker pull a"]


@pytest.mark.parametrize("bad", [None, 5, b"docker pull"])
def test_command_must_be_text(helper, conf, terms, system, moravel_records, bad):
    system("linux")
    with pytest.raises(TypeError):
        helper.pull_image(bad)
    assert moravel_records == [] and terms.calls() == []
    assert not os.path.exists(os.path.join(conf.get_config_dir(), "pull_image.command"))


def test_operations_call_each_other_through_the_instance(helper, system):
    system("linux")
    seen = []
    helper._run_pull_cmd = lambda c: seen.append(c)
    helper.pull_image("docker pull a")
    assert seen == ["docker pull a"]
