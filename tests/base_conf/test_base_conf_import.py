"""Import-time scenarios, each in a fresh interpreter with its own home."""
import json
import os
import shutil
import stat
import sys

import pytest

from tests.base_conf._bc_helpers import shipped_text
from tests.support.fresh import run_fresh, run_fresh_at_once
from tests.support.home import SHIPPED

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(code, home, **kw):
    r = run_fresh(code, home=str(home), **kw)
    return r


def report(code):
    """Run `code` after the import and print the dict it leaves in `out`."""
    return "out = {}\n" + code + "\nimport json; print(json.dumps(out))"


def parsed(r):
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout.strip().splitlines()[-1])


FIRST_RUN = report("""
import logging, os, stat
import moravelcore.base_conf as bc
out['same_logger'] = bc.base_conf_glbl.logger is bc.log_manager_glbl.logger
top = os.path.join(os.path.expanduser('~'), '.moravel')
out['tree'] = sorted(os.listdir(top))
out['logs'] = sorted(os.listdir(os.path.join(top, 'logs')))
out['mode'] = stat.S_IMODE(os.stat(os.path.join(top, 'base.conf')).st_mode)
out['same'] = open(os.path.join(top, 'base.conf'), 'rb').read() == open(bc.base_conf_glbl.get_default_config_file_path(), 'rb').read()
lm = bc.log_manager_glbl
out['extras'] = lm.extras
out['logger_name'] = lm.logger.logger.name
out['handlers'] = sorted(type(h).__name__ for h in logging.getLogger().handlers)
out['propagate'] = [logging.getLogger(n).propagate for n in ('moravel', 'moravelAudit')]
lm.get_logger().warning('first line')
logging.getLogger('plain.lib').warning('a plain record')
for h in logging.getLogger().handlers: h.flush()
out['log'] = open(os.path.join(top, 'logs', 'moravel.log')).read()
try:
    bc.ConfBase()
except TypeError as e:
    out['abstract'] = str(e)
""")


def test_first_run(tmp_path):
    r = run(FIRST_RUN, tmp_path)
    out = parsed(r)
    assert out["tree"] == ["base.conf", "logs"]  # no instances or key_pairs yet
    assert out["logs"] == ["moravel.log"]
    assert out["mode"] == 0o600 and out["same"]
    assert out["extras"] == {k: None for k in ("user_name", "node_instance_id", "node_region",
                                               "node_instance_type", "node_address", "client_ip")}
    assert list(out["extras"]) == ["user_name", "node_instance_id", "node_region", "node_instance_type",
                                   "node_address", "client_ip"]
    assert out["same_logger"] and out["logger_name"] == "moravel"
    # the package loggers write through the root's console and file handlers
    assert out["handlers"] == ["RotatingFileHandler", "StreamHandler"] and out["propagate"] == [True, True]
    assert "WARNING moravel [user=None" in out["log"] and "first line" in out["log"]
    # plain named loggers reach the console and the file; their missing context fields are defaulted
    assert "a plain record" in r.stderr and "Logging error" not in r.stderr
    assert "WARNING plain.lib [user=None" in out["log"]
    assert "Can't instantiate abstract class ConfBase" in out["abstract"]


def user_conf(home, text):
    d = home / ".moravel"
    d.mkdir(exist_ok=True)
    (d / "base.conf").write_text(text, encoding="utf-8")
    return d / "base.conf"


def test_existing_user_file_drives_logging(tmp_path):
    text = shipped_text().replace("level = INFO", "level = DEBUG")
    text = text.replace("format = %(asctime)s", "format = USERFMT %(asctime)s")
    path = user_conf(tmp_path, text)
    code = report("""
import logging
early = logging.getLogger('early.bird')
import moravelcore.base_conf as bc
out['level'] = logging.getLogger('moravel').level
out['early_disabled'] = early.disabled
early.warning('still here')
bc.log_manager_glbl.get_logger().debug('debug line')
out['debug_mode'] = bc.base_conf_glbl.debug_mode
""")
    r = run(code, tmp_path)
    out = parsed(r)
    assert out["level"] == 10 and out["debug_mode"] is True and out["early_disabled"] is False
    assert "still here" in r.stderr
    assert "USERFMT" in r.stderr and "debug line" in r.stderr
    assert path.read_text(encoding="utf-8") == text  # read, not rewritten


def test_folder_present_without_user_file(tmp_path):
    fake = tmp_path / "bin"
    fake.mkdir()
    calls = tmp_path / "attrib-calls"
    (fake / "attrib").write_text(f"#!/bin/sh\necho \"$@\" >> {calls}\n")
    (fake / "attrib").chmod(0o755)
    (tmp_path / "home").mkdir()
    (tmp_path / "home" / ".moravel").mkdir()
    code = report("""
import moravelcore.util as u
u.OSHelper.is_windows = staticmethod(lambda: True)
u.OSHelper.make_windows_file_hidden = staticmethod(lambda p: open(%r, 'a').write('hidden ' + p + '\\n'))
import os, moravelcore.base_conf as bc
out['tree'] = sorted(os.listdir(os.path.expanduser('~/.moravel')))
""" % str(calls))
    r = run(code, tmp_path / "home", env={"PATH": str(fake) + os.pathsep + os.environ["PATH"]})
    out = parsed(r)
    assert out["tree"] == ["base.conf", "logs"]
    assert not calls.exists()  # an existing folder is not hidden again


def test_new_folder_hidden_on_windows(tmp_path):
    fake = tmp_path / "bin"
    fake.mkdir()
    calls = tmp_path / "attrib-calls"
    (fake / "attrib").write_text(f"#!/bin/sh\necho \"$@\" >> {calls}\nexit 3\n")
    (fake / "attrib").chmod(0o755)
    code = """
import moravelcore.util as u
u.OSHelper.is_windows = staticmethod(lambda: True)
import moravelcore.base_conf as bc
print('imported')
"""
    r = run(code, tmp_path / "h", env={"PATH": str(fake) + os.pathsep + os.environ["PATH"]})
    assert r.returncode == 0 and "imported" in r.stdout, r.stderr
    assert calls.read_text() == f"+h {tmp_path / 'h' / '.moravel'}\n"  # once, exit status ignored
    assert "Could not hide folder" not in r.stderr


def test_hiding_failure_is_printed(tmp_path):
    code = """
import moravelcore.util as u
u.OSHelper.is_windows = staticmethod(lambda: True)
import moravelcore.base_conf as bc
print('imported', bc.base_conf_glbl.cloud__upload_chunk_mb)
"""
    empty = tmp_path / "empty-bin"
    empty.mkdir()
    r = run(code, tmp_path / "h", env={"PATH": str(empty)})
    assert r.returncode == 0, r.stderr
    assert "imported 16" in r.stdout
    folder = tmp_path / "h" / ".moravel"
    assert r.stderr.count("Could not hide folder") == 1
    assert f"Could not hide folder {folder}\n[Errno 2] No such file or directory: 'attrib'\n" in r.stderr


def test_interrupt_while_hiding_reaches_the_importer(tmp_path):
    code = """
import subprocess
import moravelcore.util as u
u.OSHelper.is_windows = staticmethod(lambda: True)
def interrupted(*args, **kwargs):
    raise KeyboardInterrupt('while hiding')
subprocess.run = interrupted
try:
    import moravelcore.base_conf
except KeyboardInterrupt as e:
    print('interrupted', e)
"""
    r = run(code, tmp_path / "h")
    assert r.returncode == 0, r.stderr
    assert "interrupted while hiding" in r.stdout
    assert "Could not hide folder" not in r.stderr


def package_copy(tmp_path, with_default):
    """The built package without (or with) its shipped base.conf."""
    pkg = tmp_path / "pkg" / "moravelcore"
    pkg.mkdir(parents=True)
    src = os.path.join(ROOT, "moravelcore")
    for name in os.listdir(src):
        if name.endswith(".so") or name == "__init__.py" or (with_default and name == "base.conf"):
            shutil.copy(os.path.join(src, name), pkg / name)
    return pkg.parent


def test_missing_shipped_file_with_user_file(tmp_path):
    pkg = package_copy(tmp_path, with_default=False)
    user_conf(tmp_path, shipped_text())
    code = f"""
import sys; sys.path.insert(0, {str(pkg)!r})
try:
    import moravelcore.base_conf
except FileNotFoundError as e:
    print('ERR', e)
"""
    r = run(code, tmp_path)
    expected = os.path.join(str(pkg), "moravelcore", "base.conf")
    assert r.stdout.strip() == f"ERR Configuration file {expected} cannot be found.", r.stderr


def test_missing_shipped_file_without_user_file(tmp_path):
    pkg = package_copy(tmp_path, with_default=False)
    code = f"""
import sys; sys.path.insert(0, {str(pkg)!r})
try:
    import moravelcore.base_conf
except Exception as e:
    print('ERR', type(e).__name__, e)
import os
print(sorted(os.listdir(os.path.expanduser('~/.moravel'))))
"""
    r = run(code, tmp_path)
    lines = r.stdout.strip().splitlines()
    assert lines[0].startswith("ERR FileNotFoundError") and "base.conf" in lines[0], r.stderr
    assert lines[1] == "['logs']"  # folders made before the failure stay


@pytest.mark.parametrize("text,error", [
    (shipped_text().replace("class = handlers.RotatingFileHandler", "class = handlers.NoSuchHandler"),
     "ModuleNotFoundError|AttributeError"),
])
def test_broken_user_logging_sections_fail_the_import(tmp_path, text, error):
    user_conf(tmp_path, text)
    code = """
try:
    import moravelcore.base_conf
    print('imported')
except Exception as e:
    print('ERR', type(e).__name__)
"""
    r = run(code, tmp_path)
    import re

    assert re.fullmatch(f"ERR ({error})", r.stdout.strip()), (r.stdout, r.stderr)


def test_broken_settings_file_fails_the_import(tmp_path):
    user_conf(tmp_path, shipped_text() + "\n[cloud]\nupload_chunk_mb = 1\n")  # a section twice
    r = run("import moravelcore.base_conf", tmp_path)
    assert r.returncode != 0 and "DuplicateSectionError" in r.stderr


def test_second_import_and_later_objects(tmp_path):
    code = report("""
import importlib, os
import moravelcore.base_conf as bc
again = importlib.import_module('moravelcore.base_conf')
out['same'] = again is bc and again.base_conf_glbl is bc.base_conf_glbl
os.remove(os.path.expanduser('~/.moravel/base.conf'))
other = bc.BaseConf()
out['copied'] = os.path.exists(os.path.expanduser('~/.moravel/base.conf'))
out['new_logger'] = other.logger is not bc.base_conf_glbl.logger and other.logger is bc.log_manager_glbl.logger
""")
    out = parsed(run(code, tmp_path))
    assert out == {"same": True, "copied": True, "new_logger": True}


IMPORT_ERROR = """
try:
    import moravelcore.base_conf
    print('imported')
except Exception as e:
    print('ERR', type(e).__name__, e)
    print('CAUSE', type(e.__cause__).__name__)
"""


def import_error(r):
    lines = r.stdout.strip().splitlines()
    assert lines and lines[0].startswith("ERR "), (r.stdout, r.stderr)
    return lines[0][4:], lines[1][6:]


@pytest.mark.parametrize("text, missing", [
    ("[cloud]\nupload_chunk_mb = 16\n", "'formatters'"),
    (shipped_text().replace("[logger_root]", "[logger_rooted]"), "'logger_root'"),
])
def test_user_file_without_its_logging_sections_names_the_file_and_the_section(tmp_path, text, missing):
    path = user_conf(tmp_path, text)
    message, cause = import_error(run(IMPORT_ERROR, tmp_path))
    assert message.startswith(f"RuntimeError {path} is not a usable logging configuration: {missing} is missing")
    assert "[loggers], [handlers] and [formatters]" in message and cause == "KeyError"


def test_user_file_that_is_a_folder_or_a_pipe_is_refused_by_name(tmp_path):
    folder = tmp_path / ".moravel" / "base.conf"
    folder.mkdir(parents=True)
    assert import_error(run(IMPORT_ERROR, tmp_path)) == (f"RuntimeError {folder} is a folder, not a file", "NoneType")
    folder.rmdir()
    os.mkfifo(folder)  # would block the reader
    r = run(IMPORT_ERROR, tmp_path, timeout=60)
    assert import_error(r) == (f"RuntimeError {folder} is not a regular file", "NoneType")


def test_empty_user_file_names_it(tmp_path):
    path = user_conf(tmp_path, "")
    assert import_error(run(IMPORT_ERROR, tmp_path))[0] == f"RuntimeError {path} is an empty file"


def without_file_access_override():
    """Run the child without the capabilities that let root read any file."""
    import ctypes

    libc = ctypes.CDLL(None, use_errno=True)
    for cap in (1, 2):  # CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH
        if libc.prctl(24, cap, 0, 0, 0) != 0:  # PR_CAPBSET_DROP
            raise OSError(ctypes.get_errno(), "cannot drop capabilities")


def test_unreadable_user_file_names_it(tmp_path):
    import subprocess

    path = user_conf(tmp_path, shipped_text())
    path.chmod(0)
    probe = subprocess.run([sys.executable, "-c", f"open({str(path)!r}).close()"],
                           preexec_fn=without_file_access_override if os.geteuid() == 0 else None,
                           capture_output=True, text=True, timeout=60)
    if "PermissionError" not in probe.stderr:
        pytest.skip("this user can read a file of mode 000")
    env = dict(os.environ, HOME=str(tmp_path), USERPROFILE=str(tmp_path),
               PYTHONPATH=ROOT + os.pathsep + os.environ.get("PYTHONPATH", ""))
    r = subprocess.run([sys.executable, "-c", IMPORT_ERROR], env=env, cwd=ROOT, capture_output=True, text=True,
                       timeout=120, preexec_fn=without_file_access_override if os.geteuid() == 0 else None)
    assert import_error(r) == (f"RuntimeError {path} cannot be read: Permission denied", "PermissionError")


LATER_STORE = """
import os, moravelcore.base_conf as bc
path = os.path.expanduser('~/.moravel/base.conf')
before = open(path, 'rb').read()
os.chmod(path, 0o200)  # still writable: an empty read would let a repair save over it
try:
    bc.BaseConf().cloud__upload_chunk_mb
    print('built')
except RuntimeError as e:
    print('ERR', e)
os.chmod(path, 0o600)
print('KEPT', open(path, 'rb').read() == before)
"""


def test_later_store_over_an_unreadable_user_file_is_refused_and_keeps_it(tmp_path):
    import subprocess

    path = user_conf(tmp_path, shipped_text().replace("upload_chunk_mb = 16", "upload_chunk_mb = 64"))
    env = dict(os.environ, HOME=str(tmp_path), USERPROFILE=str(tmp_path),
               PYTHONPATH=ROOT + os.pathsep + os.environ.get("PYTHONPATH", ""))
    r = subprocess.run([sys.executable, "-c", LATER_STORE], env=env, cwd=ROOT, capture_output=True, text=True,
                       timeout=120, preexec_fn=without_file_access_override if os.geteuid() == 0 else None)
    lines = r.stdout.strip().splitlines()
    if lines and lines[0] == "built" and os.geteuid() != 0:
        pytest.skip("this user can read a file of mode 200")
    assert lines == [f"ERR {path} cannot be read: Permission denied", "KEPT True"], r.stderr


def test_later_store_over_a_user_file_turned_folder_is_refused(home):
    import moravelcore.base_conf as bc

    path = os.path.join(str(home), ".moravel", "base.conf")
    os.makedirs(path)
    with pytest.raises(RuntimeError, match=f"^{path} is a folder, not a file$"):
        bc.BaseConf()


# All import at once: the first import on a machine makes the per-user
# folders and files, and a desktop App and a task runner may start together.
AT_ONCE = """
import moravelcore.base_conf as bc
c = bc.BaseConf()
print(c.get_instances_dir(), c.get_key_pairs_dir(), c.get_config_file_path(), sep='\\n')
"""


def test_many_first_imports_at_once_on_one_home(tmp_path):
    results = run_fresh_at_once(AT_ONCE, 12, tmp_path)
    for code, out, err in results:
        assert code == 0, err
        assert "Traceback" not in err and "Logging error" not in err, err
    top = tmp_path / ".moravel"
    assert sorted(os.listdir(top)) == ["base.conf", "instances", "key_pairs", "logs"]
    assert {out for _, out, _ in results} == {f"{top / 'instances'}\n{top / 'key_pairs'}\n{top / 'base.conf'}\n"}
    for d in (top, top / "instances", top / "key_pairs"):
        assert stat.S_IMODE(os.stat(d).st_mode) == 0o700
    assert stat.S_IMODE(os.stat(top / "base.conf").st_mode) == 0o600
    assert (top / "base.conf").read_text(encoding="utf-8") == shipped_text()
    assert [n for n in os.listdir(top) if n.startswith(".")] == []  # no temporary file left
