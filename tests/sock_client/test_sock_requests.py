"""Typed request operations: the four reply shapes, their failure results and
the disconnect after each call as the node sees it; the statistics refresh."""
import json

import pandas as pd
import pytest

from moravelcore import req_def
from moravelcore.sock_client import WebSocketClient
from tests.support.worker_node import DROP, NO_REPLY, Message, Result, free_port, lz4_frame_claiming

from tests.sock_client._sock_helpers import client_of
from tests.support.own_sleep import patch_sleep

SUCCESS = {"OP_RESULT": "success"}


def envelope(name="GetSystemStat", meta_type="Response", **fields):
    return json.dumps({"meta": {"meta_type": meta_type, "meta_name": name}, **fields})


def test_typed_reply_carries_the_footer_result(node, client):
    (node.folder / "home" / "ubuntu").mkdir(parents=True)
    (node.folder / "home" / "ubuntu" / "a.csv").write_text("a\n1\n")
    r = client.api_get_response(req_def.GetFileStatusRequest(node_path_list=["/home/ubuntu"]))
    assert type(r) is req_def.GetFileStatusResponse and r.op_result.success
    assert [(s.file_path, s.file_size) for s in r.file_status_list] == [("/home/ubuntu/a.csv", 4)]
    node.answer("GetSystemStatRequest", lambda req, conn: Message(
        envelope(system_stat={"CPU_CORES": 3}, op_result={"status": "success"}),
        {"OP_RESULT": "warning", "OP_RESULT_MSG": "low disk"}))
    r = client.api_get_response(req_def.GetSystemStatRequest())
    assert r.system_stat == {"CPU_CORES": 3} and (r.op_result.status, r.op_result.msg) == ("warning", "low disk")


@pytest.mark.parametrize("reply,ends_with", [
    (Message(b"bytes body", SUCCESS), " API to get response. Error: Expecting none or a string response object"),
    (Message("not json", SUCCESS), " API to get response. Error: Expecting value: line 1 column 1 (char 0)"),
    (Message("{}", SUCCESS), " API to get response. Error: 'meta'"),
    (Message(envelope(meta_type="Request"), SUCCESS), " API to get response. Error: Did not receive an MVL response json"),
    (Message(envelope(name=""), SUCCESS), " API to get response. Error: Could not locate Response name"),
    (Message(envelope(name=None), SUCCESS), " API to get response. Error: Could not locate Response name"),
    (Message(envelope(name="NoSuch"), SUCCESS), "has no attribute 'NoSuchResponse'"),
    (Message("x<)(>"), " API to get response. Error: Could not get message footer. Found the end tag but not the opening tag"),
])
def test_response_failures(node, client, reply, ends_with):
    node.answer("GetSystemStatRequest", lambda req, conn: reply)
    r = client.api_get_response(req_def.GetSystemStatRequest())
    assert type(r) is req_def.EmptyResponse
    assert r.op_result.status == "error"
    assert r.op_result.msg.startswith("Could not run GetSystemStatRequest API to get response. Error: ")
    assert r.op_result.msg.endswith(ends_with)
    assert r.op_result.details.split(":")[0] in ("AssertionError", "JSONDecodeError", "KeyError", "AttributeError",
                                                 "SystemError")


def test_error_without_text_ends_with_the_variant(node, client):
    node.answer("GetSystemStatRequest", lambda req, conn: Message(b"zz", {"COMPRESSION": "zip"}))
    r = client.api_get_response(req_def.GetSystemStatRequest())
    assert r.op_result.msg == "Could not run GetSystemStatRequest API to get response. Error: "
    assert r.op_result.details.startswith("AssertionError: \n")


def test_empty_replies(node, client):
    node.answer("GetSystemStatRequest", lambda req, conn: Result("warning", "nothing"))
    r = client.api_get_response(req_def.GetSystemStatRequest())
    assert type(r) is req_def.EmptyResponse and (r.op_result.status, r.op_result.msg) == ("warning", "nothing")
    node.answer("GetDFRequest", lambda req, conn: Message("", {"OP_RESULT": "success"}))
    df, res = client.api_get_df(req_def.GetDFRequest())
    assert df is None and res.success
    body, res = client.api_get_str(req_def.GetDFRequest())
    assert body == "" and res.success


def test_op_result_ignores_the_body(node, client):
    node.answer("PingRequest", lambda req, conn: Message("not json at all", {"OP_RESULT": "error",
                                                                             "OP_RESULT_MSG": "m"}))
    r = client.api_get_op_result(req_def.PingRequest())
    assert (r.status, r.msg) == ("error", "m")


def test_str_returns_the_body_as_sent(node, client):
    node.answer("PingRequest", lambda req, conn: Message(b"\x00\x01", SUCCESS))
    body, r = client.api_get_str(req_def.PingRequest())
    assert body == b"\x00\x01" and r.success


@pytest.mark.parametrize("csv,want", [
    ("a,b\n1,x\n2,y\n", pd.DataFrame({"a": [1, 2], "b": ["x", "y"]})),
    ("a,b\n", pd.DataFrame({"a": [], "b": []}, dtype=object)),
])
def test_df(node, client, csv, want):
    node.answer("GetDFRequest", lambda req, conn: Message(csv, SUCCESS))
    df, r = client.api_get_df(req_def.GetDFRequest())
    assert r.success
    pd.testing.assert_frame_equal(df, want)


def test_df_from_the_nodes_frame(node, client):
    node.df = pd.DataFrame({"n": range(5000), "t": ["text"] * 5000})  # compressed on the way
    df, r = client.api_get_df(req_def.GetDFRequest())
    pd.testing.assert_frame_equal(df, node.df)


@pytest.mark.parametrize("reply,text", [
    (Message("\n\n\n", SUCCESS), " API to receive df. Error: No columns to parse from file"),
    (Message(b"a,b\n1,2\n", SUCCESS), " API to receive df. Error: Expecting none, or a csv string response object"),
])
def test_df_failures(node, client, reply, text):
    node.answer("GetDFRequest", lambda req, conn: reply)
    df, r = client.api_get_df(req_def.GetDFRequest())
    assert df is None and r.msg == "Could not run GetDFRequest" + text


@pytest.mark.parametrize("op,variant,empty", [
    ("api_get_response", " API to get response. Error: ", lambda v: type(v) is req_def.EmptyResponse),
    ("api_get_op_result", " API to get op_result. Error: ", lambda v: True),
    ("api_get_str", " API to receive string. Error: ", lambda v: v[0] is None),
    ("api_get_df", " API to receive df. Error: ", lambda v: v[0] is None),
])
def test_refused_node(monkeypatch, node, op, variant, empty):
    patch_sleep(monkeypatch)
    c = client_of(node, port=free_port())
    v = getattr(c, op)(req_def.PingRequest())
    r = v if op == "api_get_op_result" else (v.op_result if op == "api_get_response" else v[1])
    assert empty(v)
    assert r.status == "error" and r.msg.startswith("Could not run PingRequest" + variant)
    assert "Connection refused" in r.msg and r.details.startswith("ConnectionRefusedError: ")


def test_request_without_name_fails_as_itself(node, client):
    class Anonymous:
        def to_json(self):
            raise ValueError("cannot encode")

    with pytest.raises(AttributeError):
        client.api_get_op_result(Anonymous())


@pytest.mark.parametrize("op", ["api_get_response", "api_get_op_result", "api_get_str", "api_get_df"])
@pytest.mark.parametrize("fail", [False, True])
def test_auto_shutdown_as_the_node_sees_it(node, client, op, fail):
    if fail:
        node.answer("GetDFRequest", lambda req, conn: Message(b"x", {"COMPRESSION": "zip"}))
    getattr(client, op)(req_def.GetDFRequest(), auto_shutdown=False)
    conn = node.wait_connections(1)[-1]
    assert not conn.closed.is_set() and client.webs.connected
    getattr(client, op)(req_def.GetDFRequest(), reconnect=False)
    assert len(node.connections) == 1  # the open connection was used
    assert conn.closed.wait(10) and client.webs.connected is False


def test_slow_reply_hits_the_time_out(node):
    c = client_of(node, timeout=0.5)
    node.answer("PingRequest", lambda req, conn: NO_REPLY)
    r = c.api_get_op_result(req_def.PingRequest())
    assert r.msg.startswith("Could not run PingRequest API to get op_result. Error: ") and "timed out" in r.msg
    node.answer("PingRequest", lambda req, conn: None)
    node.reply_delay = 2.0
    assert "timed out" in c.api_get_op_result(req_def.PingRequest()).msg


def test_dropped_connection(node, client):
    node.answer("PingRequest", lambda req, conn: DROP)
    r = client.api_get_op_result(req_def.PingRequest())
    assert not r.success and r.msg.startswith("Could not run PingRequest API to get op_result. Error: ")


def test_create_response_obj():
    r = WebSocketClient._create_response_obj("GetSystemStat", {"meta": {}, "system_stat": {"a": 1}, "x": 2})
    assert type(r) is req_def.GetSystemStatResponse and r.system_stat == {"a": 1}
    with pytest.raises(TypeError):
        WebSocketClient._create_response_obj(5, {})
    with pytest.raises(TypeError):
        WebSocketClient._create_response_obj("GetSystemStat", "{}")
    with pytest.raises(AttributeError):
        WebSocketClient._create_response_obj("Nope", {})


def test_refresh_system_stat(node, client, debug_lines):
    node.system_stat = {"TOTAL_MEMORY": 64, "ANY": [1]}
    node.node_version = ""
    r = client.refresh_system_stat()
    assert r.success and client.node.system_stat == {"TOTAL_MEMORY": 64, "ANY": [1]} and client.node.version == ""
    assert ("DEBUG", "Refreshed Worker Node system stat. Worker Node : " + client.node.name
            + " system_stat : {'TOTAL_MEMORY': 64, 'ANY': [1]}") in debug_lines
    node.node_version = "2.0"
    client.refresh_system_stat()
    node.answer("GetSystemStatRequest", lambda req, conn: Result("error", "down"))
    debug_lines.clear()
    r = client.refresh_system_stat()
    assert (r.status, r.msg) == ("error", "down")
    assert client.node.system_stat is None and client.node.version == "2.0"
    assert not [m for m in debug_lines if m[1].startswith("Refreshed")]
    client.node.system_stat = {"kept": 1}
    node.answer("GetSystemStatRequest", lambda req, conn: Result())  # a success without typed body
    assert client.refresh_system_stat().success and client.node.system_stat == {"kept": 1}
    assert node.connections[-1].closed.wait(10)  # each refresh closes its connection


@pytest.mark.parametrize("claim", [2 ** 60, 2 ** 64 - 1])
def test_a_compressed_reply_claiming_more_than_it_holds(node, client, claim):
    # The decompressor would allocate the claimed size at once.
    node.answer("PingRequest", lambda req, conn: Message(lz4_frame_claiming(claim, b"abc"),
                                                         {**SUCCESS, "COMPRESSION": "lz4"}))
    body, r = client.api_get_str(req_def.PingRequest())
    assert body is None and r.status == "error"
    assert r.msg.startswith("Could not run PingRequest API to receive string. Error: ")
    assert f"declares {claim} bytes" in r.msg


def test_a_highly_compressed_honest_reply_is_read(node, client):
    data = b"\0" * (4 * 1024 * 1024)  # about 255 to 1: the most an LZ4 frame expands
    node.answer("PingRequest", lambda req, conn: Message(data, SUCCESS, compress=True))
    body, r = client.api_get_str(req_def.PingRequest())
    assert r.success and body == data
