"""Memory high-water marks of a test run, per lane, per test process, and
the test each process ran at its peak.

    python tests/support/memory_watch.py [--interval S] -- make test

runs the command and samples, every interval, the proportional set size (PSS:
shared pages split among their sharers, so the sums add up) of every pytest
run's tree: each pytest controller, its workers, and everything each worker
started (Spark's JVM and Python workers, Dask's cluster processes, fresh
interpreters). Each worker writes the test it runs into a folder the watch
gives it (MVL_MEMWATCH_DIR; tests/conftest.py). At the end it prints, for
each run, the peak of the whole run's sum and of the machine's use, and each
worker's peak with the test it was running then."""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The wait for the interrupted run to end before it is killed.
STOP_WAIT_SEC = 60


def _procs():
    out = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        pid = int(d)
        try:
            with open(f"/proc/{pid}/stat") as f:
                st = f.read()
            ppid = int(st[st.rindex(")") + 2:].split()[1])
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().split(b"\0")
        except (OSError, ValueError):
            continue
        out[pid] = (ppid, [c.decode(errors="replace") for c in cmd if c])
    return out


def _pss_mb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def _used_mb():
    info = {}
    with open("/proc/meminfo") as f:
        for line in f:
            k, v = line.split(":")
            info[k] = int(v.split()[0])
    return (info["MemTotal"] - info["MemAvailable"]) / 1024


def _run_name(cmd):
    venv = os.path.basename(os.path.dirname(os.path.dirname(cmd[0]))) if cmd else "?"
    named = [c for c in cmd[3:] if c.startswith("tests/")]
    what = ("engine table" if any("test_engine_parity" in c for c in named) else
            "remote" if any("remote" in c for c in named) else "suite" if not named else "data side")
    return f"{venv} {what}"


def _watched(pid, mark):
    """Whether the process runs under this watch (other runs on the machine
    are left out)."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return mark in f.read().split(b"\0")
    except OSError:
        return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--interval", type=float, default=1.0)
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    cmd = a.command[1:] if a.command[:1] == ["--"] else a.command
    where = tempfile.mkdtemp(prefix="mvl-memwatch-")
    env = dict(os.environ, MVL_MEMWATCH_DIR=where)
    mark = f"MVL_MEMWATCH_DIR={where}".encode()
    child = subprocess.Popen(cmd, env=env, start_new_session=True)
    runs = {}      # controller pid -> [name, peak sum MB, {worker pid: [peak MB, test]}]
    machine_peak = 0.0
    try:
        while child.poll() is None:
            procs = _procs()
            kids = {}
            for pid, (ppid, _) in procs.items():
                kids.setdefault(ppid, []).append(pid)
            machine_peak = max(machine_peak, _used_mb())
            for pid, (_, c) in procs.items():
                if len(c) >= 3 and c[1:3] == ["-m", "pytest"] and (pid in runs or _watched(pid, mark)):
                    run = runs.setdefault(pid, [_run_name(c), 0.0, {}])
                    total = _pss_mb(pid)
                    for w in kids.get(pid, []):
                        tree, todo = 0.0, [w]
                        while todo:
                            p = todo.pop()
                            tree += _pss_mb(p)
                            todo.extend(kids.get(p, []))
                        total += tree
                        try:
                            with open(os.path.join(where, str(w))) as f:
                                test = f.read()
                        except OSError:
                            test = "?"
                        peak = run[2].setdefault(w, [0.0, ""])
                        if tree > peak[0]:
                            peak[0], peak[1] = tree, test
                    run[1] = max(run[1], total)
            time.sleep(a.interval)
    except KeyboardInterrupt:
        os.killpg(child.pid, signal.SIGINT)
        try:
            child.wait(timeout=STOP_WAIT_SEC)
        except subprocess.TimeoutExpired:
            # pytest did not end on the interrupt: the whole run ends.
            os.killpg(child.pid, signal.SIGKILL)
            child.wait(timeout=STOP_WAIT_SEC)
    finally:
        shutil.rmtree(where, ignore_errors=True)
    print(f"\nmemory watch: machine's use at most {machine_peak:,.0f} MB")
    for pid, (name, peak, workers) in sorted(runs.items(), key=lambda r: r[1][0]):
        print(f"{name} (pid {pid}): {len(workers)} workers, at most {peak:,.0f} MB together")
        for w, (mb, test) in sorted(workers.items(), key=lambda x: -x[1][0]):
            print(f"    worker {w}: {mb:,.0f} MB at {test}")
    return child.returncode


if __name__ == "__main__":
    sys.exit(main())
