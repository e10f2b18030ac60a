"""A fresh interpreter for import-time scenarios."""
import os
import shutil
import subprocess
import sys
import tempfile
import weakref

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _fresh(code, home, env, optimize):
    """The command and environment; the home made for it, or None."""
    e = dict(os.environ)
    made = None if home else tempfile.mkdtemp(prefix="mvl-fresh-")
    h = home or made
    e["HOME"] = h
    e["USERPROFILE"] = h
    e["PYTHONPATH"] = ROOT + os.pathsep + e.get("PYTHONPATH", "")
    if env:
        e.update(env)
    return [sys.executable] + (["-O"] if optimize else []) + ["-c", code], e, made


def run_fresh(code, home=None, env=None, optimize=False, timeout=120):
    """Run `code` in a fresh interpreter.

    Returns the CompletedProcess; HOME is `home` (a new temporary folder when
    not given, removed when the run ends) so the per-user folder starts empty.
    """
    cmd, e, made = _fresh(code, home, env, optimize)
    try:
        return subprocess.run(cmd, env=e, capture_output=True, text=True, timeout=timeout, cwd=ROOT)
    finally:
        if made:
            shutil.rmtree(made, ignore_errors=True)


def start_fresh(code, home=None, env=None, optimize=False):
    """Start `code` in a fresh interpreter as run_fresh does, with text pipes on
    its standard input, output and error, for a test that talks to it while it
    runs; the Popen, which the caller ends (communicate with a time-out). A
    home made for it goes with the Popen."""
    cmd, e, made = _fresh(code, home, env, optimize)
    proc = subprocess.Popen(cmd, env=e, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, cwd=ROOT)
    if made:
        weakref.finalize(proc, shutil.rmtree, made, True)
    return proc
