"""The request channel: which client carries a request, what comes back, the
node-to-App stream's handler, and the websocket test of a failed result."""
import pytest

from tests.gateway_manager._gw_helpers import NoCloud
from tests.support.node_fixtures import sky_of
from moravelcore import req_def
from moravelcore.base_def import OPResult
from moravelcore.gateway_manager import GatewayManager
from moravelcore.req_base import EmptyResponse
from moravelcore.sock_client import WebSocketClient
from tests.support.worker_node import Message, free_port

NO_CLIENT = "If no sock_client is provided Worker Node and worker_id must be provided"

# operation, a request of the reply kind it reads, how to read the answer's result
OPS = [
    ("get_op_result", req_def.PingRequest, lambda out: out),
    ("get_str", req_def.PingRequest, lambda out: out[1]),
    ("get_response", req_def.GetSystemStatRequest, lambda out: out.op_result),
    ("get_df", req_def.GetDFRequest, lambda out: out[1]),
]


@pytest.mark.parametrize("op,request_cls,result_of", OPS, ids=[o[0] for o in OPS])
@pytest.mark.parametrize("case", ["worker 0", "worker 3", "client only", "client wins"])
def test_client_choice(channel, node, op, request_cls, result_of, case):
    sky = sky_of(node)
    other = sky_of(node, port=free_port())  # nothing listens there
    if case == "worker 0":
        kw, path = dict(node=sky, worker_id=0), "/w0"
    elif case == "worker 3":
        kw, path = dict(node=sky, worker_id=3), "/w3"
    elif case == "client only":
        kw, path = dict(sock_client=WebSocketClient(sky, 5)), "/w5"
    else:
        kw, path = dict(node=other, worker_id=1, sock_client=WebSocketClient(sky, 6)), "/w6"
    out = getattr(channel, op)(request_cls(), **kw)
    assert result_of(out).success, result_of(out).msg
    assert [c.path for c in node.connections] == [path]
    assert isinstance(node.connections[0].requests[0], request_cls)


@pytest.mark.parametrize("op", ["get_op_result", "get_str", "get_response", "get_df"])
@pytest.mark.parametrize("kw", [dict(), dict(node="sky"), dict(worker_id=0), dict(node="sky", worker_id=None)],
                         ids=["nothing", "node only", "worker only", "worker None"])
def test_no_client_needs_node_and_worker(channel, node, sky, op, kw):
    kw = {k: (sky if v == "sky" else v) for k, v in kw.items()}
    with pytest.raises(AssertionError) as ei:
        getattr(channel, op)(req_def.PingRequest(), **kw)
    assert str(ei.value) == NO_CLIENT
    assert node.connections == []


def test_flags_reach_the_client(channel, node, sky):
    client = WebSocketClient(sky, 2)
    r = channel.get_op_result(req_def.PingRequest(), sock_client=client, auto_shutdown=False)
    assert r.success and client.webs is not None  # left open
    r = channel.get_op_result(req_def.PingRequest(), sock_client=client, reconnect=False)
    assert r.success and node.connections[0].closed.wait(10)  # closed after the reply
    assert len(node.connections) == 1  # no reconnect: the open connection carried the second request
    df, r = channel.get_df(req_def.GetDFRequest(), sky, 0)
    assert df is None and r.success  # the node had no frame: no body


def test_typed_answers(channel, node, sky):
    import pandas as pd
    node.df = pd.DataFrame({"a": [1, 2], "b": ["x", "é"]})
    df, r = channel.get_df(req_def.GetDFRequest(), sky, 1)
    assert r.success and df.equals(node.df)
    resp = channel.get_response(req_def.GetSystemStatRequest(), sky, 1)
    assert type(resp).__name__ == "GetSystemStatResponse" and resp.system_stat == node.system_stat


@pytest.mark.parametrize("op", ["get_response", "get_op_result", "get_str"])
def test_unreachable_node(channel, node, op):
    dead = sky_of(node, port=free_port())
    out = getattr(channel, op)(req_def.PingRequest() if op != "get_response" else req_def.GetSystemStatRequest(),
                               dead, 0)
    if op == "get_response":
        assert isinstance(out, EmptyResponse)
        r = out.op_result
    else:
        r = out if op == "get_op_result" else out[1]
    assert r.error and r.msg.startswith("Could not run ")


def chunk(i):
    return Message(f"chunk {i}".encode(), {"NODE_PATH": f"/n/{i}"})


def test_node_to_app_stream(channel, node, sky):
    stop = Message(")NO_BODY(", {"STOP_MULTI_PART_NODE_TO_APP": True, "OP_RESULT": "success"})
    node.answer("DownloadFilesRequest", lambda req, conn: [chunk(1), chunk(2), stop])
    first, second = [], []
    client = WebSocketClient(sky, 4)
    r = channel.start_multipart_node_to_app(req_def.DownloadFilesRequest(node_path_list=["/n"]),
                                            lambda body, res, footer: first.append(body), sock_client=client)
    assert r.success and first == [b"chunk 1", b"chunk 2"]
    # another handler on the same client gets the next stream, the first nothing more
    r = channel.start_multipart_node_to_app(req_def.DownloadFilesRequest(node_path_list=["/n"]),
                                            lambda body, res, footer: second.append(body), sock_client=client)
    assert r.success and second == [b"chunk 1", b"chunk 2"] and len(first) == 2
    # node and worker id: a client of that worker
    third = []
    channel.start_multipart_node_to_app(req_def.DownloadFilesRequest(node_path_list=["/n"]),
                                        lambda body, res, footer: third.append(body), node=sky, worker_id=0)
    assert third == [b"chunk 1", b"chunk 2"]
    assert [c.path for c in node.connections] == ["/w4", "/w4", "/w0"]


def test_node_to_app_stream_needs_a_handler_first(channel, node, sky):
    client = WebSocketClient(sky, 4)
    keep = client.multi_part_node_to_app_receive_handler = lambda *a: None
    for kw in (dict(sock_client=client), dict()):
        with pytest.raises(AssertionError) as ei:
            channel.start_multipart_node_to_app(req_def.DownloadFilesRequest(), None, **kw)
        assert str(ei.value) == "Message receiving handler is required for a multi part Worker Node to app api call"
    assert client.multi_part_node_to_app_receive_handler is keep
    with pytest.raises(AssertionError) as ei:
        channel.start_multipart_node_to_app(req_def.DownloadFilesRequest(), lambda *a: None, node=sky)
    assert str(ei.value) == NO_CLIENT
    assert node.connections == []


@pytest.mark.parametrize("result,expected", [
    (OPResult(success=True, details="websocket closed"), False),
    (OPResult(error=True, details="WebSocket connection is already closed"), True),
    (OPResult(error=True, details="xxWEBSOCKETSxx"), True),
    (OPResult(warning=True, details="websocket"), True),
    (OPResult(status="unknown", details="the websocket went away"), True),
    (OPResult(error=True, details="timed out"), False),
    (OPResult(error=True, msg="websocket in the message only"), False),
])
def test_is_webs_error(result, expected):
    assert GatewayManager.is_webs_error(result) is expected


def test_construction_fields():
    cm = NoCloud()
    gw = GatewayManager(cm)
    from moravelcore.base_conf import base_conf_glbl, log_manager_glbl
    from moravelcore.member_node_conf import member_node_conf_glbl
    assert list(vars(gw)) == ["logger", "base_conf", "member_node_conf", "cloud_manager", "last_ping_sec"]
    assert gw.cloud_manager is cm and gw.base_conf is base_conf_glbl and gw.last_ping_sec is None
    assert gw.member_node_conf is member_node_conf_glbl
    assert gw.logger.logger is log_manager_glbl.get_logger().logger
    assert GatewayManager(cloud_manager=cm).cloud_manager is cm
