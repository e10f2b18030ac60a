"""The pool of pre-created worker connections: real clients, real threads,
the bounded wait on the pool lock."""
import threading
import time

import pytest

import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from moravelcore.sock_client import WebSocketClient

WAIT = 30  # seconds: the bound of every wait of these tests


def client(uuid, worker_id=1):
    return WebSocketClient(sd.LocalTestSkyNode(uuid=uuid), worker_id=worker_id)


def test_empty_pool():
    cm = sn.CloudManager()
    assert cm.get_from_sock_client_pool("n1") is None and cm.get_from_sock_client_pool(None) is None
    assert cm.sock_client_pool == []


def test_taking_gives_the_newest_of_the_node_and_keeps_the_others():
    cm = sn.CloudManager()
    a, b, c = client("one"), client("two"), client("one")
    assert [cm.add_to_sock_client_pool(x) for x in (a, b)] == [True, True]
    assert cm.add_to_sock_client_pool(sock_client=c) is True
    assert cm.sock_client_pool == [a, b, c]
    assert cm.get_from_sock_client_pool("three") is None and cm.sock_client_pool == [a, b, c]
    assert cm.get_from_sock_client_pool("ONE") is None
    assert cm.get_from_sock_client_pool("one") is c and cm.sock_client_pool == [a, b]
    assert cm.get_from_sock_client_pool(node_uuid="one") is a and cm.sock_client_pool == [b]
    assert cm.get_from_sock_client_pool("one") is None and cm.sock_client_pool == [b]
    assert not cm.sock_client_pool_lock.locked()


def test_added_client_comes_back_itself():
    cm = sn.CloudManager()
    mine, nameless = client("n1"), client(None)
    cm.add_to_sock_client_pool(nameless)
    cm.add_to_sock_client_pool(mine)
    assert cm.get_from_sock_client_pool("n1") is mine
    assert cm.get_from_sock_client_pool("n1") is None
    assert cm.get_from_sock_client_pool(None) is nameless and cm.sock_client_pool == []


def test_node_uuid_must_be_text():
    cm = sn.CloudManager()
    cm.add_to_sock_client_pool(client("5"))
    with pytest.raises(TypeError, match=r"^Argument 'node_uuid' has incorrect type \(expected str, got int\)"):
        cm.get_from_sock_client_pool(5)
    assert len(cm.sock_client_pool) == 1


def test_failing_scan_releases_the_lock():
    cm = sn.CloudManager()
    cm.add_to_sock_client_pool(object())  # no node: the scan fails on it
    with pytest.raises(AttributeError):
        cm.get_from_sock_client_pool("n1")
    assert not cm.sock_client_pool_lock.locked()
    assert cm.add_to_sock_client_pool(client("n1")) is True


def test_many_threads_hand_each_client_out_once():
    cm = sn.CloudManager()
    per_adder, uuids = 40, ("n1", "n2")
    made = [[client(uuids[i % 2], worker_id=i * per_adder + k) for k in range(per_adder)] for i in range(8)]
    total = sum(len(m) for m in made)
    taken, added, errors = [], [], []
    start = threading.Barrier(16, timeout=WAIT)
    deadline = time.monotonic() + WAIT

    def adder(clients):
        try:
            start.wait()
            for c in clients:
                added.append(cm.add_to_sock_client_pool(c))
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(e)

    def taker(uuid):
        try:
            start.wait()
            while len(taken) < total and time.monotonic() < deadline:
                c = cm.get_from_sock_client_pool(uuid)
                if c is not None:
                    assert c.node.uuid == uuid
                    taken.append(c)
        except Exception as e:  # noqa: BLE001
            errors.append(e)

    threads = [threading.Thread(target=adder, args=(m,)) for m in made]
    threads += [threading.Thread(target=taker, args=(uuids[i % 2],)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(WAIT)
    assert not any(t.is_alive() for t in threads) and errors == []
    assert added == [True] * total
    assert len(taken) == total and len({id(c) for c in taken}) == total
    assert cm.sock_client_pool == [] and not cm.sock_client_pool_lock.locked()


def test_pool_lock_held_elsewhere_gives_up_after_three_seconds():
    cm = sn.CloudManager()
    parked = client("n1")
    cm.add_to_sock_client_pool(parked)
    got, let_go, released = threading.Event(), threading.Event(), []

    def holder():
        cm.sock_client_pool_lock.acquire()
        got.set()
        let_go.wait(WAIT)
        cm.sock_client_pool_lock.release()  # raises if someone else released it
        released.append(True)

    h = threading.Thread(target=holder)
    h.start()
    assert got.wait(WAIT)
    results, spent = {}, {}

    def timed(name, fn):
        t0 = time.monotonic()
        try:
            results[name] = fn()
        except BaseException as e:  # noqa: BLE001 - must not happen
            results[name] = e
        spent[name] = time.monotonic() - t0

    callers = [threading.Thread(target=timed, args=("add", lambda: cm.add_to_sock_client_pool(client("n1")))),
               threading.Thread(target=timed, args=("get", lambda: cm.get_from_sock_client_pool("n1")))]
    try:
        for t in callers:
            t.start()
        for t in callers:
            t.join(WAIT)
        assert results == {"add": False, "get": None}
        assert all(2.5 < s < WAIT for s in spent.values()), spent
        assert cm.sock_client_pool_lock.locked()  # still the holder's
    finally:
        let_go.set()
        h.join(WAIT)
    assert not h.is_alive() and released == [True]
    assert cm.sock_client_pool == [parked]
    assert cm.get_from_sock_client_pool("n1") is parked
