"""State queries, start/stop/removal and the local image listing against the
fake container engine."""
import threading

import pytest

from tests.runtime_helper._rh_helpers import IMAGE
from tests.support.log_stream import messages
from moravelcore.runtime_helper import RuntimeHelper
from moravelcore.sky_def import LocalTestSkyNode, NodeState


def _join_engine_threads():
    for t in [t for t in threading.enumerate() if t.name == "moravel-container-engine"]:
        t.join(30)
        assert not t.is_alive()


def _state(helper):
    node = helper.get_existing_node()
    return None if node is None else (type(node), node.state, node.instance_id)


def test_running_node_listed_alone(helper, engine):
    engine.add_container(IMAGE + ":23.5.0")
    assert helper.get_running_mvl_container_image_full_name() == IMAGE + ":23.5.0"
    assert helper.get_not_running_mvl_container_image_full_name() == IMAGE + ":23.5.0"
    assert _state(helper) == (LocalTestSkyNode, NodeState.RUNNING, "localhost")
    assert helper.moravel_container_exists() is True
    assert helper.container_is_running() is True


def test_other_container_listed_first_does_not_count(helper, engine):
    engine.add_container("postgres:16", name="db")
    engine.add_container(IMAGE + ":23.4.3")
    assert helper.get_running_mvl_container_image_full_name() == IMAGE + ":23.4.3"
    assert _state(helper)[1] == NodeState.RUNNING


def test_stopped_node(helper, engine):
    engine.add_container("postgres:16", name="db")
    engine.add_container(IMAGE + ":23.4.3", running=False)
    assert helper.get_running_mvl_container_image_full_name() is None
    assert helper.get_not_running_mvl_container_image_full_name() == IMAGE + ":23.4.3"
    assert _state(helper)[1] == NodeState.STOPPED
    assert engine.argvs()[-2:] == [["docker", "ps"], ["docker", "ps", "-a"]]


@pytest.mark.parametrize("name, image", [
    ("moravel-old", IMAGE + ":1.0.0"),   # a name merely containing the word
    ("Moravel", "x/Moravel:1"),          # another letter case
    ("web", IMAGE + ":2.0.0"),           # our image, another container's name
])
def test_only_the_container_named_moravel_counts(helper, engine, name, image):
    engine.add_container(image, name=name)
    assert helper.get_running_mvl_container_image_full_name() is None
    assert helper.get_existing_node() is None
    assert helper.moravel_container_exists() is False


def test_header_only_listing(helper, engine, moravel_records):
    assert helper.get_running_mvl_container_image_full_name() is None
    assert helper.get_existing_node() is None
    assert helper.moravel_container_exists() is False
    assert helper.container_is_running() is True  # the engine answers
    assert messages(moravel_records) == []


def test_one_field_row_logs_and_answers_none(helper, conf, tmp_path, moravel_records):
    eng = tmp_path / "onefield"
    eng.write_text("#!/bin/sh\nprintf 'CONTAINER ID   IMAGE   NAMES\\nabc\\n'\n")
    eng.chmod(0o755)
    conf.cnt_eng = str(eng)
    assert helper.get_running_mvl_container_image_full_name() is None
    assert helper.get_not_running_mvl_container_image_full_name() is None
    assert messages(moravel_records, "DEBUG") == [
        "Error occurred while getting running containers image name.",
        "Error occurred while getting not running containers image name."]
    assert all(r.exc_info for r in moravel_records)


def test_missing_engine(helper, conf, moravel_records, capfd):
    conf.cnt_eng = "no-such-engine-xyz"
    assert helper.get_existing_node() is None
    assert messages(moravel_records, "DEBUG") == [
        "Error occurred while getting running containers image name.",
        "Error occurred while getting not running containers image name."]
    assert helper.moravel_container_exists() is False
    assert helper.container_is_running() is False
    assert messages(moravel_records, "DEBUG")[-1] == "Error occurred while getting container status."
    assert "no-such-engine-xyz" in capfd.readouterr().err


def test_record_building_failure_is_an_error_line(helper, engine, monkeypatch, moravel_records):
    import moravelcore.sky_def as sd
    engine.add_container(IMAGE + ":1.0.0")

    def broken(**kw):
        raise RuntimeError("no record")

    monkeypatch.setattr(sd, "LocalTestSkyNode", broken)
    assert helper.get_existing_node() is None
    assert messages(moravel_records, "ERROR") == [
        "Exception occurred while getting moravel container status from container engine."]


def test_queries_go_through_the_instance(helper):
    seen = []
    helper._run_command = lambda c, **kw: seen.append(c) or "b'CONTAINER ID   IMAGE   NAMES\\nabc   x/y:1   moravel\\n'"
    assert helper.get_running_mvl_container_image_full_name() == "x/y:1"
    assert helper.container_is_running() is True
    assert seen == ["docker ps", "docker ps"]


@pytest.mark.parametrize("name, version", [
    ("ghcr.io/moravelai/moravel:23.5.0", "23.5.0"),
    ("localhost:5000/moravelai/moravel:1.2", "1.2"),   # a registry port is not a tag
    ("localhost:5000/moravelai/moravel", None),
    ("moravel", None),
    ("moravel:", None),
    ("a:b:c", "c"),
    ("", None),
    (None, None),
    (5, None),
])
def test_version_from_full_image_name(name, version):
    assert RuntimeHelper._get_version_from_full_image_name(name) == version


def test_start_restart_stop_remove_lines(helper, engine, conf, moravel_records):
    engine.add_container(IMAGE + ":23.5.0", running=False)
    assert helper.start_moravel_container() is None
    _join_engine_threads()
    helper.start_moravel_container(reboot=True)
    _join_engine_threads()
    helper.start_moravel_container(False)
    _join_engine_threads()
    engine.install("podman")
    conf.cnt_eng = "podman"  # read anew at every call
    helper.stop_moravel_container()
    _join_engine_threads()
    assert helper.delete_moravel_container() is None
    assert engine.argvs() == [["docker", "start", "moravel"], ["docker", "restart", "moravel"],
                              ["docker", "start", "moravel"], ["podman", "stop", "moravel"],
                              ["podman", "rm", "-f", "moravel"]]
    assert engine.load()["containers"] == []
    assert messages(moravel_records, "INFO") == ["Started/Restarted moravel container."] * 3 + [
        "Stopped moravel container.", "Deleted moravel container."]


def test_engine_setting_of_several_words(helper, engine, conf):
    conf.cnt_eng = "env MVL_X=1 docker"
    engine.add_container(IMAGE + ":1.0.0")
    assert helper.get_running_mvl_container_image_full_name() == IMAGE + ":1.0.0"
    assert engine.argvs() == [["docker", "ps"]]


def test_background_failures_return_at_once_and_log(helper, engine, moravel_records):
    # no container: the engine refuses start and stop
    helper.start_moravel_container()
    helper.stop_moravel_container()
    _join_engine_threads()
    assert messages(moravel_records, "INFO") == ["Started/Restarted moravel container.", "Stopped moravel container."]
    errors = sorted(messages(moravel_records, "ERROR"))
    assert errors == ["Container engine command failed: docker start moravel (exit status 1), output: b''",
                      "Container engine command failed: docker stop moravel (exit status 1), output: b''"]


def test_failed_removal_raises_after_its_error_line(helper, engine, moravel_records):
    import subprocess
    with pytest.raises(subprocess.CalledProcessError):
        helper.delete_moravel_container()
    assert messages(moravel_records) == ["Error occurred while deleting moravel container"]
    assert moravel_records[0].exc_info


def test_start_failure_before_the_thread_raises(helper, moravel_records):
    def broken(command):
        raise RuntimeError("cannot start a thread")

    helper._run_command_async = broken
    with pytest.raises(RuntimeError):
        helper.start_moravel_container()
    with pytest.raises(RuntimeError):
        helper.stop_moravel_container()
    assert messages(moravel_records) == ["Error occurred while start/restart moravel container",
                                         "Error occurred while stopping moravel container"]


def _images(engine, rows):
    for tag, image_id in rows:
        engine.add_image(IMAGE, tag, image_id)


@pytest.mark.parametrize("rows, expected", [
    ([], []),
    ([("22.11.0", "aaa111"), ("latest", "aaa111")], ["22.11.0"]),
    ([("22.11.0", "aaa111"), ("latest", "bbb222")], ["22.11.0", "latest"]),
    ([("latest", "bbb222"), ("22.11.0", "aaa111")], ["latest", "22.11.0"]),
    ([("stable", "ccc333"), ("latest", "ccc333")], []),
    ([("23.1.0", "ddd444"), ("23.1", "ddd444")], ["23.1.0", "23.1"]),
    ([("<none>", "eee555"), ("dev", "eee555"), ("1.0.0", "fff666")], ["1.0.0"]),
])
def test_image_listing_tag_rule(helper, engine, rows, expected):
    _images(engine, rows)
    engine.add_image("ghcr.io/other/image", "latest", "zzz999")
    assert helper.list_mvl_container_image_versions() == expected
    assert engine.argvs() == [["docker", "images", IMAGE]]


def test_image_listing_failures(helper, engine, moravel_records):
    helper._run_command = lambda c, **kw: "b''"   # nothing at all: too short, no log line
    assert helper.list_mvl_container_image_versions() is None
    assert moravel_records == []
    helper._run_command = lambda c, **kw: "b'REPOSITORY   TAG\\n" + IMAGE + "   1.0.0   abc\\n" + IMAGE + "   2.0.0\\n'"
    assert helper.list_mvl_container_image_versions() is None
    del helper._run_command
    engine.set(codes={"images": 1})
    assert helper.list_mvl_container_image_versions() is None
    text = "Error occurred while getting moravel container images. image_name : " + IMAGE
    assert messages(moravel_records, "DEBUG") == [text, text]


def test_start_returns_before_a_slow_engine_ends(helper, engine):
    import time
    engine.add_container(IMAGE + ":1.0.0", running=False)
    engine.set(delay=1.5)
    t0 = time.monotonic()
    helper.start_moravel_container()
    assert time.monotonic() - t0 < 1.0
    assert engine.load()["containers"][0]["running"] is False
    _join_engine_threads()
    assert engine.load()["containers"][0]["running"] is True
