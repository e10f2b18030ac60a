"""Engine commands have a time limit by kind: an engine that never answers is
ended with what it started, and the operation fails as it fails for a failed
command: its own log line and answer, with the command and the limit named."""
import os
import subprocess
import threading

import pytest

from tests.runtime_helper._rh_helpers import IMAGE
from tests.support.log_stream import log_text, messages
from tests.port_tunnel._pt_helpers import wait_until

# The fake engine is an interpreter of its own that records its processes
# before it hangs: the limit must outlast its start on a loaded machine (at
# half a second a fresh interpreter on two busy cores was ended before it
# had recorded anything to check).
LIMIT = "2.5"


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[1][0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


def engine_threads():
    return [t for t in threading.enumerate() if t.name == "moravel-container-engine"]


@pytest.fixture
def short_limits(conf):
    for key in ("query_timeout_sec", "control_timeout_sec", "run_timeout_sec"):
        conf.config["container"][key] = "600"
    return conf


def outcome(res):
    if isinstance(res, tuple):
        node, r = res
        return node, r.status, r.msg
    return res


# (operation, arguments, hanging subcommand, its limit's key, answer, level, log text)
CASES = [
    ("container_is_running", (), "ps", "query_timeout_sec", False, "DEBUG",
     "Error occurred while getting container status."),
    ("get_existing_node", (), "ps", "query_timeout_sec", None, "DEBUG",
     "Error occurred while getting running containers image name."),
    ("list_mvl_container_image_versions", (), "images", "query_timeout_sec", None, "DEBUG",
     "Error occurred while getting moravel container images. image_name : " + IMAGE),
    ("run_mvl_container_image", ("latest",), "run", "run_timeout_sec",
     (None, "error", f"Error occurred while running container image : {IMAGE}:latest."), "ERROR",
     f"Error occurred while running container image : {IMAGE}:latest."),
]


@pytest.mark.parametrize("op, args, sub, key, answer, level, text", CASES, ids=[c[0] for c in CASES])
def test_a_hanging_engine_is_ended_at_the_limit_of_its_kind(helper, engine, home, short_limits, moravel_records,
                                                            op, args, sub, key, answer, level, text):
    (home / "moravel").mkdir()
    engine.set(hang=[sub])
    short_limits.config["container"][key] = LIMIT
    res = getattr(helper, op)(*args)
    assert outcome(res) == answer
    assert text in messages(moravel_records, level)
    logged = log_text(moravel_records)
    assert f"timed out after {LIMIT} seconds" in logged and f"docker {sub}" in logged
    if isinstance(res, tuple):
        assert f"timed out after {LIMIT} seconds" in res[1].details
    pids = [p for pair in engine.pids() for p in pair]
    assert pids and wait_until(lambda: not any(alive(p) for p in pids)), [p for p in pids if alive(p)]


def test_a_hanging_removal_raises_the_limit_after_its_log_line(helper, engine, short_limits, moravel_records):
    engine.set(hang=["rm"])
    short_limits.config["container"]["control_timeout_sec"] = LIMIT
    with pytest.raises(subprocess.TimeoutExpired) as ei:
        helper.delete_moravel_container()
    assert ei.value.cmd == "docker rm -f moravel" and ei.value.timeout == float(LIMIT)
    assert messages(moravel_records, "ERROR") == ["Error occurred while deleting moravel container"]
    (pair,) = engine.pids()
    assert wait_until(lambda: not any(alive(p) for p in pair))


def test_a_hanging_background_stop_is_ended_and_logged_from_its_thread(helper, engine, short_limits,
                                                                       moravel_records):
    engine.set(hang=["stop"])
    short_limits.config["container"]["control_timeout_sec"] = LIMIT
    helper.stop_moravel_container()
    for t in engine_threads():
        t.join(30)
        assert not t.is_alive()
    assert messages(moravel_records, "ERROR") == [
        f"Container engine command ended at its time limit of {LIMIT} seconds: docker stop moravel"]
    (pair,) = engine.pids()
    assert wait_until(lambda: not any(alive(p) for p in pair))


def test_the_shipped_limits_fit_their_kinds(conf):
    assert (conf.container__query_timeout_sec, conf.container__control_timeout_sec,
            conf.container__run_timeout_sec) == (30.0, 120.0, 1800.0)
    conf.config["container"]["query_timeout_sec"] = "0"  # no limit of 0 or less: the default holds
    assert conf.container__query_timeout_sec == 30.0


def test_an_interrupt_while_waiting_ends_the_command(tmp_path, monkeypatch):
    from moravelcore.runtime_helper import RuntimeHelper
    marker = tmp_path / "pid"
    calls = []
    real = subprocess.Popen.communicate

    def interrupted(self, *a, **kw):
        if not calls:
            calls.append(1)
            assert wait_until(marker.exists)
            raise KeyboardInterrupt
        return real(self, *a, **kw)

    monkeypatch.setattr(subprocess.Popen, "communicate", interrupted)
    with pytest.raises(KeyboardInterrupt):
        RuntimeHelper._run_command(f"echo $$ > '{marker}'; sleep 600", timeout=600)
    pid = int(marker.read_text())
    assert wait_until(lambda: not alive(pid))
