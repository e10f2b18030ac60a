"""Test session set-up.

Every temporary file of the run goes into one folder of its own, removed when
the run ends: this process's and its children's (TMPDIR), pytest's own
folders, Spark's and Dask's scratch folders, the fresh interpreters' homes.
HOME (and USERPROFILE) point at a temporary folder before anything imports
moravelcore: importing the configuration module creates the per-user folder.
AWS clients get fake credentials and never reach the instance metadata service.
"""
import os
import shutil
import sys
import tempfile
import time

# pytest's workers (xdist) each make theirs inside the controller's.
_RUN_TEMP = tempfile.mkdtemp(prefix="mvl-run-")
# Passable, as /tmp is, for the other users tests run programs as (sshd's).
os.chmod(_RUN_TEMP, 0o711)
os.environ["TMPDIR"] = _RUN_TEMP
# The module has already settled on a folder for the files pytest opened.
tempfile.tempdir = _RUN_TEMP

_HOME = tempfile.mkdtemp(prefix="mvl-home-")
os.environ["HOME"] = _HOME
os.environ["USERPROFILE"] = _HOME
os.environ["AWS_EC2_METADATA_DISABLED"] = "true"
os.environ.setdefault("AWS_ACCESS_KEY_ID", "testing")
os.environ.setdefault("AWS_SECRET_ACCESS_KEY", "testing")
os.environ.setdefault("AWS_SESSION_TOKEN", "testing")
os.environ.setdefault("AWS_DEFAULT_REGION", "us-east-1")
# One zone for the whole run, the Spark session's too: every machine then
# gives the same local times, and Spark hands its timestamps to pandas as
# they are (with the local zone unnamed it re-zones them one by one in
# Python, which was a sixth of a Spark case's time in this process).
os.environ["TZ"] = "UTC"
time.tzset()
# pandas-on-Spark asks for it before any test module imports it.
os.environ.setdefault("PYARROW_IGNORE_TIMEZONE", "1")
for _v in ("HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy"):
    os.environ.pop(_v, None)

_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if _ROOT not in sys.path:
    sys.path.insert(0, _ROOT)

import pytest  # noqa: E402

from tests.support.aws_models import share_loaders  # noqa: E402
from tests.support.dask_cluster import dask_client  # noqa: E402,F401
from tests.support.dask_race import mend_expression_cache  # noqa: E402
from tests.support.log_stream import log_fixture  # noqa: E402
from tests.support.limits import give_engine_limits  # noqa: E402

share_loaders()


@pytest.fixture(scope="session")
def test_home():
    """The temporary home folder of this test session."""
    return _HOME


SPARK_START_TIMEOUT = 180
# The tests' jobs are many and small (thousands of rows, a few seconds each):
# the JVM's optimising compiler and its parallel collector spend more CPU
# than they give back there, on every worker of the run (they halve the CPU
# of a Spark case and of the session's start). Spark's results are the same.
SPARK_JVM_OPTIONS = "-XX:+UseSerialGC -XX:TieredStopAtLevel=1"


@pytest.fixture(scope="session")
def spark():
    """One local Spark session for the whole test run (loopback only).

    Where pyspark is not installed (the environment without Spark), every test
    that asks for the session is skipped, with the reason."""
    pytest.importorskip("pyspark", reason="pyspark is not installed: the Spark engine's tests are left out")
    os.environ.setdefault("SPARK_LOCAL_IP", "127.0.0.1")
    # Python workers must run the interpreter that has pandas and pyarrow.
    os.environ["PYSPARK_PYTHON"] = sys.executable
    os.environ["PYSPARK_DRIVER_PYTHON"] = sys.executable
    import logging

    from pyspark.sql import SparkSession

    # py4j says goodbye at interpreter exit, when pytest's streams are closed.
    logging.getLogger("py4j").setLevel(logging.WARNING)
    builder = (
        SparkSession.builder.master("local[2]")
        .appName("moravelcore-tests")
        .config("spark.driver.bindAddress", "127.0.0.1")
        .config("spark.driver.host", "127.0.0.1")
        .config("spark.ui.enabled", "false")
        .config("spark.sql.session.timeZone", os.environ["TZ"])
        .config("spark.sql.shuffle.partitions", "2")
        .config("spark.default.parallelism", "2")
        # pandas-on-Spark follows pandas semantics, which ANSI mode breaks.
        .config("spark.sql.ansi.enabled", "false")
        # Results reach pandas as Arrow batches, as Spark's guide advises and
        # as a Connect session always sends them (without it every row is
        # pickled by the JVM and made into a Row and then cells in Python).
        .config("spark.sql.execution.arrow.pyspark.enabled", "true")
        # Spark's scratch folders in the run's temporary folder; the JVM's
        # performance file, which /tmp would keep a folder of, not at all.
        .config("spark.local.dir", _RUN_TEMP)
        .config("spark.driver.extraJavaOptions", f"-Djava.io.tmpdir={_RUN_TEMP} -XX:-UsePerfData {SPARK_JVM_OPTIONS}")
    )
    # pyspark waits for its JVM without a limit; this wait has one.
    import threading

    started = {}
    t = threading.Thread(target=lambda: started.setdefault("session", builder.getOrCreate()), daemon=True)
    t.start()
    t.join(SPARK_START_TIMEOUT)
    if "session" not in started:
        pytest.fail(f"Spark did not start within {SPARK_START_TIMEOUT} s")
    session = started["session"]
    yield session
    session.stop()


def pytest_collection_modifyitems(items):
    give_engine_limits(items)


_MEMWATCH_DIR = os.environ.get("MVL_MEMWATCH_DIR")


@pytest.hookimpl(tryfirst=True)
def pytest_runtest_setup(item):
    if _MEMWATCH_DIR:
        # tests/support/memory_watch.py reads which test this process runs.
        with open(os.path.join(_MEMWATCH_DIR, str(os.getpid())), "w") as f:
            f.write(item.nodeid)
    # Once Dask is imported (by the test modules, as collected), its
    # expression cache is mended before any test computes with it.
    mend_expression_cache()


def pytest_unconfigure(config):
    # Last of all: the session's fixtures (Spark, the Dask cluster) have ended.
    shutil.rmtree(_RUN_TEMP, ignore_errors=True)


# Records logged through the package logger "moravel", debug level included.
moravel_records = log_fixture("moravel")
