"""The real worksheets (test_real_worksheets.py) where users outgrow one
machine: on a Spark standalone cluster of two workers and over a Spark Connect
server, both on loopback and started once per run from the pyspark package
(tests/support/spark_remote.py). The package reaches the executors and the
server's Python workers through their PYTHONPATH (the work tree's root, which
holds the in-place build), as the README tells users.

A process holds one Spark context, and a Connect session switches pyspark's
functions to Connect for the whole process: the cluster's tests and the Connect
server's each need a process with no other Spark session in it. `make test`
runs this file on its own, in two xdist workers that each take one group
(--dist loadgroup), so the cluster and the server start once each, side by
side; run alone without xdist, the two groups follow each other. Where xdist
spreads tests otherwise, or the process already holds another session, they
skip and say why."""
import io
import os
import threading

import numpy as np
import pandas as pd
import pytest

from moravelcore.req_base import DiskFileConnConf
from moravelcore.wbkm import WorksheetManager
from moravelcore.wrangle import WrangleC
from tests.support import spark_remote
from tests.support.limits import engine_limit
from tests.wrangle.test_engine_files import a_part_spark_cannot_read_is_named
from tests.wrangle.test_real_worksheets import AIRLINES, SHEETS, _params, check_worksheet, compare, read
from tests.wrangle.test_spark_plans import DEEP, deep_table, python_passes, same_as_pandas
from tests.wrangle.wrangle_helpers import mk

pytestmark = [engine_limit, pytest.mark.slow]

FORMS = _params(["spark", "spark-reader"])
# As the local session's JVM (conftest): small jobs, less CPU, the same results.
SPARK_JVM_OPTIONS = "-XX:+UseSerialGC -XX:TieredStopAtLevel=1"
THREAD_WAIT = 120


def _own_process(request):
    pytest.importorskip("pyspark", reason="pyspark is not installed: the Spark engine's tests are left out")
    # Spread test by test, every worker would start a cluster of its own.
    if os.environ.get("PYTEST_XDIST_WORKER") and not getattr(request.config.option, "loadgroup", False):
        pytest.skip("a Spark cluster's or Connect server's tests need a process of their own: "
                    "run with -p no:xdist or --dist loadgroup")
    from pyspark import SparkContext

    if SparkContext._active_spark_context is not None or "SPARK_CONNECT_MODE_ENABLED" in os.environ:
        pytest.skip("this process holds another Spark session already: run this file in a process of its own")


@pytest.fixture(scope="class")
def cluster_spark(request):
    _own_process(request)
    with spark_remote.standalone_cluster(workers=2, jvm_options=SPARK_JVM_OPTIONS) as (url, scratch):
        session = spark_remote.cluster_session(url, scratch, jvm_options=SPARK_JVM_OPTIONS)
        try:
            yield session
        finally:
            session.stop()


@pytest.fixture(scope="class")
def connect_url(request):
    _own_process(request)
    pytest.importorskip("grpc", reason="Spark Connect's client (grpcio) is not installed")
    with spark_remote.connect_server(jvm_options=SPARK_JVM_OPTIONS) as url:
        yield url


@pytest.fixture(scope="class")
def connect_spark(connect_url):
    before = dict(os.environ)
    # On this thread, pytest's: pandas-on-Spark finds a Connect session on
    # the thread that opened it only.
    session = spark_remote.connect_session(connect_url)
    try:
        yield session
    finally:
        session.stop()
        # The session marks the process as Connect's; the mark goes with it.
        for k in set(os.environ) - set(before):
            del os.environ[k]
        os.environ.update(before)


def _on_thread(fn):
    out = {}

    def run():
        try:
            out["value"] = fn()
        except Exception as e:  # the test reads it
            out["error"] = e

    t = threading.Thread(target=run, daemon=True)
    t.start()
    t.join(THREAD_WAIT)
    assert not t.is_alive(), f"the thread did not finish within {THREAD_WAIT} s"
    return out


def files_written_here(tmp_path):
    """A worksheet of a pandas-on-Spark frame after a filter and a formula
    saved to a worksheet file, exported to CSV and written by the SAVE step:
    each the one file named, here (where the executors would write on their
    own hosts), holding pandas' rows."""
    import pyspark.pandas as ps

    from tests.wrangle.engine_parity import customers, replay
    from tests.wrangle.wrangle_helpers import mk as step

    steps = [step("RUN_FILTER", FILTER_EXPRESSION="col[age] > 30"),
             step("RUN_FORMULA", NEW_COLUMN_NAME="twice", FORMULA_EXPRESSION="col[spend] * 2")]
    source = customers()
    # pandas-on-Spark holds a categorical's codes, which Spark's writer wrote.
    source["band"] = pd.Categorical(np.array(["lo", None, "hi"], dtype=object)[source.index % 3])
    want = replay(source, steps)
    m = WorksheetManager()
    m.load_df(replay(ps.from_pandas(source), steps))
    r = m.save_wbk(DiskFileConnConf(file_path=str(tmp_path / "w.mvl"), sampling_method="TOP", sample_size=20))
    assert (r.status, r.msg) == ("success", "Completed saving Worksheet"), r.details
    back = WorksheetManager()
    assert back.load(DiskFileConnConf(file_path=str(tmp_path / "w.mvl"))).status == "success"
    pd.testing.assert_frame_equal(back.wbk.df, pd.read_csv(io.StringIO(want.head(20).to_csv(index=False))))
    r = m.export_to_csv(str(tmp_path / "e.csv"))
    assert (r.status, r.msg) == ("success", "Completed saving to csv"), r.details
    assert (tmp_path / "e.csv").read_text() == want.to_csv(index=False)
    WrangleC().run_step(m.wbk.df, step("SAVE", CONN_CONF=DiskFileConnConf(file_path=str(tmp_path / "s.csv"))))
    got = pd.read_csv(tmp_path / "s.csv")
    # Spark's own writer's forms: its texts of times are not pandas'.
    assert list(got.columns) == list(want.columns) and len(got) == len(want)
    plain = [c for c in want.columns if c != "signup"]
    pd.testing.assert_frame_equal(got[plain], pd.read_csv(io.StringIO(want[plain].to_csv(index=False))),
                                  check_dtype=False)
    assert sorted(os.listdir(tmp_path)) == ["e.csv", "s.csv", "w.mvl"]


@pytest.mark.xdist_group("spark-cluster")
class TestStandaloneCluster:
    def test_files_are_written_here(self, cluster_spark, tmp_path):
        files_written_here(tmp_path)

    def test_a_part_spark_cannot_read_is_named(self, cluster_spark, tmp_path):
        a_part_spark_cannot_read_is_named(cluster_spark, "spark.read.csv", tmp_path)

    @pytest.mark.parametrize("sheet,engine", FORMS)
    def test_worksheet_gives_what_plain_pandas_gives(self, sheet, engine, request, cluster_spark):
        assert cluster_spark.sparkContext.master.startswith("spark://")
        check_worksheet(sheet, engine, request, cluster_spark)


@pytest.mark.xdist_group("spark-connect")
class TestSparkConnect:
    @pytest.mark.parametrize("sheet,engine", FORMS)
    def test_worksheet_gives_what_plain_pandas_gives(self, sheet, engine, request, connect_spark):
        from pyspark.sql.connect.session import SparkSession as ConnectSession

        assert isinstance(connect_spark, ConnectSession)
        check_worksheet(sheet, engine, request, connect_spark)

    def test_files_are_written_here(self, connect_spark, tmp_path):
        files_written_here(tmp_path)

    def test_a_part_spark_cannot_read_is_named(self, connect_spark, tmp_path):
        a_part_spark_cannot_read_is_named(connect_spark, "spark.read.csv", tmp_path)

    @pytest.mark.parametrize("formula, connect", DEEP)
    def test_formulas_give_the_classic_session_s_values_at_every_nesting(self, formula, connect, connect_spark):
        """The classic session's values are pandas' (test_spark_plans): over
        Connect too, as Spark's own expression where Connect carries it,
        else through the Python pass."""
        import pyspark.pandas as ps

        table = deep_table()
        step = mk("RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION=formula)
        got = same_as_pandas(WrangleC(), [step], ps.from_pandas(table), table)
        if connect:
            assert python_passes(got) == []
        # A filter of the formula's column, and the frame computed again.
        step = mk("RUN_FILTER", FILTER_EXPRESSION="col[f] == BLANK or col[f] != BLANK")
        same_as_pandas(WrangleC(), [step], got, WrangleC().run_step(table.copy(), mk(
            "RUN_FORMULA", NEW_COLUMN_NAME="f", FORMULA_EXPRESSION=formula)))

    @pytest.mark.parametrize("sheet", [s for s in SHEETS if not s.spark_refuses], ids=str)
    def test_steps_on_a_thread_that_did_not_open_the_session(self, sheet, connect_spark, connect_url,
                                                                 monkeypatch):
        """pandas-on-Spark over Connect finds the session only on the thread
        that opened it (the README says so): on another thread the steps fail,
        even on a frame made where the session was opened (pandas-on-Spark asks
        for the session to read its options and to map types), naming what is
        missing, and give no result; once the process's environment holds
        the server's URL (SPARK_REMOTE) they give pandas' values there."""
        import pyspark.pandas as ps
        from pyspark.errors import PySparkRuntimeError
        from pyspark.sql import SparkSession

        source = read(sheet.path)
        frame = ps.from_pandas(source)
        right = ps.from_pandas(read(AIRLINES))

        def replay(f):
            wc = WrangleC()
            for step in sheet.steps(right):
                f = wc.run_step(f, step)
            return f.to_pandas()

        for made_there in (lambda: replay(frame), lambda: ps.from_pandas(source)):
            got = _on_thread(made_there)
            assert isinstance(got.get("error"), PySparkRuntimeError), got
            assert "CONNECT_URL_NOT_SET" in str(got["error"])
        want = sheet.plain(read(sheet.path))

        # The builder hands that thread the session, but pandas-on-Spark's
        # own look-up still finds none there.
        got = _on_thread(lambda: (SparkSession.builder.remote(connect_url).getOrCreate(), replay(frame)))
        assert "CONNECT_URL_NOT_SET" in str(got.get("error")), got
        # With the server's URL in the environment, it finds the session.
        monkeypatch.setenv("SPARK_REMOTE", connect_url)

        def with_session():
            assert SparkSession.builder.getOrCreate() is connect_spark
            return replay(ps.from_pandas(source))

        got = _on_thread(with_session)
        assert "error" not in got, got
        compare(got["value"], sheet.spark(want) if sheet.spark else want, sheet)
