"""The message exchange against the test Worker Node: compression rule, footer
order, reply decoding, retries after a refused connection."""
import pytest

from moravelcore import req_def
from tests.support.worker_node import DROP, Message, NO_REPLY, Result, free_port

from _sock_helpers import *  # noqa: F401,F403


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
