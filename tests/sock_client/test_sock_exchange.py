"""The message exchange against the test Worker Node: compression rule, footer
order, reply decoding, retries after a refused connection."""
import json

import pytest

from moravelcore import req_def
from tests.support.own_sleep import patch_sleep
from tests.support.worker_node import DROP, Message, NO_REPLY, Result, free_port

from tests.sock_client._sock_helpers import client_of


@pytest.mark.parametrize("message,compress,frame,footer", [
    ("x" * 9999, True, "text", None),
    ("é" * 9999, True, "text", None),               # counted in characters, not UTF-8 bytes
    ("x" * 10000, True, "binary", {"IS_STR_BEFORE_COMPRESSION": True, "COMPRESSION": "lz4"}),
    ("é" * 10000, True, "binary", {"IS_STR_BEFORE_COMPRESSION": True, "COMPRESSION": "lz4"}),
    (b"\x00" * 9999, True, "binary", None),
    (b"\x00" * 10000, True, "binary", {"COMPRESSION": "lz4"}),
    ("x" * 50000, False, "text", None),
    (b"\x01" * 50000, False, "binary", None),
])
def test_compression_rule(node, client, message, compress, frame, footer):
    client.connect()
    client._send_message(message, None, compress)
    conn = node.wait_connections(1)[-1]
    assert conn.wait_messages(1) == [frame]
    assert conn.footers == [footer]
    assert conn.bodies == [message]  # what the node reads back is what was sent


def test_footer_keys_follow_the_callers_keys(node, client):
    client.connect()
    mine = {"NODE_PATH": "/n/a", "FILE_CHUNK": True}
    client._send_message("y" * 20000, mine)
    conn = node.wait_connections(1)[-1]
    conn.wait_messages(1)
    assert list(conn.footers[0]) == ["NODE_PATH", "FILE_CHUNK", "IS_STR_BEFORE_COMPRESSION", "COMPRESSION"]
    assert list(mine) == list(conn.footers[0])  # the caller's dictionary got the keys too


def test_send_without_connection(client):
    with pytest.raises(AssertionError) as ei:
        client._send_message("x")
    assert str(ei.value) == ""


def reply_with(node, *messages):
    node.answer("PingRequest", lambda req, conn: list(messages))


def status(r):
    return None if r is None else (r.status, r.msg, r.details)


LONG = "Traceback (most recent call last):\n" + "  File \"x.py\", line 1\n" * 5000  # beyond the footer search bound


@pytest.mark.parametrize("messages,body,result", [
    ([Message("plain text")], "plain text", ("success", None, None)),
    ([Message(b"raw bytes")], b"raw bytes", ("success", None, None)),
    ([Message("", None)], "", ("success", None, None)),
    ([Message(")NO_BODY(", {"OP_RESULT": "error", "OP_RESULT_MSG": "m"})], None, ("error", "m", None)),
    ([Message(b")NO_BODY(", {"OP_RESULT": "warning"})], b")NO_BODY(", ("warning", None, None)),  # bytes never
    ([Message("x" * 20000, {"OP_RESULT": "success"}, compress=True)], "x" * 20000, ("success", None, None)),
    ([Message(b"x" * 20000, {"OP_RESULT_MSG": "no status"}, compress=True)], b"x" * 20000, ("success", None, None)),
    ([Message("ok", {"OP_RESULT": "still_working", "OP_RESULT_DETAILS": "d"})], "ok", ("still_working", None, "d")),
    ([Message(")NO_BODY(", {"OP_RESULT": "error", "OP_RESULT_MSG": "failed", "OP_RESULT_DETAILS": LONG})],
     None, ("error", "failed", LONG)),
    ([Message(")NO_BODY(", {"OP_RESULT": "weird", "OP_RESULT_MSG": "m", "OP_RESULT_DETAILS": "d"})],
     None, ("error", "The Worker Node sent an unknown result status 'weird': m", "d")),
    ([Message(")NO_BODY(", {"OP_RESULT": None})], None,
     ("error", "The Worker Node sent an unknown result status None", None)),
], ids=["text", "bytes", "empty", "no-body-error", "bytes-marker", "lz4-text", "lz4-bytes", "still-working",
        "long-footer", "unknown-status", "null-status"])
def test_reply_decoding(node, client, messages, body, result):
    reply_with(node, *messages)
    got, r = client._api_primitive(req_def.PingRequest())
    assert got == body and type(got) is type(body)
    assert status(r) == result


def test_compressed_text_flag(node, client):
    import lz4.frame
    packed = lz4.frame.compress("grüße".encode())
    for flag, want in [(None, "grüße".encode()), (False, "grüße".encode()), (True, "grüße")]:
        footer = {"COMPRESSION": "lz4"} if flag is None else {"COMPRESSION": "lz4", "IS_STR_BEFORE_COMPRESSION": flag}
        reply_with(node, Message(packed, footer))
        assert client._api_primitive(req_def.PingRequest())[0] == want


@pytest.mark.parametrize("message,error,text", [
    (Message(b"data", {"COMPRESSION": "zip"}), AssertionError, ""),
    (Message(b"not lz4", {"COMPRESSION": "lz4"}), RuntimeError, None),
    (Message("body}<)(>"), SystemError, "Could not get message footer. Found the end tag but not the opening tag"),
    (Message('body<)(>{"a": <)(>'), ValueError, None),   # not JSON
    (Message(")NO_BODY(<)(>[1, 2]<)(>"), ValueError, None),  # not an object
])
def test_reply_errors(node, client, message, error, text):
    reply_with(node, message)
    with pytest.raises(error) as ei:
        client._api_primitive(req_def.PingRequest())
    if text is not None:
        assert str(ei.value) == text


def test_refused_connection_is_retried(monkeypatch, node, debug_lines):
    sleeps = []
    patch_sleep(monkeypatch, sleeps.append)
    c = client_of(node, port=free_port())
    calls = []
    real = c.connect
    c.connect = lambda: calls.append(1) or real()
    with pytest.raises(ConnectionRefusedError):
        c._api_primitive(req_def.PingRequest())
    assert (len(calls), sleeps) == (4, [1.0, 1.0, 1.0])
    assert [m for _, m in debug_lines].count("Could not connect to Worker Node, will retry..") == 3
    calls.clear(), sleeps.clear()
    with pytest.raises(ConnectionRefusedError):
        c._api_primitive(req_def.PingRequest(), retry_connecting=False)
    assert (len(calls), sleeps) == (1, [])


def test_node_that_comes_up_during_the_retries(monkeypatch, node):
    node.refuse()
    c = client_of(node)
    slept = []

    def sleep(seconds):  # the client's wait between attempts: listening again by the second attempt
        slept.append(seconds)
        if len(slept) == 1:
            node.listen()

    patch_sleep(monkeypatch, sleep)
    assert c.api_get_op_result(req_def.PingRequest()).success
    assert len(slept) == 1


def test_reconnect_false_reuses_the_connection(node, client):
    client._api_primitive(req_def.PingRequest(), reconnect=False)
    first = client.webs
    client._api_primitive(req_def.PingRequest(), reconnect=False)
    assert client.webs is first and len(node.connections) == 1
    client._api_primitive(req_def.PingRequest())
    assert client.webs is not first and len(node.wait_connections(2)) == 2


def test_both_stream_flags(node, client):
    with pytest.raises(AssertionError) as ei:
        client._api_primitive(req_def.PingRequest(), start_multi_part_app_to_node=True,
                              start_multi_part_node_to_app=True)
    assert str(ei.value) == "Cannot start a multi-part send and receive in the same communication"
    assert client.webs is None


def chunk(i):
    return Message(f"chunk {i}".encode(), {"NODE_PATH": f"/n/{i}"})


def test_node_to_app_stream_loop(node, client):
    stop = Message(")NO_BODY(", {"STOP_MULTI_PART_NODE_TO_APP": True, "OP_RESULT": "warning", "OP_RESULT_MSG": "w"})
    reply_with(node, chunk(1), chunk(2), chunk(3), stop)
    got = []
    client.multi_part_node_to_app_receive_handler = lambda body, result, footer: got.append((body, result, footer))
    body, r = client._api_primitive(req_def.PingRequest(), start_multi_part_node_to_app=True)
    assert (body, status(r)) == (None, ("warning", "w", None))
    assert [(b, res, f) for b, res, f in got] == [(f"chunk {i}".encode(), None, {"NODE_PATH": f"/n/{i}"})
                                                  for i in (1, 2, 3)]
    assert client.multi_part_node_to_app is False and client.multi_part_node_to_app_receive_handler is None
    assert node.connections[-1].footers[0] == {"START_MULTI_PART_NODE_TO_APP": True}


def test_stream_ends_on_a_stop_message_with_body_or_an_empty_body(node, client):
    got = []
    handler = lambda *a: got.append(a)  # noqa: E731
    reply_with(node, chunk(1), Message("last words", {"STOP_MULTI_PART_NODE_TO_APP": True}))
    client.multi_part_node_to_app_receive_handler = handler
    assert client._api_primitive(req_def.PingRequest(), start_multi_part_node_to_app=True)[0] == "last words"
    assert len(got) == 1
    reply_with(node, chunk(1), Message(b""))
    client.multi_part_node_to_app_receive_handler = handler
    body, r = client._api_primitive(req_def.PingRequest(), start_multi_part_node_to_app=True)
    assert (body, r.success, len(got)) == (b"", True, 2)
    assert client.multi_part_node_to_app is True and client.multi_part_node_to_app_receive_handler is handler


def test_stream_message_without_handler(node, client):
    reply_with(node, chunk(1))
    with pytest.raises(AssertionError) as ei:
        client._api_primitive(req_def.PingRequest(), start_multi_part_node_to_app=True)
    assert str(ei.value) == "Started multi_part_receive but not provided handler in init()"


@pytest.mark.parametrize("kb,shown", [(0.0, None), (0.5, 512)])
def test_traffic_log(node, client, debug_lines, kb, shown):
    client.log_websocket_traffic_kb = kb
    node.answer("PingRequest", lambda req, conn: [Message("r" * 2000)])
    client._api_primitive(req_def.PingRequest())
    text = req_def.PingRequest().to_json()
    lines = [m for _, m in debug_lines]
    if shown is None:
        assert f"Sending message. Size: {len(text)}" in lines and not any(m.startswith("Top ") for m in lines)
    else:
        assert f"Sending message. Size: {len(text)}. Top 0.5k:\n{text[:512]}" in lines
        assert "Top 0.5Kb of message:\n" + "r" * 512 in lines
    assert "Received message. Size: 2000" in lines


PEM = "-----BEGIN RSA PRIVATE KEY-----\nS3ntinelKey\n-----END RSA PRIVATE KEY-----\n"


def s3(secret="S3ntinelSecret"):
    from moravelcore.req_base import S3ConnConf
    return S3ConnConf(aws_region="eu-west-1", aws_access_key_id="AKIDVISIBLE", aws_secret_access_key=secret,
                      s3_bucket="b", s3_key="k.csv")


@pytest.mark.parametrize("request_of", [
    lambda: req_def.ReplicateNodeRequest(source_node_name="n1", source_node_dns="n1.example",
                                         source_node_pem_data=PEM),
    lambda: req_def.LoadRequest(conn_conf=s3(), wbk_uuid="w-1"),
    # a step's connection given as JSON text, inside the step list
    lambda: req_def.RunStepsRequest(step_dict_list=[{"step_type": "SAVE", "step_params": {
        "CONN_CONF": json.dumps(s3().to_dict())}}]),
])
@pytest.mark.parametrize("kb", [0.1, 64.0])
def test_traffic_log_hides_private_keys_and_secrets(node, client, debug_lines, request_of, kb):
    client.log_websocket_traffic_kb = kb
    reply = '{"meta": {"meta_type": "Response"}, "aws_session_token": "S3ntinelToken", "x": 1}'
    node.answer(type(request_of()).__name__, lambda req, conn: [Message(reply)])
    request = request_of()
    body, r = client._api_primitive(request)
    assert body == reply  # the caller gets the message as sent
    conn = node.wait_connections(1)[-1]
    assert "S3ntinel" in conn.bodies[0]  # the node too
    lines = [m for _, m in debug_lines]
    assert not any("S3ntinel" in m for m in lines), lines
    text = request.to_json()
    sent = [m for m in lines if m.startswith("Sending message. ")]
    assert len(sent) == 1 and sent[0].startswith(f"Sending message. Size: {len(text)}. Top {kb}k:\n")
    head = sent[0].split("\n", 1)[1]
    if kb < 1:  # the head is cut at 102 characters of the shown text
        assert len(head) == 102
    else:  # whole, readable, and only the secret values replaced
        assert "***" in head and "AKIDVISIBLE" in head or "n1.example" in head
        assert json.loads(head).keys() == json.loads(text).keys()
        assert f"Top {kb}Kb of message:\n" + reply.replace("S3ntinelToken", "***") in lines


def test_traffic_log_of_undecodable_bytes(node, client, debug_lines):
    client.log_websocket_traffic_kb = 1.0
    reply_with(node, Message(b"\xff\xfe binary"))
    assert client._api_primitive(req_def.PingRequest())[0] == b"\xff\xfe binary"
    assert ("ERROR", "Could not log traffic") in debug_lines


def test_footer_must_be_a_dict(node, client):
    client.connect()
    with pytest.raises(TypeError):
        client._send_message("x", [("NODE_PATH", "/a")])
    client._send_message("x", {})  # an empty footer: nothing appended
    conn = node.wait_connections(1)[-1]
    assert conn.wait_messages(1) == ["text"] and conn.bodies == ["x"] and conn.footers == [None]


class _Raising:
    """Raises `exc` from __index__, __bool__ and __eq__ (hashing as `like`)."""

    def __init__(self, exc, like=None):
        self.exc, self.like = exc, like

    def __index__(self):
        raise self.exc

    __bool__ = __index__

    def __eq__(self, other):
        raise self.exc

    def __hash__(self):
        return hash(self.like)


def _base_def_setting(monkeypatch, name, exc):
    from moravelcore.base_def import BaseDef

    monkeypatch.setattr(BaseDef, name, _Raising(exc))


def _compress_size(monkeypatch, node, exc):
    _base_def_setting(monkeypatch, "API_AUTO_COMPRESS_SIZE", exc)
    c = client_of(node)
    c.connect()
    c._send_message("x", None, True)


def _retry_count(monkeypatch, node, exc):
    _base_def_setting(monkeypatch, "RETRY_AFTER_CONNECTION_REFUSED", exc)
    client_of(node, port=free_port())._api_primitive(req_def.PingRequest())


def _chunk_size(monkeypatch, node, exc):
    from moravelcore import base_conf

    monkeypatch.setattr(type(base_conf.base_conf_glbl), "cloud__upload_chunk_mb", property(lambda self: _Raising(exc)))
    client_of(node)._send_file_in_chunks(__file__, "/in/a.py")


def _time_out_setting(monkeypatch, node, exc):
    client_of(node, timeout=_Raising(exc)).connect()


def _footer_key(monkeypatch, node, exc):
    c = client_of(node)
    c._local_dir_to_download_files = str(node.folder)
    c._node_path_to_cut_for_download = None
    c._api_download_files_request_handler(b"x", None, {_Raising(exc, "NODE_PATH"): "/a.csv"})


def _failed_stream_close(monkeypatch, node, exc):
    c = client_of(node)

    def fail(*a, **k):
        raise OSError("lost")

    def close():
        raise exc

    monkeypatch.setattr(c, "_api_primitive", fail)
    monkeypatch.setattr(c, "disconnect", close)
    c.api_start_multipart_node_to_app(req_def.PingRequest())


def _guarded_request(monkeypatch, node, exc):
    c = client_of(node)
    monkeypatch.setattr(c, "_api_primitive", lambda *a, **k: (_ for _ in ()).throw(exc))
    c.api_get_op_result(req_def.PingRequest())


@pytest.mark.parametrize("site", [_compress_size, _retry_count, _chunk_size, _time_out_setting, _footer_key,
                                  _failed_stream_close, _guarded_request], ids=lambda f: f.__name__.strip("_"))
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit, MemoryError])
def test_interrupts_exits_and_memory_errors_reach_the_caller(monkeypatch, node, site, exc):
    patch_sleep(monkeypatch)
    made, make = [], client_of

    def recorded(*a, **k):
        made.append(make(*a, **k))
        return made[-1]

    monkeypatch.setitem(globals(), "client_of", recorded)
    try:
        with pytest.raises(exc):
            site(monkeypatch, node, exc())
    finally:
        # The test's clients end here (a site may have replaced disconnect).
        for c in made:
            type(c).disconnect(c)
