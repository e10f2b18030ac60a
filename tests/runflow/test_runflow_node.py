"""The pipeline in node mode against the test Worker Node over TLS websockets
with client certificates on 127.0.0.1, through the real WorksheetManager,
GatewayManager and socket client. Pauses and clocks are the `time` module's,
patched to a fake clock."""
import base64
import json
import logging
import threading
import time
import uuid

import pandas as pd
import pytest

from moravelcore import req_def
from moravelcore.req_base import S3ConnConf, to_plain
from moravelcore.runflow import DataPipelineInternal
from moravelcore.sky_def import ActiveNodeConfig, LocalCloudAuth
from moravelcore.steps import Step, StepParam as SP, StepType as ST
from tests.support.node_wbk import NodeWbk
from tests.support.node_fixtures import node_fixture, node_tls, short_client_timeout, workers  # noqa: F401
from tests.support.node_workers import join_gateway_threads
from tests.support.own_sleep import patch_sleep
from tests.support.worker_node import Result

TABLE = pd.DataFrame({"a": [1, 2, 3], "b": ["x", "y", "z"]})
S3_JSON = json.dumps(to_plain(S3ConnConf(aws_region="us-east-1", s3_bucket="bucket", s3_key="data/sales.csv")))


class Clock:
    """A patched clock for the test's own thread only: threads left by earlier
    tests (keep-alive loops, pool refills) keep the real time and sleep, so
    their sleeps neither advance this clock nor spin."""

    def __init__(self):
        self.now = time.time()
        self.sleeps = []
        self._thread = threading.get_ident()
        self._real_time = time.time

    def time(self):
        if threading.get_ident() != self._thread:
            return self._real_time()
        return self.now

    def sleep(self, s):  # the test's own thread only (patch_sleep)
        self.sleeps.append(s)
        self.now += s


@pytest.fixture
def clock(monkeypatch):
    c = Clock()
    patch_sleep(monkeypatch, c.sleep)
    monkeypatch.setattr(time, "time", c.time)
    return c


def _serve_table(n):
    n.df = TABLE


node = node_fixture(_serve_table)


class States:
    """GetWBKState answers: busy `busy` times, then free; the node's steps."""

    def __init__(self, node):
        self.busy = 0
        self.steps = []
        self.reply = None
        self.requests = []
        node.answer("GetWBKStateRequest", self._answer)

    def _answer(self, request, conn):
        self.requests.append(request)
        if self.reply is not None:
            return self.reply
        busy = len(self.requests) <= self.busy
        return req_def.GetWBKStateResponse(busy=busy, step_dict_list=[vars(s) for s in self.steps])


@pytest.fixture
def states(node):
    return States(node)


@pytest.fixture
def answers(node):
    return NodeWbk(node, df=TABLE)


def bind(node, pipe):
    sky = node.sky_node(uuid="rf-" + uuid.uuid4().hex[:12])
    conf = ActiveNodeConfig(node=sky, auth=LocalCloudAuth()).to_dict()
    pipe.connect_to_existing_node(conf)
    # the dictionary carries no port: a real node listens on its fixed one
    pipe.wbkm.node.port = node.port
    return conf


@pytest.fixture
def loaded(node, workers, answers, states, clock):
    pipe = DataPipelineInternal()
    bind(node, pipe)
    pipe.load(conn_conf_json=S3_JSON)
    yield pipe
    pipe.kill_worker()
    assert join_gateway_threads() == []
    assert workers.live == set()


def test_unbound_node_mode_refuses_clearly():
    pipe = DataPipelineInternal()
    for call in (lambda: pipe.rename_column("a", "b"), pipe.get_df_copy, pipe.show_recorded_steps,
                 lambda: pipe.save_wbk("x.mvl")):
        with pytest.raises(ConnectionError, match="connect_to_existing_node"):
            call()
    with pytest.raises(ConnectionError, match=r"^load\(\) requires a Worker Node"):
        pipe.load()
    with pytest.raises(ConnectionError, match=r"^save\(\) requires a Worker Node and no Worker Node defined\.$"):
        pipe.save()
    with pytest.raises(AttributeError, match="^No active Worker Node configuration defined"):
        pipe.terminate_active_node()


def test_load_steps_state_and_copy(loaded, node, answers, states, clock, capsys):
    (wid, req), = answers.loads
    assert req.conn_conf.s3_key == "data/sales.csv" and type(req.eng_conf).__name__ == "PandasEngConf"
    assert wid == loaded.wbkm.sock_client.worker_id
    loaded.rename_column("a", "A")
    (_, run), = answers.runs
    assert run.step_dict_list[0]["step_type"] == "RENAME_COLUMN" and run.reset_steps is False
    assert [s.step_type for s in loaded.wbkm.wbk.step_list] == [ST.LOAD, ST.RENAME_COLUMN]
    assert loaded.get_wbk_activity_log().count("\n\n") == 2  # the load's entry and the step's one
    # busy three times, then free: 3, 60, 60, 60 and three pauses of 3 seconds
    states.busy = 3
    states.steps = [Step(ST.SORT, {SP.COLUMN_LIST: ["a"], SP.ASCENDING_LIST: [True]})]
    df = loaded.get_df_copy()
    pd.testing.assert_frame_equal(df, TABLE)
    assert [r.wait_for_free_sec for r in states.requests] == [3, 60, 60, 60]
    assert clock.sleeps.count(3) == 3
    out = capsys.readouterr().out.splitlines()
    assert out == ["Worker Node is busy executing steps. Waiting.. "] + \
        ["Worker Node is still busy executing steps. Waiting.. "] * 2
    assert [s.step_type for s in loaded.wbkm.wbk.step_list] == [ST.SORT]


def test_wait_times_out_and_failed_state(loaded, states, clock):
    states.busy = 100
    with pytest.raises(TimeoutError, match=r"Please fix or change using timeout_min=$"):
        loaded.wait_until_wbk_is_free(0)
    assert len(states.requests) == 1 and clock.sleeps.count(3) == 1
    before = list(loaded.wbkm.wbk.step_list)
    states.reply = (req_def.GetWBKStateResponse(), Result("error", "boom"))
    with pytest.raises(SystemError, match=r"^Could not load state from Worker Node\. boom None$"):
        loaded.wait_until_wbk_is_free()
    assert loaded.wbkm.wbk.step_list == before


@pytest.mark.parametrize("details,text", [(None, "Error occurred while running step: bad"),
                                          ("", "Error occurred while running step: bad"),
                                          ("why", "Error occurred while running step: bad\nwhy")])
def test_failed_node_step(loaded, answers, details, text):
    answers.run_reply = Result("error", "bad", details)
    with pytest.raises(SystemError) as e:
        loaded.filter("a > 1")
    assert str(e.value) == text
    assert [s.step_type for s in loaded.wbkm.wbk.step_list] == [ST.LOAD]


def test_node_code_sql_and_unrecorded(loaded, answers):
    from tests.runflow import _udf_source as udf
    import inspect
    loaded.run_custom_code(udf.naïve_label)
    loaded.run_custom_sql("SELECT 'é' AS x", "t")
    loaded.run_step(Step(ST.SORT, {SP.COLUMN_LIST: ["a"], SP.ASCENDING_LIST: [True]}), record_step=False)
    code, sql, sort = [r.step_dict_list[0] for _, r in answers.runs]
    params = code["step_params"]
    assert base64.b64decode(params["CODE_BLOCK"]).decode("utf-8") == inspect.getsource(udf.naïve_label)
    assert params["CODE_BLOCK_IS_ENCODED"] is True
    assert base64.b64decode(sql["step_params"]["CODE_BLOCK"]).decode("utf-8") == "SELECT 'é' AS x"
    assert [s.step_type for s in loaded.wbkm.wbk.step_list] == [ST.LOAD, ST.RUN_CODE, ST.NODE_RUN_SQL]
    assert loaded.get_wbk_activity_log().count("\n\n") == 4


def test_save_exports_once_between_two_waits(loaded, node, states):
    exports = []
    node.answer("ExportDataRequest", lambda r, c: exports.append((len(states.requests), r)))
    loaded.save(conn_conf_json=S3_JSON)
    (n_before, req), = exports
    assert n_before == 1 and len(states.requests) == 2
    assert req.conn_conf.s3_bucket == "bucket" and req.source_conn_conf is None and req.step_dict_list is None
    node.answer("ExportDataRequest", lambda r, c: Result("error", "denied", "no rights"))
    with pytest.raises(SystemError, match=r"^Couldn't save data\. Error: denied\nDetails: no rights$"):
        loaded.save(conn_conf_json=S3_JSON)
    assert len(states.requests) == 3  # the second wait is not made


def test_save_stops_on_a_busy_node(loaded, node, states, clock):
    exports = []
    node.answer("ExportDataRequest", lambda r, c: exports.append(r))
    states.busy = 100
    with pytest.raises(TimeoutError):
        loaded.save(conn_conf_json=S3_JSON, timeout_min=0)
    assert exports == []


def test_failed_load_and_df(node, workers, answers, states, clock):
    pipe = DataPipelineInternal()
    bind(node, pipe)
    answers.load_reply = Result("error", "no bucket")
    with pytest.raises(SystemError, match=r"^Couldn't load data\. Error: .*no bucket.* "):
        pipe.load(conn_conf_json=S3_JSON)
    answers.load_reply = None
    pipe.load(conn_conf_json=S3_JSON)
    node.answer("GetDFRequest", lambda r, c: Result("error", "gone"))
    with pytest.raises(SystemError, match=r"^Could not load dataframe from Worker Node\. \ngone None$"):
        pipe.get_df_copy()
    pipe.kill_worker()
    assert join_gateway_threads() == [] and workers.live == set()


def test_save_wbk_node_mode(loaded, tmp_path, states):
    path = tmp_path / "n.mvl"
    loaded.save_wbk(str(path), sampling_method=None)
    assert states.requests == []
    loaded.save_wbk(str(path))
    assert len(states.requests) == 1
    from moravelcore.req_base import DiskFileConnConf
    from moravelcore.wbkm import WorksheetManager
    other = WorksheetManager()
    assert other.load_wbk(DiskFileConnConf(file_path=str(path))).success
    pd.testing.assert_frame_equal(other.wbk.df, TABLE)


def test_kill_worker_log_lines(node, workers, answers, states, clock, caplog):
    caplog.set_level(logging.DEBUG, logger="moravel")
    local = DataPipelineInternal(pd.DataFrame())
    pipe = DataPipelineInternal()
    bind(node, pipe)
    for p in (local, pipe):
        p.kill_worker()
    pipe.load(conn_conf_json=S3_JSON)
    workers.kill_reply = Result("error", "refused", "still busy")
    pipe.kill_worker()
    workers.kill_reply = None
    pipe.kill_worker()
    msgs = [r.getMessage() for r in caplog.records if "kill worker" in r.getMessage() or "Killed" in r.getMessage()]
    assert msgs[:2] == ["Could not kill worker process! Have missing params for runflow"] * 2
    assert msgs[2] == "Could not kill worker process! refused\nDetails: still busy"
    assert msgs[3] == "Killed worker process.."
    pipe.wbkm.gateway_manager = type("G", (), {"kill_worker": lambda *a, **k: 1 / 0})()
    pipe.kill_worker()
    rec = [r for r in caplog.records if r.getMessage() == "Could not kill worker process!"][-1]
    assert rec.exc_info and rec.exc_info[0] is ZeroDivisionError
    assert join_gateway_threads() == [] and workers.live == set()


def test_connect_keeps_bad_dicts_and_rebinds(node):
    pipe = DataPipelineInternal()
    with pytest.raises(TypeError, match="expected dict, got str"):
        pipe.connect_to_existing_node("x")
    bad = {"node": {}}
    with pytest.raises(KeyError):
        pipe.connect_to_existing_node(bad)
    assert pipe.active_node_config_dict is bad and pipe.wbkm is None
    bind(node, pipe)
    first = pipe.wbkm
    bind(node, pipe)
    assert pipe.wbkm is not first and pipe.wbkm.sock_client is None


def test_terminate_local_node_skips(node, capsys, test_home):
    import os
    pipe = DataPipelineInternal()
    conf = bind(node, pipe)
    pipe.terminate_active_node()
    DataPipelineInternal.terminate_node(conf)
    assert capsys.readouterr().out == "Skipping to terminate local Moravel AI Worker Node service\n" * 2
    with pytest.raises(TypeError):
        DataPipelineInternal.terminate_node(active_node_config_dict=conf)


class Models:
    """CreateModel answers: `first` for the build, then the listed status answers."""

    def __init__(self, node, first, checks=()):
        self.first, self.checks, self.requests = first, list(checks), []
        node.answer("CreateModelRequest", self._answer)

    def _answer(self, request, conn):
        self.requests.append(request)
        if not request.status_check:
            return self.first
        return self.checks.pop(0)


def mc(state, **kw):
    return req_def.ModelConfig(model_name="m", state=state, model_dir="/models/m/1", **kw)


def ok(state, **kw):
    return req_def.CreateModelResponse(model_config=mc(state, **kw))


FAIL = (req_def.CreateModelResponse(), Result("error", "lost"))
MODEL_JSON = json.dumps({"model_name": "m"})


def test_build_model_retries_then_completes(loaded, node, clock, capsys):
    models = Models(node, ok("Building"), [FAIL, FAIL, FAIL, ok("Building"), FAIL, ok("Completed", score=0)])
    out = loaded.build_model(model_conf_json=MODEL_JSON)
    assert out.state == "Completed" and clock.sleeps.count(20) == 6
    checks = models.requests[1:]
    assert all(r.status_check for r in checks) and checks[0].model_config.model_dir == "/models/m/1"
    printed = capsys.readouterr().out
    assert printed.startswith("Starting to build AI model\n") and "AI model build completed\nModel score:  0\n" in printed
    registered = []
    node.answer("RegisterModelRequest", lambda r, c: registered.append(r.model_dir))
    loaded.register_model()
    assert registered == ["/models/m/1"] and "AI model registered successfully" in capsys.readouterr().out


def test_build_model_fourth_failure_and_timeout(loaded, node, clock, capsys):
    Models(node, ok("Building"), [FAIL] * 4)
    with pytest.raises(SystemError, match=r"^Could not build model\.\nlost$"):
        loaded.build_model(model_conf_json=MODEL_JSON)
    with pytest.raises(SystemError, match="was not successful"):
        loaded.register_model()
    Models(node, ok("Building"), [ok("Building")] * 5)
    with pytest.raises(TimeoutError, match=r"^AI Model building did not finish in 1 minutes\."):
        loaded.build_model(model_conf_json=MODEL_JSON, timeout_min=0.5)
    with pytest.raises(SystemError, match="^Cannot register model. The latest AI model build did not complete$"):
        loaded.register_model()


def test_build_model_errors_and_register_refusals(loaded, node, clock, capsys):
    pipe = DataPipelineInternal()
    with pytest.raises(SystemError, match="There is no previously built AI model"):
        pipe.register_model()
    with pytest.raises(AttributeError, match="model_conf_file parameter must be provided"):
        loaded.build_model(model_conf_json="")
    Models(node, ok("Completed", errors="bad fit", excel_errors="xl"))
    loaded.build_model(model_conf_json=MODEL_JSON)
    assert clock.sleeps == []
    err = capsys.readouterr().err
    assert "Error occurred while building full-fledged model:\nbad fit" in err and "Excel model:\nxl" in err
    with pytest.raises(SystemError, match="had errors$"):
        loaded.register_model()


def test_find_model_and_predict(loaded, node, answers):
    seen = []

    def search(r, c):
        seen.append(r)
        return req_def.SearchModelsResponse(model_search_results=req_def.ModelSearchResults(model_list=[]))
    node.answer("SearchModelsRequest", search)
    res = loaded.find_model("name = 'é'")
    assert isinstance(res, req_def.ModelSearchResults)
    assert base64.b64decode(seen[0].filter_string_b64).decode() == "name = 'é'" and seen[0].max_results == 100
    node.answer("SearchModelsRequest", lambda r, c: (req_def.SearchModelsResponse(), Result("error", "x")))
    assert loaded.find_model("") is None
    cols = ["a"]
    loaded.predict("models:/m/1", "pred", cols)
    step = loaded.wbkm.wbk.step_list[-1]
    assert step.step_type == ST.NODE_PREDICT and step.step_params[SP.COLUMN_LIST] is cols
    assert list(step.step_params)[1:] == [SP.NODE_MODEL_MLFLOW_MODEL_URI, SP.NEW_COLUMN_NAME, SP.COLUMN_LIST]
