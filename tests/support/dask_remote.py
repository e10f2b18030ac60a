"""A Dask cluster whose scheduler is not in the test's process: a scheduler
and worker processes started from distributed's own command-line modules, on
loopback, as a team's cluster is (the client in a process of its own). Each
runs in a process group of its own, in one temporary folder removed when it
stops; every wait is bounded, and on stop every group is ended (TERM, then
KILL after STOP_TIMEOUT).

Used by the cold-chain tests (tests/wrangle/test_wrangle_dask_cold.py) and
the SORT benchmark (bench/dask_sort.py)."""
import contextlib
import faulthandler
import importlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

START_TIMEOUT = 120
STOP_TIMEOUT = 20


def _log_tail(path, n=30):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-n:])
    except OSError:
        return "(no log)"


@contextlib.contextmanager
def remote_cluster(workers=2, threads=1, memory_limit="1GB", env=None):
    """Starts the scheduler and `workers` worker processes (of `threads`
    threads and `memory_limit` each); yields the scheduler's address. The
    workers find the package through their PYTHONPATH (the work tree's root,
    which holds the in-place build)."""
    d = tempfile.mkdtemp(prefix="mvl-dask-remote-")
    procs = []
    e = dict(os.environ)
    e["PYTHONPATH"] = ROOT + os.pathsep + e.get("PYTHONPATH", "")
    # The quiet settings of tests/support/dask_cluster.py, for these processes.
    e.update({"DASK_DISTRIBUTED__WORKER__PROFILE__ENABLED": "False",
              "DASK_DISTRIBUTED__ADMIN__TICK__INTERVAL": "1s",
              "DASK_DISTRIBUTED__ADMIN__SYSTEM_MONITOR__INTERVAL": "5s"})
    e.update(env or {})
    scheduler_file = os.path.join(d, "scheduler.json")

    def start(name, argv):
        log = os.path.join(d, f"{name}.log")
        with open(log, "wb") as out:
            p = subprocess.Popen([sys.executable, "-m", *argv], stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.STDOUT, env=e, cwd=d, start_new_session=True)
        procs.append((name, p, log))

    def wait_for(what, ready):
        deadline = time.monotonic() + START_TIMEOUT
        while not ready():
            dead = [(n, p.returncode, log) for n, p, log in procs if p.poll() is not None]
            if dead:
                n, rc, log = dead[0]
                raise RuntimeError(f"{n} exited ({rc}) before {what}:\n{_log_tail(log)}")
            if time.monotonic() > deadline:
                raise TimeoutError(f"{what}: not within {START_TIMEOUT} s\n"
                                   + "\n".join(f"--- {n}\n{_log_tail(log)}" for n, _, log in procs))
            time.sleep(0.2)

    try:
        start("scheduler", ["distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
                            "--no-dashboard", "--scheduler-file", scheduler_file])
        wait_for("the scheduler's file", lambda: os.path.exists(scheduler_file)
                 and os.path.getsize(scheduler_file) > 0)
        # The file is written whole before the scheduler serves.
        time.sleep(0.2)
        with open(scheduler_file) as f:
            address = json.load(f)["address"]
        start("workers", ["distributed.cli.dask_worker", address, "--host", "127.0.0.1", "--nworkers",
                          str(workers), "--nthreads", str(threads), "--memory-limit", memory_limit,
                          "--no-dashboard", "--local-directory", os.path.join(d, "work")])
        yield address
    finally:
        for _, p, _ in reversed(procs):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGTERM)
        deadline = time.monotonic() + STOP_TIMEOUT
        for _, p, _ in reversed(procs):
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGKILL)
            p.wait(STOP_TIMEOUT)
        shutil.rmtree(d, ignore_errors=True)


@contextlib.contextmanager
def remote_client(workers=2, threads=1, memory_limit="1GB"):
    """A Client of this process on a remote_cluster, once its workers are up."""
    import distributed

    with remote_cluster(workers, threads, memory_limit) as address:
        with distributed.Client(address, timeout=START_TIMEOUT, set_as_default=False) as client:
            client.wait_for_workers(workers, timeout=START_TIMEOUT)
            yield client


def _fresh_remote_main(target, args, bound):
    """In a fresh interpreter (tests.support.dask_cluster.run_on_fresh_cluster's
    form): `target` called with a Client of a remote cluster and `args`."""
    faulthandler.dump_traceback_later(bound, exit=True)
    module, name = target.split(":")
    func = getattr(importlib.import_module(module), name)
    with remote_client() as client:
        func(client, *json.loads(args))
    faulthandler.cancel_dump_traceback_later()
    sys.stdout.flush()


def run_on_fresh_remote_cluster(target, *args):
    """run_on_fresh_cluster (tests/support/dask_cluster.py) with the Client
    on a remote_cluster: the scheduler in another process than the case."""
    from tests.support.dask_cluster import FRESH_CLUSTER_BOUND
    from tests.support.fresh import run_fresh

    code = (f"from tests.support.dask_remote import _fresh_remote_main\n"
            f"_fresh_remote_main({target!r}, {json.dumps(list(args))!r}, {FRESH_CLUSTER_BOUND})\n")
    return run_fresh(code, timeout=FRESH_CLUSTER_BOUND + 60)
