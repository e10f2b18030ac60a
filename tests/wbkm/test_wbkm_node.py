"""The node way against the test Worker Node over TLS, through a real
GatewayManager and CloudManager: loading through a dedicated worker, steps and
profiles sent to it, and the model files uploaded by temporary workers."""
import json
import logging
from pathlib import Path

import pandas as pd
import pytest

from tests.wbkm._wbkm_helpers import SP, ST, every_kind, sort_step, step
from moravelcore.base_def import BaseDef, OPResult
from moravelcore.req_base import PandasEngConf, S3ConnConf
from moravelcore.sock_client import WebSocketClient
from moravelcore.wbk import ActivityState
from moravelcore.wbkm import WorksheetManager
from tests.support.node_fixtures import (  # noqa: F401
    cloud, node, node_manager, node_tls, short_client_timeout, sky, workers)
from tests.support.node_wbk import NodeWbk
from tests.support.node_workers import drain_pool, join_gateway_threads
from tests.support.worker_node import Result

TABLE = pd.DataFrame({"a": [1, 2, 3], "b": ["x", "y", "z"]})


@pytest.fixture
def answers(node):
    return NodeWbk(node, df=TABLE)


@pytest.fixture
def mgr(node_manager, answers):
    return node_manager


def s3():
    return S3ConnConf(aws_region="us-east-1", s3_bucket="bucket", s3_key="data/sales.csv")


def creates(node):
    return sum(type(q).__name__ == "CreateWorkerRequest" for c in node.connections for q in c.requests)


def test_load_through_a_dedicated_worker(mgr, node, workers, answers):
    conf = s3()
    r = mgr.load(conf)
    assert r.success, r.msgs
    assert isinstance(mgr.sock_client, WebSocketClient) and mgr.sock_client.worker_id == workers.created[0]
    pd.testing.assert_frame_equal(mgr.wbk.df, TABLE)
    (wid, req), = answers.loads
    assert wid == mgr.sock_client.worker_id
    assert req.wbk_uuid == mgr.wbk.wbk_uuid and req.eng_conf is None and req.conn_conf.s3_key == "data/sales.csv"
    (s,) = mgr.wbk.step_list
    assert s.step_type == ST.LOAD and s.step_params == {SP.CONN_CONF: conf}
    assert r.msg.startswith(f"{s.get_friendly_name()} completed in ")
    # the socket client carries no worker uuid from a footer
    assert mgr.worker_uuid is None
    # never pinged: no latency entry
    assert [e.activity_text for e in mgr.wbk.activity_log_list] == [r.msg]
    assert join_gateway_threads() == [] and creates(node) == 2  # the worker and one pool refill

    client = mgr.sock_client
    eng = PandasEngConf()
    r2 = mgr.load(s3(), node_eng_conf=eng)
    assert r2.success and mgr.sock_client is client
    assert answers.loads[1][0] == client.worker_id and answers.loads[1][1].eng_conf is not None
    assert mgr.wbk.step_list[1].step_params[SP.NODE_ENG_CONF] is eng and len(mgr.wbk.step_list) == 2
    assert join_gateway_threads() == [] and creates(node) == 2


def test_pooled_worker_with_a_measured_ping_gives_the_latency_entry(mgr, sky, cloud, workers):
    client, wid, r = mgr.gateway_manager._create_worker(sky, auto_ping=True)
    assert r.success and client.ping_last_result_sec > 0
    cloud.add_to_sock_client_pool(client)
    assert mgr.load(s3(), pool=True).success
    assert mgr.sock_client is client
    first = mgr.wbk.activity_log_list[0].activity_text
    assert first.startswith("Created a dedicated Worker Node worker for this data tab in ")
    assert f"DNS: {sky.dns_address} Instance id: {sky.instance_id}" in first
    assert "API latency is " in first and first.endswith(").")


def test_pool_false_creates_without_refill(mgr, node):
    assert mgr.load(s3(), pool=False).success
    assert join_gateway_threads() == [] and creates(node) == 1


def test_worker_refused_then_created_on_the_next_load(mgr, workers):
    workers.create_reply = Result("error", "no room")
    r = mgr.load(s3(), pool=False)
    assert r.error and r.msg == "Couldn't get new worker from node. Message :  no room"
    assert mgr.sock_client is None and mgr.wbk.step_list == []
    last = mgr.wbk.activity_log_list[-1]
    assert last.activity_state == ActivityState.ERROR and last.activity_text.endswith(". " + r.msg)
    workers.create_reply = None
    assert mgr.load(s3(), pool=False).success and mgr.sock_client is not None


def test_failed_reply_still_loads_its_table(mgr, answers, moravel_records):
    answers.load_reply = Result("error", "bucket gone", "trace")
    answers.table_with_error = True
    r = mgr.load(s3())
    assert r.error and r.msg == "Load had an issue. Message: bucket gone" or r.msg.endswith(
        " had an issue. Message: bucket gone")
    pd.testing.assert_frame_equal(mgr.wbk.df, TABLE)
    assert mgr.wbk.step_list == [] and mgr.sock_client is not None
    assert [rec.getMessage() for rec in moravel_records if rec.levelno == logging.DEBUG].count(r.msg) == 1
    assert mgr.wbk.activity_log_list[-1].activity_text.endswith(". " + r.msg)


def test_success_without_a_table_keeps_the_data(mgr, answers):
    mgr.load_df(pd.DataFrame({"old": [1]}))
    answers.df = None
    assert mgr.load(s3()).success
    assert list(mgr.wbk.df.columns) == ["old"] and len(mgr.wbk.step_list) == 1


def test_unreachable_node_comes_back_as_a_result(mgr, node):
    assert mgr.load(s3()).success
    node.refuse()
    r = mgr.load(s3())
    assert r.error and mgr.wbk.activity_log_list[-1].activity_state == ActivityState.ERROR
    node.listen()


# ---- steps and profiles on the node ---------------------------------------

def run_requests(answers):
    return [(wid, [d["step_type"] for d in req.step_dict_list], req.reset_steps) for wid, req in answers.runs]


def snapshot(m):
    return (list(m.wbk.step_list), len(m.wbk.activity_log_list), m.wbk.df)


def test_steps_travel_in_one_request(mgr, answers):
    assert mgr.load(s3()).success
    before = snapshot(mgr)
    steps = [sort_step("a"), step("RUN_FILTER", FILTER_EXPRESSION="col[a] > 1"),
             step("NODE_RUN_SQL", CODE_BLOCK="select 1", TABLE_NAME="t")]
    r = mgr.run_step_list_on_node(steps)
    assert r.success
    wid = mgr.sock_client.worker_id
    assert run_requests(answers) == [(wid, ["SORT", "RUN_FILTER", "NODE_RUN_SQL"], False)]
    sent = answers.runs[0][1].step_dict_list
    assert sent[0]["step_params"]["COLUMN_LIST"] == ["a"] and set(sent[0]) == {"step_type", "step_params",
                                                                               "run_on_node"}
    assert mgr.run_step_list_on_node([], reset_steps=True).success
    assert run_requests(answers)[1] == (wid, [], True)
    assert snapshot(mgr) == before


def test_one_request_holds_every_step_kind(mgr, answers, node, model, tmp_path):
    assert mgr.load(s3()).success
    steps = every_kind(tmp_path)
    for s in steps:
        if s.step_type == ST.NODE_PREDICT:
            s.step_params[SP.NODE_MODEL_CONF_PATH] = str(model)
    assert mgr.run_step_list_on_node(steps).success
    (wid, kinds, reset), = run_requests(answers)
    assert kinds == [s.step_type.value for s in steps] and reset is False
    sent = answers.runs[0][1].step_dict_list
    assert sent[0]["step_params"]["CONN_CONF"]["file_path"] == str(tmp_path / "data" / "sales.csv")
    assert sent[4]["step_params"] == {"FROM_COLUMN_NAME": "a", "TO_COLUMN_NAME": "été"}


def test_dates_and_durations_reach_the_worker_as_themselves(mgr, answers):
    """The message's encoding sends a date as an ISO text, which the worker
    would take for a text (its replace would match nothing), and a duration
    not at all: step values go as a worksheet file keeps them."""
    import datetime as dt

    import numpy as np

    assert mgr.load(s3()).success
    values = [pd.Timestamp("2020-03-29 03:30", tz="Europe/Oslo"), dt.date(2020, 1, 1),
              np.datetime64("2020-01-01T10:20", "m"), pd.Timedelta(np.timedelta64(90, "s")),
              dt.timedelta(hours=-2), np.timedelta64(5, "ms")]
    steps = [step("UPDATE_VALUES", COLUMN_NAME="a", OLD_VALUE=v, NEW_VALUE=[v, "x"]) for v in values]
    steps.append(step("DELETE_COLUMNS", COLUMN_LIST=[pd.Timestamp("2020-01-01"), "b"]))
    given = [dict(s.step_params) for s in steps]
    assert mgr.run_step_list_on_node(steps).success
    (read,) = answers.read_steps
    for v, got in zip(values, read):
        for back in (got.step_params[SP.OLD_VALUE], got.step_params[SP.NEW_VALUE][0]):
            assert type(back) is type(v) and repr(back) == repr(v)
        assert got.step_params[SP.NEW_VALUE][1] == "x"
    assert read[-1].step_params[SP.COLUMN_LIST] == [pd.Timestamp("2020-01-01"), "b"]
    # The manager's own steps keep their values.
    assert [s.step_params for s in steps] == given


def test_failed_run_passes_unchanged(mgr, answers):
    assert mgr.load(s3()).success
    answers.run_reply = Result("error", "bad step", "line 3")
    before = snapshot(mgr)
    r = mgr.run_step_list_on_node([sort_step("a")])
    assert (r.status, r.msg, r.details) == ("error", "bad step", "line 3")
    assert snapshot(mgr) == before


def test_no_worker_connection(mgr, answers, tmp_path, node):
    with pytest.raises(AssertionError, match="^If no sock_client is provided Worker Node and worker_id must be"):
        mgr.run_step_list_on_node([sort_step("a")])
    conf = tmp_path / "m.json"
    conf.write_text("{}")
    with pytest.raises(AssertionError, match="^If no sock_client is provided Worker Node must be provided$"):
        mgr.run_step_list_on_node([predict(conf)])
    assert answers.runs == [] and node.connections == []


def predict(conf_path):
    return step("NODE_PREDICT", NODE_MODEL_CONF_PATH=str(conf_path), NEW_COLUMN_NAME="p", COLUMN_LIST=["a"])


@pytest.fixture
def model(tmp_path):
    d = tmp_path / "model"
    d.mkdir()
    (d / "weights.bin").write_bytes(b"\x00\x01" * 5000)
    conf = d / "conf.json"
    conf.write_text(json.dumps({"artifact_list": ["weights.bin"]}))
    return conf


def uploads(node):
    return [c for c in node.connections if any(type(q).__name__ == "UploadFilesRequest" for q in c.requests)]


def test_two_model_uploads_with_two_temporary_workers(mgr, node, workers, answers, model):
    assert mgr.load(s3()).success
    assert join_gateway_threads() == []
    own = mgr.sock_client.worker_id
    mlflow = step("NODE_PREDICT", NODE_MODEL_MLFLOW_TRACKING_URI="http://t", NODE_MODEL_MLFLOW_MODEL_URI="m:/x",
                  NEW_COLUMN_NAME="p", COLUMN_LIST=["a"])
    r = mgr.run_step_list_on_node([predict(model), sort_step("a"), mlflow, predict(model)])
    assert r.success, r.msgs
    assert join_gateway_threads() == []
    ups = uploads(node)
    assert len(ups) == 2 and all(int(c.worker_id) != own for c in ups)
    assert ups[0].worker_id != ups[1].worker_id
    assert set(workers.killed) >= {int(c.worker_id) for c in ups} and own in workers.live
    cache = node.node_path_to_disk(BaseDef.NODE_MODEL_CACHE_PATH)
    for f in (model, model.parent / "weights.bin"):
        landed = node.node_path_to_disk(f"{BaseDef.NODE_MODEL_CACHE_PATH}{f}")
        assert landed.startswith(cache) and Path(landed).read_bytes() == f.read_bytes()
    assert len(ups[0].chunks) >= 2 and ups[1].chunks == []  # unchanged files are not sent again
    assert run_requests(answers) == [(own, ["NODE_PREDICT", "SORT", "NODE_PREDICT", "NODE_PREDICT"], False)]
    # the RunSteps request came after both uploads
    assert node.connections.index(ups[1]) < max(i for i, c in enumerate(node.connections)
                                                 if any(type(q).__name__ == "RunStepsRequest" for q in c.requests))


def test_failed_upload_raises_before_anything_is_sent(mgr, sky, cloud, workers, answers, model):
    assert mgr.load(s3()).success
    assert join_gateway_threads() == []
    for c in drain_pool(cloud, sky.uuid):
        mgr.gateway_manager.kill_worker(sky, c.worker_id, kill_async=False)
    workers.create_reply = Result("error", "no room")
    with pytest.raises(RuntimeError, match="^Could not create worker for upload operation$"):
        mgr.run_step_list_on_node([predict(model)])
    assert answers.runs == []
    workers.create_reply = None


def test_model_configuration_errors_pass_to_the_caller(mgr, answers, tmp_path):
    assert mgr.load(s3()).success
    with pytest.raises(FileNotFoundError):
        mgr.run_step_list_on_node([predict(tmp_path / "none.json")])
    assert answers.runs == []
    with pytest.raises(TypeError, match="model_conf_path"):
        mgr._upload_model_files(5)


def test_a_failed_pre_processing_result_sends_nothing(sky, cloud, answers):
    class Refusing(WorksheetManager):
        def _upload_model_files(self, model_conf_path):
            return OPResult(error=True, msg="no upload", details="disk")
    m = Refusing(node=sky, cloud_manager=cloud)
    r = m.run_step_list_on_node([predict("/m.json")])
    assert (r.msg, r.details) == ("no upload", "Could not run pre processing for Worker Node steps.\ndisk")
    assert answers.runs == []


def test_create_profile(mgr, answers):
    assert mgr.load(s3()).success
    client = mgr.sock_client
    assert mgr.create_profile(client, "p-1", "Sales").success
    assert mgr.create_profile(sock_client=client, profile_uuid=None, profile_title=None,
                              compare_to_original=True).success
    got = [(wid, q.profile_uuid, q.title, q.compare_to_original) for wid, q in answers.profiles]
    assert got == [(client.worker_id, "p-1", "Sales", False), (client.worker_id, None, None, True)]
    answers.profile_reply = Result("error", "no memory")
    assert mgr.create_profile(client, "p-2", "x").msg == "no memory"
    with pytest.raises(AssertionError):
        mgr.create_profile(None, "p", "t")
    with pytest.raises(TypeError, match="profile_uuid"):
        mgr.create_profile(client, 5, "t")
    assert len(answers.profiles) == 3
