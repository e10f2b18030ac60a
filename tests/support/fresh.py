"""A fresh interpreter for import-time scenarios."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _fresh(code, home, env, optimize):
    e = dict(os.environ)
    h = home or tempfile.mkdtemp(prefix="mvl-fresh-")
    e["HOME"] = h
    e["USERPROFILE"] = h
    e["PYTHONPATH"] = ROOT + os.pathsep + e.get("PYTHONPATH", "")
    if env:
        e.update(env)
    return [sys.executable] + (["-O"] if optimize else []) + ["-c", code], e


def run_fresh(code, home=None, env=None, optimize=False, timeout=120):
    """Run `code` in a fresh interpreter.

    Returns the CompletedProcess; HOME is `home` (a new temporary folder when
    not given) so the per-user folder starts empty.
    """
    cmd, e = _fresh(code, home, env, optimize)
    return subprocess.run(cmd, env=e, capture_output=True, text=True, timeout=timeout, cwd=ROOT)


def start_fresh(code, home=None, env=None, optimize=False):
    """Start `code` in a fresh interpreter as run_fresh does, with text pipes on
    its standard input, output and error, for a test that talks to it while it
    runs; the Popen, which the caller ends (communicate with a time-out)."""
    cmd, e = _fresh(code, home, env, optimize)
    return subprocess.Popen(cmd, env=e, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, cwd=ROOT)
