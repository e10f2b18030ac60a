"""dask.distributed clusters of worker processes.

`dask_client`: one cluster for the whole test run. `run_on_fresh_cluster`:
a case in an interpreter of its own, with its own cluster and the Client in
that interpreter, as a user's first script runs it (Dask's caches cold).
Loopback only; the workers are processes (spawned interpreters), so whatever a
step ships to them travels by pickle, as on a real cluster. `own_folders_client`:
a cluster whose workers run in folders of their own, as on hosts of their own."""
import contextlib
import faulthandler
import importlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import weakref

import pytest

from tests.support.dask_race import mend_expression_cache
from tests.support.fresh import run_fresh

CLUSTER_START_TIMEOUT = 120
# What a case in its own interpreter may take, cluster start included; a case
# still running then prints every thread's stack and exits.
FRESH_CLUSTER_BOUND = 150

# What a cluster does between tasks, which tasks and results never see: each
# of its processes samples its own stacks every 10 ms for the dashboard's
# profile, ticks its event loop every 20 ms to spot a blocked loop, and
# polls its memory and the system's. An idle cluster so kept 16% of a core
# busy, for as long as its test process lived; with these settings 2%.
# Scheduling (work stealing included), memory limits and comms are Dask's
# defaults.
QUIET = {
    "distributed.worker.profile.enabled": False,
    "distributed.admin.tick.interval": "1s",
    "distributed.admin.system-monitor.interval": "5s",
    "distributed.worker.memory.monitor-interval": "1s",
}


@contextlib.contextmanager
def local_client():
    """A LocalCluster of two worker processes and a Client of it."""
    import dask
    import distributed

    mend_expression_cache()
    # The scheduler serves HTTP whatever the dashboard: on a port of its own,
    # as Dask's default one is taken by any other cluster on the machine
    # (Dask warns, and takes another). The settings are read as the
    # scheduler, the nannies and the client start, and handed to the worker
    # processes they spawn; the test process's own settings stay as they were.
    with dask.config.set(QUIET):
        cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                           dashboard_address="127.0.0.1:0", protocol="tcp")
    try:
        with distributed.Client(cluster, timeout=CLUSTER_START_TIMEOUT, set_as_default=False) as client:
            yield client
    finally:
        try:
            cluster.close()
        except TimeoutError:
            # Dask gives a worker process five seconds to end, its kill and
            # reaping included, which a loaded machine can overrun; the
            # process is killed all the same, and no test is about it.
            pass


_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORKER_END_TIMEOUT = 20


def _setting_env(settings):
    # Dask reads DASK_A__B_C as the setting a.b-c.
    return {"DASK_" + k.replace(".", "__").replace("-", "_").upper(): str(v) for k, v in settings.items()}


# Run by sh in the workers' mount namespace: each folder named before "--"
# is covered by an empty file system of its own, then the command runs.
_HIDE = 'while [ "$1" != "--" ]; do mount -t tmpfs -o size=64m mvl-hidden "$1" || exit 1; shift; done; ' \
        'shift; exec "$@"'


def _hiding(hide):
    """The command prefix that starts a program in a mount namespace of its
    own (a user namespace too, so no privilege is needed where the system
    allows them) in which the folders `hide` are empty; [] where that cannot
    be had."""
    if not hide or not shutil.which("unshare"):
        return []
    base = ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"]
    try:
        probe = subprocess.run([*base, "sh", "-c", _HIDE, "sh", tempfile.gettempdir(), "--", "true"],
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return []
    if probe.returncode:
        return []
    return [*base, "sh", "-c", _HIDE, "sh", *hide, "--"]


@contextlib.contextmanager
def own_folders_client(workers=2, hide=()):
    """A Client of a cluster whose worker processes each run in a folder of
    their own, which is also their HOME: the client's current folder and
    home are not theirs, as on hosts of their own (a relative path or "~"
    names another file there). Where the system allows it, the folders
    `hide` are empty on the workers' side, as a folder of the client's host
    that every host has but none shares. The workers reach the package
    through PYTHONPATH, as the README tells users. Yields (client, the
    workers' folders, whether `hide` is hidden); the workers' scratch folders
    are elsewhere, so theirs start empty."""
    import dask
    import distributed

    mend_expression_cache()
    root = tempfile.mkdtemp(prefix="mvl-own-folders-")
    procs, folders = [], []
    with dask.config.set(QUIET):
        # The scheduler alone, in this process.
        cluster = distributed.LocalCluster(n_workers=0, processes=True, host="127.0.0.1",
                                           dashboard_address="127.0.0.1:0", protocol="tcp")
    prefix = _hiding(hide)
    try:
        env = dict(os.environ, **_setting_env(QUIET))
        env["PYTHONPATH"] = os.pathsep.join(p for p in (_ROOT, env.get("PYTHONPATH")) if p)
        for i in range(workers):
            folder = os.path.join(root, f"worker-{i}")
            os.mkdir(folder)
            folders.append(folder)
            log = open(os.path.join(root, f"worker-{i}.log"), "wb")
            with log:
                procs.append(subprocess.Popen(
                    [*prefix, sys.executable, "-m", "distributed.cli.dask_worker", cluster.scheduler_address,
                     "--nthreads", "1", "--no-nanny", "--no-dashboard", "--name", f"own-{i}",
                     "--local-directory", os.path.join(root, f"scratch-{i}")],
                    cwd=folder, env=dict(env, HOME=folder, USERPROFILE=folder),
                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT))
        with distributed.Client(cluster.scheduler_address, timeout=CLUSTER_START_TIMEOUT,
                                set_as_default=False) as client:
            client.wait_for_workers(workers, timeout=CLUSTER_START_TIMEOUT)
            yield client, folders, bool(prefix)
    finally:
        for p in procs:
            p.terminate()
        for p in procs:
            try:
                p.wait(WORKER_END_TIMEOUT)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        try:
            cluster.close()
        except TimeoutError:
            pass
        shutil.rmtree(root, ignore_errors=True)


@pytest.fixture(scope="session")
def dask_client():
    pytest.importorskip("distributed")
    with local_client() as client:
        yield client


def run_on_fresh_cluster(target, *args):
    """Runs `target` ("module:function", called with the Client and `args`,
    which must be JSON) in a fresh interpreter with its own cluster.

    Returns the CompletedProcess: exit status 0 when the function returned;
    a case that does not finish within FRESH_CLUSTER_BOUND has the stack of
    every thread on its standard error."""
    code = (f"from tests.support.dask_cluster import _fresh_cluster_main\n"
            f"_fresh_cluster_main({target!r}, {json.dumps(list(args))!r}, {FRESH_CLUSTER_BOUND})\n")
    return run_fresh(code, timeout=FRESH_CLUSTER_BOUND + 60)


def fresh_cluster_failure(r):
    """What a failed run_on_fresh_cluster said: every thread's stack where it
    did not finish, else the end of its standard error."""
    at = r.stderr.find("Timeout (")
    if at >= 0:
        return f"did not finish within {FRESH_CLUSTER_BOUND} s; every thread's stack:\n{r.stderr[at:at + 30000]}"
    return r.stderr[-6000:]


def _fresh_cluster_main(target, args, bound):
    faulthandler.dump_traceback_later(bound, exit=True)
    module, name = target.split(":")
    func = getattr(importlib.import_module(module), name)
    with local_client() as client:
        func(client, *json.loads(args))
    faulthandler.cancel_dump_traceback_later()
    sys.stdout.flush()


class KeptResults:
    """A worker plugin that keeps the results of the keys it is told to
    watch as each worker computes them (or receives them from another), so
    that the values a computation's intermediate tasks gave can be read
    after it, without a second computation. Watching nothing, it does
    nothing: only a set lookup per task transition."""

    name = "mvl-kept-results"

    def setup(self, worker):
        self.worker = worker
        self.watched = set()
        self.kept = {}

    def transition(self, key, start, finish, **kwargs):
        if finish == "memory" and key in self.watched and key not in self.kept:
            self.kept[key] = self.worker.data[key]


def _watch(keys, dask_worker=None):
    plugin = dask_worker.plugins[KeptResults.name]
    plugin.kept.clear()
    plugin.watched = set(keys)


def _collect(dask_worker=None):
    plugin = dask_worker.plugins[KeptResults.name]
    kept, plugin.kept, plugin.watched = plugin.kept, {}, set()
    return kept


# The clients whose workers have the plugin (gone with their client).
_REGISTERED = weakref.WeakSet()


@contextlib.contextmanager
def kept_results(client, keys):
    """Within the block, every worker of the client's cluster keeps the
    results of `keys`; the dict yielded holds, after the block, each of them
    that some worker computed or received (a key the scheduler never ran is
    missing from it)."""
    import distributed

    if client not in _REGISTERED:
        plugin = type("KeptResultsPlugin", (KeptResults, distributed.WorkerPlugin), {})
        client.register_plugin(plugin())
        _REGISTERED.add(client)
    client.run(_watch, list(keys))
    out = {}
    try:
        yield out
    finally:
        for kept in client.run(_collect).values():
            for key, value in kept.items():
                out.setdefault(key, value)
