"""The command runners: escaped output text, failures, the background runner."""
import subprocess
import threading
import time

import pytest

from tests.support.log_stream import messages
from moravelcore.runtime_helper import RuntimeHelper


def _printf(data):
    """A shell line that writes exactly `data` to standard output."""
    return "printf '%b' '" + "".join("\\0%03o" % b for b in data) + "'"


@pytest.mark.parametrize("data, escaped", [
    (b"A\nB\n", "b'A\\nB\\n'"),
    (b"", "b''"),
    (b"it's", "b\"it's\""),
    (b"it's \"q\"", "b'it\\'s \"q\"'"),
    (b"a\tb\r\\", "b'a\\tb\\r\\\\'"),
    ("x\u2026".encode(), "b'x\\xe2\\x80\\xa6'"),
    (b"\x00\x7f~", "b'\\x00\\x7f~'"),
])
def test_output_is_escaped_text(data, escaped):
    out = RuntimeHelper._run_command(_printf(data))
    assert out == escaped == repr(data)


def test_lines_split_at_the_two_character_separator():
    pieces = RuntimeHelper._run_command("printf 'A\\nB\\n'").split("\\n")
    assert pieces == ["b'A", "B", "'"]


def test_failing_command_raises_with_status_and_output(capfd):
    with pytest.raises(subprocess.CalledProcessError) as ei:
        RuntimeHelper._run_command("echo printed; echo complaint >&2; exit 1")
    err = ei.value
    assert err.returncode == 1 and err.output == b"printed\n"
    assert err.cmd == "echo printed; echo complaint >&2; exit 1"
    assert "exit status 1" in str(err)
    # standard error is not captured: it reaches the process's own
    assert "complaint" in capfd.readouterr().err


def test_missing_engine_program_raises_and_the_shell_speaks_on_stderr(capfd, moravel_records):
    with pytest.raises(subprocess.CalledProcessError) as ei:
        RuntimeHelper._run_command("no-such-engine-xyz ps")
    assert ei.value.returncode == 127
    assert "no-such-engine-xyz" in capfd.readouterr().err
    assert moravel_records == []


@pytest.mark.parametrize("bad", [5, b"ls", ["ls"]])
def test_command_must_be_text(bad):
    with pytest.raises(TypeError):
        RuntimeHelper._run_command(bad)


def test_environment_is_handed_to_the_command():
    out = RuntimeHelper._run_command('printf "%s" "$MVL_PROBE"', env={"MVL_PROBE": "v1", "PATH": "/usr/bin:/bin"})
    assert out == "b'v1'"


def _engine_threads():
    return [t for t in threading.enumerate() if t.name == "moravel-container-engine"]


def _join_engine_threads():
    for t in _engine_threads():
        t.join(30)
        assert not t.is_alive()


def test_async_returns_before_a_slow_command_ends(helper, tmp_path):
    done = tmp_path / "done"
    t0 = time.monotonic()
    helper._run_command_async(f"sleep 1.5; touch '{done}'")
    assert time.monotonic() - t0 < 1.0
    threads = _engine_threads()
    assert threads and not any(t.daemon for t in threads)
    assert not done.exists()
    _join_engine_threads()
    assert done.exists()


def test_async_failure_is_logged_from_its_thread(helper, moravel_records):
    helper._run_command_async("echo partial; exit 4")
    _join_engine_threads()
    err = messages(moravel_records, "ERROR")
    assert err == ["Container engine command failed: echo partial; exit 4 (exit status 4), output: b'partial\\n'"]


def test_async_runs_the_instances_runner(helper):
    seen = []
    ran = threading.Event()

    def fake(command, **kw):
        seen.append((command, threading.current_thread().name))
        ran.set()
        return "b''"

    helper._run_command = fake
    helper._run_command_async("docker start moravel")
    assert ran.wait(10)
    _join_engine_threads()
    assert seen == [("docker start moravel", "moravel-container-engine")]


def test_constructor_sets_only_its_two_fields():
    import moravelcore.base_conf as bc
    h = RuntimeHelper()
    assert list(vars(h)) == ["logger", "base_conf"]
    assert h.base_conf is bc.base_conf_glbl
    assert h.logger.logger.name == "moravel"
    assert RuntimeHelper.MVL_CONTAINER_IMAGE_NAME.endswith("/moravelai/moravel")
