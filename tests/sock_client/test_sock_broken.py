"""An exchange broken off part way (Ctrl-C, a socket error, a time-out, a failing stream handler) lets its
connection go: the next request connects anew and reads its own reply, never the rest of the old one."""
import pytest

from moravelcore import req_def
from tests.support.worker_node import NO_REPLY, Message

from tests.sock_client._sock_helpers import client_of

BIG = "r" * 1_000_000


class Broken(OSError):
    pass


def break_after(sock, name, nbytes, error):
    """The socket's method `name` raises `error` once `nbytes` have passed through it."""
    real = getattr(sock, name)
    seen = [0]

    def method(data, *a):
        if seen[0] >= nbytes:
            raise error
        n = real(data, *a)
        seen[0] += len(data) if n is None else n
        return n

    setattr(sock, name, method)


def next_exchange_is_its_own(node, client, first):
    assert client.webs.connected is False
    body, result = client._api_primitive(req_def.PingRequest(), reconnect=False)
    assert (body, result.success) == (BIG, True)
    assert client.webs is not first and client.webs.connected
    assert len(node.wait_connections(2)) == 2


@pytest.mark.parametrize("error", [KeyboardInterrupt(), Broken("reset by peer")])
def test_receive_broken_mid_message(node, client, error):
    node.answer("PingRequest", lambda req, conn: [Message(BIG)])
    client.connect()
    first = client.webs
    break_after(first.sock, "recv_into", 100_000, error)
    with pytest.raises(type(error)):
        client._api_primitive(req_def.PingRequest(), reconnect=False)
    next_exchange_is_its_own(node, client, first)


@pytest.mark.parametrize("error", [KeyboardInterrupt(), Broken("broken pipe")])
def test_send_broken_mid_frame(node, client, error):
    node.answer("PingRequest", lambda req, conn: [Message(BIG)])
    client.connect()
    first = client.webs
    break_after(first.sock, "sendall", 300_000, error)
    with pytest.raises(type(error)):
        client._send_message("s" * 2_000_000, None, False)  # several blocks
    next_exchange_is_its_own(node, client, first)


def test_reply_owed_after_a_timeout(node):
    answers = iter([NO_REPLY])
    node.answer("PingRequest", lambda req, conn: next(answers, [Message(BIG)]))
    client = client_of(node, timeout=1)
    client.connect()
    first = client.webs
    with pytest.raises(Exception, match="timed out"):
        client._api_primitive(req_def.PingRequest(), reconnect=False)
    next_exchange_is_its_own(node, client, first)
    client.webs.shutdown()


def test_stream_handler_failing_mid_stream(node, client):
    chunks = [Message(f"chunk {i}".encode(), {"NODE_PATH": f"/n/{i}"}) for i in range(3)]
    stop = Message(")NO_BODY(", {"STOP_MULTI_PART_NODE_TO_APP": True})
    replies = iter([chunks + [stop]])
    node.answer("PingRequest", lambda req, conn: next(replies, [Message(BIG)]))
    client.connect()
    first = client.webs

    def handler(body, result, footer):
        raise KeyboardInterrupt

    client.multi_part_node_to_app_receive_handler = handler
    with pytest.raises(KeyboardInterrupt):
        client._api_primitive(req_def.PingRequest(), reconnect=False, start_multi_part_node_to_app=True)
    client.reset_multi_part_state()
    next_exchange_is_its_own(node, client, first)
