"""A fresh interpreter for import-time scenarios."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run_fresh(code, home=None, env=None, optimize=False, timeout=120):
    """Run `code` in a fresh interpreter.

    Returns the CompletedProcess; HOME is `home` (a new temporary folder when
    not given) so the per-user folder starts empty.
    """
    e = dict(os.environ)
    h = home or tempfile.mkdtemp(prefix="mvl-fresh-")
    e["HOME"] = h
    e["USERPROFILE"] = h
    e["PYTHONPATH"] = ROOT + os.pathsep + e.get("PYTHONPATH", "")
    if env:
        e.update(env)
    cmd = [sys.executable] + (["-O"] if optimize else []) + ["-c", code]
    return subprocess.run(cmd, env=e, capture_output=True, text=True, timeout=timeout, cwd=ROOT)
