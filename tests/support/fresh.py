"""A fresh interpreter for import-time scenarios."""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import weakref

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def _fresh(code, home, env, optimize, args=()):
    """The command and environment; the home made for it, or None."""
    e = dict(os.environ)
    made = None if home else tempfile.mkdtemp(prefix="mvl-fresh-")
    h = home or made
    e["HOME"] = h
    e["USERPROFILE"] = h
    e["PYTHONPATH"] = ROOT + os.pathsep + e.get("PYTHONPATH", "")
    if env:
        e.update(env)
    return [sys.executable] + (["-O"] if optimize else []) + ["-c", code, *args], e, made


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


def start_fresh(code, home=None, env=None, optimize=False, args=()):
    """Start `code` in a fresh interpreter as run_fresh does, with text pipes on
    its standard input, output and error, for a test that talks to it while it
    runs; the Popen, which the caller ends (communicate with a time-out). A
    home made for it goes with the Popen."""
    cmd, e, made = _fresh(code, home, env, optimize, args)
    proc = subprocess.Popen(cmd, env=e, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, cwd=ROOT)
    if made:
        weakref.finalize(proc, shutil.rmtree, made, True)
    return proc


# Run before the scenario's own code: says it is ready, then waits for the
# word to go (or for its input to close, when the test gives up).
_BARRIER = """import sys
sys.stdout.write('ready\\n'); sys.stdout.flush()
sys.stdin.readline()
"""


def run_fresh_at_once(code, count, home, setup="", env=None, args=(), timeout=120):
    """Start `count` fresh interpreters on one `home`, each running `setup`
    first (imports, say), hold each until all are that far, then let them run
    `code` at the same moment (process i finds its number in sys.argv[1], and
    `args` after it). Returns (returncode, stdout, stderr) of each, in
    order; the whole run, start included, is bounded by `timeout`, and every
    process is ended on the way out."""
    deadline = time.monotonic() + timeout
    procs = []
    try:
        for i in range(count):
            procs.append(start_fresh(setup + "\n" + _BARRIER + code, home=str(home), env=env, args=(str(i), *args)))
        for p in procs:
            ready, _, _ = select.select([p.stdout], [], [], max(0, deadline - time.monotonic()))
            assert ready, "a process did not start in time"
            line = p.stdout.readline()
            assert line == "ready\n", p.communicate(timeout=30)[1]  # a start-up failure ends the read with ""
        for p in procs:
            p.stdin.write("go\n")
            p.stdin.flush()
        results = []
        for p in procs:
            out, err = p.communicate(timeout=max(1, deadline - time.monotonic()))
            results.append((p.returncode, out, err))
        return results
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.communicate(timeout=30)
