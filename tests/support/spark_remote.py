"""Spark beyond the local session: a standalone cluster (a master and two
workers) and a Spark Connect server, on loopback, started from the pyspark
package's own launcher (bin/spark-class, bin/spark-submit) and jars.

Each runs as processes of its own, in a process group of its own, with its
logs, work folders and scratch in one temporary folder that is removed when it
stops. Every wait is bounded; a daemon that dies or does not come up fails the
start with the tail of its log. On stop every group this module started is
ended (TERM, then KILL after STOP_TIMEOUT), executors and Python workers with
it.

The package reaches the executors (and the Connect server's Python workers)
as a user's would: the work tree's root, which holds the in-place build, on
their PYTHONPATH (spark.executorEnv.PYTHONPATH); they run this interpreter.

Used by the tests (tests/wrangle/test_real_worksheets_remote.py) and by the
Spark worksheet benchmark."""
import contextlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

START_TIMEOUT = 150
STOP_TIMEOUT = 20
# Small, the machine is shared: each worker offers one core and this much.
WORKER_MEMORY = "1g"
EXECUTOR_MEMORY = "512m"
DRIVER_MEMORY = "1g"
DAEMON_MEMORY = "256m"


def spark_home():
    import pyspark

    return os.path.dirname(os.path.abspath(pyspark.__file__))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _listening(port):
    with socket.socket() as s:
        s.settimeout(1)
        return s.connect_ex(("127.0.0.1", port)) == 0


def _log_tail(path, n=40):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-n:])
    except OSError:
        return "(no log)"


# Settings every session here gets, the driver's and the Connect server's:
# loopback, no web UI, small shuffles, pandas semantics (ANSI off), this
# interpreter and the package on the Python side.
def session_conf(scratch, jvm_options=""):
    return {
        "spark.driver.host": "127.0.0.1",
        "spark.driver.bindAddress": "127.0.0.1",
        "spark.ui.enabled": "false",
        "spark.ui.showConsoleProgress": "false",
        "spark.sql.shuffle.partitions": "2",
        "spark.default.parallelism": "2",
        "spark.sql.ansi.enabled": "false",
        "spark.local.dir": scratch,
        "spark.driver.memory": DRIVER_MEMORY,
        "spark.executor.memory": EXECUTOR_MEMORY,
        "spark.pyspark.python": sys.executable,
        "spark.pyspark.driver.python": sys.executable,
        "spark.executorEnv.PYTHONPATH": ROOT,
        "spark.driver.extraJavaOptions": f"-Djava.io.tmpdir={scratch} -XX:-UsePerfData {jvm_options}".strip(),
        "spark.executor.extraJavaOptions": f"-Djava.io.tmpdir={scratch} -XX:-UsePerfData {jvm_options}".strip(),
    }


def _end_with_parent():
    # A run killed before its clean-up (xdist's workers are, on an
    # interrupt) takes its daemons with it: Linux sends them TERM when this
    # process ends, and their JVMs end their executors.
    import ctypes

    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class _Daemons:
    """The processes started, each in a group of its own, and their folder."""

    def __init__(self, prefix, pythonpath=(), jvm_options=""):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.scratch = os.path.join(self.dir, "scratch")
        os.mkdir(self.scratch)
        self.procs = []
        conf_dir = os.path.join(self.dir, "conf")
        os.mkdir(conf_dir)
        self.env = dict(os.environ)
        # The user's own Spark settings stay out; so does a Connect session's
        # mark of this process.
        for k in ("SPARK_REMOTE", "SPARK_CONNECT_MODE_ENABLED", "SPARK_LOCAL_REMOTE", "PYSPARK_SUBMIT_ARGS"):
            self.env.pop(k, None)
        self.env.update({
            "SPARK_HOME": spark_home(),
            "SPARK_CONF_DIR": conf_dir,
            "SPARK_LOG_DIR": os.path.join(self.dir, "logs"),
            "SPARK_LOCAL_IP": "127.0.0.1",
            "SPARK_LOCAL_DIRS": self.scratch,
            "SPARK_WORKER_DIR": os.path.join(self.dir, "work"),
            "SPARK_DAEMON_MEMORY": DAEMON_MEMORY,
            "SPARK_DAEMON_JAVA_OPTS": f"-Djava.io.tmpdir={self.scratch} -XX:-UsePerfData {jvm_options}".strip(),
            "PYSPARK_PYTHON": sys.executable,
            "PYSPARK_DRIVER_PYTHON": sys.executable,
        })
        # The cluster's daemons get none of ours: its executors find the
        # package through the session's spark.executorEnv.PYTHONPATH alone.
        self.env.pop("PYTHONPATH", None)
        if pythonpath:
            self.env["PYTHONPATH"] = os.pathsep.join(pythonpath)

    def start(self, name, argv):
        log = os.path.join(self.dir, f"{name}.log")
        with open(log, "wb") as out:
            p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                 env=self.env, cwd=self.dir, start_new_session=True, preexec_fn=_end_with_parent)
        self.procs.append((name, p, log))
        return p, log

    def wait_for(self, what, ready, timeout=START_TIMEOUT):
        """Polls `ready()` until it holds; fails when a daemon has died or the
        bound has passed, with the logs' tails."""
        deadline = time.monotonic() + timeout
        while True:
            dead = [(n, p.returncode, log) for n, p, log in self.procs if p.poll() is not None]
            if dead:
                n, rc, log = dead[0]
                raise RuntimeError(f"{n} exited ({rc}) before {what}:\n{_log_tail(log)}")
            if ready():
                return
            if time.monotonic() > deadline:
                tails = "\n".join(f"--- {n}\n{_log_tail(log)}" for n, _, log in self.procs)
                raise TimeoutError(f"{what}: not within {timeout} s\n{tails}")
            time.sleep(0.5)

    def stop(self):
        for _, p, _ in reversed(self.procs):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGTERM)
        deadline = time.monotonic() + STOP_TIMEOUT
        for _, p, _ in reversed(self.procs):
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
            # The group's other members (executors, Python workers) too.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGKILL)
            p.wait(STOP_TIMEOUT)
        self.procs.clear()
        shutil.rmtree(self.dir, ignore_errors=True)


def _alive_workers(ui_port):
    import json
    import urllib.request

    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{ui_port}/json/", timeout=2) as r:
            return json.load(r).get("aliveworkers", 0)
    except (OSError, ValueError):
        return 0


@contextlib.contextmanager
def standalone_cluster(workers=2, jvm_options=""):
    """A master and `workers` workers of one core each; yields the master's
    URL and the folder for the driver's scratch files. `jvm_options`: for
    every JVM of the cluster (the session's are cluster_session's)."""
    d = _Daemons("mvl-spark-cluster-", jvm_options=jvm_options)
    try:
        cls = os.path.join(spark_home(), "bin", "spark-class")
        port, ui = free_port(), free_port()
        d.start("master", [cls, "org.apache.spark.deploy.master.Master", "--host", "127.0.0.1",
                           "--port", str(port), "--webui-port", str(ui)])
        d.wait_for("the master's port", lambda: _listening(port) and _listening(ui))
        url = f"spark://127.0.0.1:{port}"
        for i in range(workers):
            work = os.path.join(d.dir, "work", str(i))
            os.makedirs(work)
            d.start(f"worker-{i}", [cls, "org.apache.spark.deploy.worker.Worker", url, "--host", "127.0.0.1",
                                    "--webui-port", str(free_port()), "--cores", "1", "--memory", WORKER_MEMORY,
                                    "--work-dir", work])
        d.wait_for(f"{workers} workers registered", lambda: _alive_workers(ui) >= workers)
        yield url, d.scratch
    finally:
        d.stop()


@contextlib.contextmanager
def connect_server(master="local[2]", jvm_options=""):
    """A Spark Connect server with its own driver (local[2]); yields its
    sc:// URL."""
    # The server's own Python workers start from its environment.
    d = _Daemons("mvl-spark-connect-", pythonpath=[ROOT], jvm_options=jvm_options)
    # The launcher sizes the server's JVM as a daemon's.
    d.env["SPARK_DAEMON_MEMORY"] = DRIVER_MEMORY
    try:
        port = free_port()
        argv = [os.path.join(spark_home(), "bin", "spark-submit"),
                "--class", "org.apache.spark.sql.connect.service.SparkConnectServer",
                "--name", "moravelcore-connect", "--master", master, "--driver-memory", DRIVER_MEMORY,
                "--conf", "spark.connect.grpc.binding.address=127.0.0.1",
                "--conf", f"spark.connect.grpc.binding.port={port}"]
        for k, v in session_conf(d.scratch, jvm_options).items():
            if k != "spark.driver.memory":
                argv += ["--conf", f"{k}={v}"]
        d.start("connect-server", argv)
        d.wait_for("the Connect server's port", lambda: _listening(port))
        yield f"sc://127.0.0.1:{port}"
    finally:
        d.stop()


def cluster_session(master, scratch, app="moravelcore-cluster", jvm_options=""):
    """A classic session of this process on the cluster (the caller stops it)."""
    import logging

    from pyspark.sql import SparkSession

    # py4j says goodbye at interpreter exit, when the streams are closed.
    logging.getLogger("py4j").setLevel(logging.WARNING)
    os.environ["PYSPARK_PYTHON"] = sys.executable
    os.environ["PYSPARK_DRIVER_PYTHON"] = sys.executable
    os.environ.setdefault("SPARK_LOCAL_IP", "127.0.0.1")
    b = SparkSession.builder.master(master).appName(app)
    for k, v in session_conf(scratch, jvm_options).items():
        # The workers set their executors' scratch (SPARK_LOCAL_DIRS); the
        # driver's goes under its temporary folder.
        if k != "spark.local.dir":
            b = b.config(k, v)
    # Both workers' cores, one executor each.
    b = b.config("spark.executor.cores", "1").config("spark.cores.max", "2")
    return b.getOrCreate()


def connect_session(url):
    """A Spark Connect session of this thread (the caller stops it).

    pandas-on-Spark finds it on this thread only: a Connect session is the
    active one of the thread that opened it."""
    from pyspark.sql import SparkSession

    return SparkSession.builder.remote(url).getOrCreate()
