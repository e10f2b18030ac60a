"""Every request and response: envelope, round trip, class lookup by meta name."""
import datetime as dt
import inspect
import json

import pytest

from moravelcore import req_base, req_def
from moravelcore.req_base import DiskFileConnConf, EngConf, PandasEngConf, S3ConnConf
from moravelcore.req_def import (EmptyResponse, FileStatus, ModelConfig, ModelSearchResults, MVLRequest, MVLResponse,
                                 ObjectStorageMeta, StorageMetaChildrenLoadStatus, parse_message)
from moravelcore.steps import Step, StepParam, StepType

UTC2 = dt.timezone(dt.timedelta(hours=2))


def s3():
    return S3ConnConf(aws_region="eu-west-1", aws_access_key_id="AK", aws_secret_access_key="SK", s3_bucket="b",
                      s3_key="k.csv")


def meta_tree():
    root = ObjectStorageMeta(key="a/", name="a", prefix="", is_folder=True, level=0,
                             last_modified=dt.datetime(2024, 1, 2, 3, 4, 5, 600000, tzinfo=UTC2))
    leaf = ObjectStorageMeta(key="a/x.csv", name="x.csv", prefix="a/", level=1, size=12,
                             last_modified=dt.datetime(2024, 1, 3, tzinfo=dt.timezone.utc))
    root.children.append(leaf)
    root.children_loaded = StorageMetaChildrenLoadStatus.LOADED
    return [root]


def step_dicts():
    save = Step(StepType.SAVE, {StepParam.CONN_CONF: DiskFileConnConf(file_path="/o.csv")})
    return [vars(save), vars(Step(StepType.SORT, {StepParam.COLUMN_LIST: ["a"]}, True))]


# Sample values by field name; what does not appear here gets a text.
SAMPLES = {
    "conn_conf": s3, "source_conn_conf": lambda: DiskFileConnConf(file_path="/in.csv"), "eng_conf": PandasEngConf,
    "model_config": lambda: ModelConfig(model_name="m", state="Completed", custom=[1, 2]),
    "file_status_list": lambda: [FileStatus("/home/ubuntu/up/a.csv", 120, 1700000000.25)],
    "meta_list": meta_tree, "model_search_results": lambda: ModelSearchResults([{"name": "m", "version": 1}]),
    "step_dict_list": step_dicts, "system_stat": lambda: {"CPU": 3.5, "MEM": [1, 2]},
    "worker_id": lambda: 3, "port": lambda: 8888, "busy": lambda: True, "num_rows": lambda: 10,
    "worker_id_list": lambda: [1, 2], "node_path_list": lambda: ["/home/ubuntu/up"],
    "source_path_list": lambda: ["/a", "/b"], "recursive": lambda: True, "log_size_mb": lambda: 3,
    "wait_for_free_sec": lambda: 5, "max_results": lambda: 7, "additional_start_args": lambda: ["--x"],
}


def plain(v):
    """Comparable form: objects by their dictionary, steps' members by their text."""
    return json.loads(json.dumps(req_base.to_plain(v)))


def fields_of(cls):
    return [p.name for p in inspect.signature(cls).parameters.values() if p.kind is p.KEYWORD_ONLY]


MESSAGES = [getattr(req_def, n) for n in req_def.__all__]


def test_all_lists_the_56_messages_and_empty():
    requests = [c for c in MESSAGES if issubclass(c, MVLRequest)]
    responses = [c for c in MESSAGES if issubclass(c, MVLResponse)]
    assert len(requests) == 28 and len(responses) == 29 and EmptyResponse in responses
    for r in requests:
        resp = getattr(req_def, r.meta_name + "Response")
        assert issubclass(resp, MVLResponse) and resp.meta_name == r.meta_name
        assert r.reply_kind in ("result", "typed", "csv", "stream_to_node", "stream_to_app")


@pytest.mark.parametrize("cls", MESSAGES, ids=lambda c: c.__name__)
def test_round_trip(cls):
    kw = {f: SAMPLES.get(f, lambda f=f: f"text of {f} é")() for f in fields_of(cls)}
    msg = cls(**kw)
    text = msg.to_json()
    assert text.isascii()
    d = json.loads(text)
    meta_type = "Request" if issubclass(cls, MVLRequest) else "Response"
    assert list(d) == ["meta"] + fields_of(cls)
    assert d["meta"] == {"meta_type": meta_type, "meta_name": cls.__name__[: -len(meta_type)]}
    back = parse_message(text)
    assert type(back) is cls
    assert parse_message(d).to_json() == text
    for f in fields_of(cls):
        assert plain(getattr(back, f)) == plain(kw[f]), f
    if issubclass(cls, MVLResponse):
        assert back.op_result is None and "op_result" not in d


def test_defaults_and_keyword_only():
    r = req_def.StartExtSvcRequest()
    assert vars(r) == {"svc_name": None, "port": None, "dark_mode": True, "auto_start_after_failure": False,
                       "singleton_service_per_node": True, "additional_start_args": None}
    assert vars(req_def.ViewLogsRequest()) == {"view_moravel_log": True, "view_moravel_audit_log": True,
                                               "log_size_mb": 10}
    assert req_def.GetWBKStateRequest().wait_for_free_sec == 600
    assert req_def.SearchModelsRequest().max_results == 100
    assert req_def.RunStepsRequest().reset_steps is False
    with pytest.raises(TypeError):
        req_def.KillWorkerRequest(1, "u")
    resp = req_def.CreateWorkerResponse("ok", worker_id=4)
    assert vars(resp) == {"op_result": "ok", "worker_id": 4}
    resp.op_result = "changed"
    assert resp.op_result == "changed"


def test_envelope_text():
    assert req_def.GetFileStatusRequest(node_path_list=["/home/ubuntu/up"], recursive=True).to_json() == (
        '{"meta": {"meta_type": "Request", "meta_name": "GetFileStatus"}, '
        '"node_path_list": ["/home/ubuntu/up"], "recursive": true}')
    assert EmptyResponse().to_json() == '{"meta": {"meta_type": "Response", "meta_name": "Empty"}}'
    r = req_def.GetFileStatusRequest()
    assert (r.name, r.meta_name, type(r).meta_name) == ("GetFileStatusRequest", "GetFileStatus", "GetFileStatus")


def test_run_steps_carries_step_dictionaries():
    d = json.loads(req_def.RunStepsRequest(step_dict_list=step_dicts()).to_json())
    assert d["step_dict_list"][0] == {"step_type": "SAVE", "step_params": {"CONN_CONF": {
        "conn_type": "DISK_FILE", "file_path": "/o.csv", "sampling_method": None, "sample_size": None}},
        "run_on_node": None}
    # The node side rebuilds working steps from them.
    steps = [Step.create_from_dict(s) for s in parse_message(d).step_dict_list]
    assert steps[0].get_conn_conf().file_path == "/o.csv" and steps[1].run_on_node is True


def test_from_dict_ignores_meta_op_result_and_unknown_keys():
    r = req_def.CreateWorkerResponse.from_dict({"meta": {}, "op_result": "x", "worker_id": 2, "zzz": 1})
    assert vars(r) == {"op_result": None, "worker_id": 2}
    load = req_def.LoadRequest.from_dict({"conn_conf": None, "eng_conf": None})
    assert load.conn_conf is None and load.eng_conf is None
    load = req_def.LoadRequest.from_dict({"conn_conf": '{"conn_type": "S3"}', "eng_conf": "dask"})
    assert type(load.conn_conf) is S3ConnConf and isinstance(load.eng_conf, EngConf)


def test_converters_follow_patched_factories(monkeypatch):
    monkeypatch.setattr(req_base.ConnConfFactory, "create_or_get", staticmethod(lambda v: ("patched", v)))
    assert req_def.LoadRequest.from_dict({"conn_conf": 1}).conn_conf == ("patched", 1)


@pytest.mark.parametrize("obj,message", [
    ("{}", "Message has no meta"),
    ({"meta": "Request"}, "Message has no meta"),
    ({"meta": {"meta_type": "Request"}}, "Message has no meta"),
    ({"meta": {"meta_type": "Reply", "meta_name": "Ping"}}, "Unknown meta_type: Reply"),
    ({"meta": {"meta_type": "Request", "meta_name": "Nope"}}, "Unknown message: NopeRequest"),
    ({"meta": {"meta_type": "Request", "meta_name": "FileStatus"}}, "Unknown message: FileStatusRequest"),
    ({"meta": {"meta_type": "Response", "meta_name": "ModelConf"}}, "Unknown message: ModelConfResponse"),
    ("[1]", "A message is a JSON object, got list"),
])
def test_parse_message_errors(obj, message):
    with pytest.raises(ValueError) as e:
        parse_message(obj)
    assert str(e.value) == message


def test_reexports():
    assert req_def.MVLRequest is req_base.MVLRequest and req_def.EmptyResponse is req_base.EmptyResponse
    from moravelcore.base_def import MVLConn

    assert req_def.MVLConn is MVLConn


def test_python_subclass_gets_its_meta_name():
    class ProbeRequest(MVLRequest):
        pass

    assert ProbeRequest.meta_name == "Probe" and ProbeRequest().name == "ProbeRequest"
    assert json.loads(ProbeRequest().to_json())["meta"]["meta_name"] == "Probe"
