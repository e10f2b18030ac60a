"""Workers of a node through the gateway, against the test Worker Node: creation
from the pool or on the spot with one refill per call, the readiness ping, the
kills, and real threads at once."""
import threading
import time

import pytest

from tests.support.node_fixtures import sky_of
from moravelcore.base_def import BaseDef, OPResult
from moravelcore.gateway_manager import GatewayManager
from moravelcore.sock_client import WebSocketClient
from tests.support.node_workers import gateway_threads, join_gateway_threads, unowned
from tests.support.worker_node import Result, free_port


def bare(r):
    return (r.status, r.msg, r.details, r.error_code, r.worker_uuid)


def create_requests(node):
    return [c for c in node.connections if any(type(q).__name__ == "CreateWorkerRequest" for q in c.requests)]


def test_pool_miss_then_hit(gateway, workers, node, sky):
    client, wid, r = gateway.create_worker(sky)
    assert bare(r) == ("success", None, None, None, None)
    assert isinstance(client, WebSocketClient) and client.worker_id == wid == workers.created[0]
    assert client.node is sky and client.webs is None and client.ping_last_result_sec == -1.0
    assert join_gateway_threads() == []
    assert len(workers.created) == 2  # the refill parked a second worker
    pooled = workers.created[1]
    assert [c.worker_id for c in gateway.cloud_manager.sock_client_pool] == [pooled]

    before = len(node.connections)
    client2, wid2, r2 = gateway.create_worker(sky)
    assert (client2.worker_id, wid2, bare(r2)) == (pooled, pooled, ("success", None, None, None, None))
    assert join_gateway_threads() == []
    # the hit sent nothing itself: the one new exchange is the refill's creation
    assert len(node.connections) == before + 1 and len(create_requests(node)) == 3
    assert sorted(sky.worker_id_list) == sorted(workers.live) == workers.created


def test_pool_of_another_node_is_never_handed_out(gateway, workers, node, sky):
    other = sky_of(node)
    gateway.create_worker(other)
    assert join_gateway_threads() == []
    theirs = [c.worker_id for c in gateway.cloud_manager.sock_client_pool]
    client, wid, r = gateway.create_worker(sky)
    assert r.success and wid not in theirs and client.node is sky
    assert join_gateway_threads() == []
    gateway.kill_workers(other, list(other.worker_id_list), kill_async=False)
    gateway.cloud_manager.get_from_sock_client_pool(other.uuid)


def test_no_pool(gateway, workers, sky):
    client, wid, r = gateway.create_worker(sky, pool=False)
    assert r.success and gateway_threads() == []
    assert gateway.cloud_manager.sock_client_pool == [] and workers.created == [wid] == sky.worker_id_list


def test_auto_ping(gateway, workers, node, sky):
    client, wid, r = gateway.create_worker(sky, auto_ping=True)
    assert r.success and gateway_threads() == [] and gateway.cloud_manager.sock_client_pool == []
    assert client.ping_last_result_sec > 0 and sky.worker_id_list == [wid]
    pings = [c for c in node.connections if c.path == f"/w{wid}"]
    assert len(pings) == 1 and not pings[0].closed.is_set()  # the proving ping's connection stays open
    client.disconnect()


def test_auto_ping_window_runs_out(gateway, workers, node, sky, monkeypatch):
    monkeypatch.setattr(BaseDef, "WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC", 1)
    monkeypatch.setattr(BaseDef, "API_WAIT_BETWEEN_PING_MSEC", 50)
    workers.silent.add(1)  # the next worker never answers its pings
    t0 = time.monotonic()
    out = gateway.create_worker(sky, auto_ping=True)
    took = time.monotonic() - t0
    client, wid, r = out
    assert (client, wid) == (None, None) and r.error
    assert r.msg == "Worker created but did not respond within 1 seconds. Please try again later."
    assert "Worker 1 is busy" in r.details
    assert 1 <= took < 10
    pings = [c for c in node.connections if c.path == "/w1" and type(c.requests[0]).__name__ == "PingRequest"]
    assert len(pings) >= 2  # pinged again and again within the window
    assert all(c.closed.wait(10) for c in pings)  # every failed ping's connection closed
    assert join_gateway_threads() == []
    assert workers.killed == [1] and sky.worker_id_list == []  # ended, never recorded


def test_auto_ping_worker_that_cannot_be_reached_is_ended_through_worker_0(gateway, workers, sky, monkeypatch):
    monkeypatch.setattr(BaseDef, "WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC", 1)
    monkeypatch.setattr(BaseDef, "API_WAIT_BETWEEN_PING_MSEC", 50)
    workers.unreachable.add(1)  # started, but neither its pings nor its own kill get through
    client, wid, r = gateway.create_worker(sky, auto_ping=True)
    assert (client, wid) == (None, None) and r.error and "Worker 1 cannot be reached" in r.details
    assert join_gateway_threads() == []
    assert workers.created == [1] and unowned(workers, sky) == set()
    assert [(who, type(q).__name__, q.worker_id_list) for who, q in workers.kill_requests] == \
        [(0, "KillWorkersRequest", [1])]


@pytest.mark.parametrize("auto_ping", [False, True])
def test_refused_creation(gateway, workers, sky, moravel_records, auto_ping):
    workers.create_reply = Result("error", "no room", "3 of 3 workers")
    client, wid, r = gateway.create_worker(sky, auto_ping=auto_ping)
    assert (client, wid, bare(r)) == (None, None, ("error", "no room", "3 of 3 workers", None, None))
    assert join_gateway_threads() == []
    errors = [m.getMessage() for m in moravel_records if m.levelname == "ERROR"]
    # the refill still ran (not with the ping) and failed quietly
    assert errors == ([] if auto_ping else ["Could not create worker for worker pool. no room\n3 of 3 workers"])
    assert sky.worker_id_list == []


def test_creation_that_raises(gateway, workers, sky, moravel_records):
    workers.create_reply = Result()  # success without a response body: no worker id to read
    with pytest.raises(SystemError) as ei:
        gateway.create_worker(sky)
    assert str(ei.value) == "Could not create Node worker" and isinstance(ei.value.__cause__, AttributeError)
    assert gateway_threads() == []  # no refill for a call that raised
    gateway._add_to_worker_pool_async(sky)  # the refill's own body swallows it
    rec = [m for m in moravel_records if m.levelname == "ERROR"]
    assert [m.getMessage() for m in rec] == ["Could not create worker"] and rec[0].exc_info[0] is SystemError


def test_refill_without_message_or_details(gateway, workers, sky, moravel_records):
    workers.create_reply = Result("error")
    gateway._add_to_worker_pool_async(sky)
    errors = [m.getMessage() for m in moravel_records if m.levelname == "ERROR"]
    assert errors == ["Could not create worker for worker pool. None\nNone"]


def test_sixteen_callers_at_once(gateway, workers, node, sky):
    got, errors = [], []
    start = threading.Barrier(16)

    def call():
        try:
            start.wait(30)
            got.append(gateway.create_worker(sky))
        except Exception as e:  # reported below
            errors.append(e)

    threads = [threading.Thread(target=call) for _ in range(16)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(60)
    assert errors == [] and len(got) == 16 and all(r.success for _, _, r in got)
    held = [wid for _, wid, _ in got]
    assert len(set(held)) == 16
    assert join_gateway_threads() == []
    pooled = [c.worker_id for c in gateway.cloud_manager.sock_client_pool]
    # one refill per call: 16 refills, and each caller that found the pool
    # empty created its own, which left a refill's worker in the pool
    assert len(workers.created) == 16 + len(pooled) == len(create_requests(node))
    assert sorted(held + pooled) == sorted(workers.live)  # every live worker is held or pooled
    assert sorted(sky.worker_id_list) == sorted(workers.live)  # and recorded once


def test_one_refill_per_call(gateway, workers, sky):
    for _ in range(5):
        gateway.create_worker(sky)
        assert join_gateway_threads() == []
    # the first call missed, every call refilled once: 1 + 5 creations, one still pooled
    assert len(workers.created) == 6
    assert len(gateway.cloud_manager.sock_client_pool) == 1


def test_pool_lock_held_over_its_wait(gateway, workers, sky):
    cm = gateway.cloud_manager
    gateway.create_worker(sky)
    assert join_gateway_threads() == []
    parked = cm.sock_client_pool[0].worker_id
    lock = cm.sock_client_pool_lock
    assert lock.acquire(timeout=5)
    try:
        client, wid, r = gateway.create_worker(sky)  # the pool cannot be searched: created on the spot
        assert r.success and wid != parked
        assert join_gateway_threads(timeout=30) == []  # the refill could not park its worker
    finally:
        lock.release()
    refill = workers.created[-1]
    assert refill in workers.killed and refill not in sky.worker_id_list
    assert [c.worker_id for c in cm.sock_client_pool] == [parked]


def test_kill_worker_sync_and_async(gateway, workers, node, sky):
    a = gateway.create_worker(sky, pool=False)[1]
    b = gateway.create_worker(sky, pool=False)[1]
    r = gateway.kill_worker(sky, a, kill_async=False, worker_uuid="uu-1")
    assert r.success and a not in sky.worker_id_list and workers.killed == [a]
    who, req = workers.kill_requests[-1]
    assert (who, req.worker_id, req.worker_uuid) == (a, a, "uu-1")  # sent to that worker itself
    r = gateway.kill_worker(sky, b)
    assert bare(r) == ("success", None, None, None, None)
    assert join_gateway_threads() == []
    assert sky.worker_id_list == [] and workers.kill_requests[-1][1].worker_uuid is None
    # an id the list does not hold: the reply, nothing removed
    sky.worker_id_list.append(77)
    assert gateway.kill_worker(sky, 5, kill_async=False).success and sky.worker_id_list == [77]
    sky.worker_id_list.clear()


def test_async_kill_returns_at_once_even_unreachable(gateway, node, sky):
    dead = sky_of(node, port=free_port())
    dead.worker_id_list.append(3)
    t0 = time.monotonic()
    assert gateway.kill_worker(dead, 3).success and gateway.kill_workers(dead, [3]).success
    assert time.monotonic() - t0 < 1
    assert join_gateway_threads() == []
    assert dead.worker_id_list == [3]  # no successful reply: nothing removed


def test_two_sync_kills_of_one_id(gateway, workers, sky):
    wid = gateway.create_worker(sky, pool=False)[1]
    out, errors = [], []
    start = threading.Barrier(2)

    def kill():
        try:
            start.wait(10)
            out.append(gateway.kill_worker(sky, wid, kill_async=False))
        except Exception as e:
            errors.append(e)

    ts = [threading.Thread(target=kill) for _ in range(2)]
    for t in ts:
        t.start()
    for t in ts:
        t.join(30)
    assert errors == [] and len(out) == 2 and all(r.success for r in out)
    assert sky.worker_id_list == [] and workers.killed == [wid]


def test_kill_workers(gateway, workers, node, sky):
    ids = [gateway.create_worker(sky, pool=False)[1] for _ in range(3)]
    sky.worker_id_list.append(ids[0])  # recorded twice: a list naming it twice removes both
    workers.kill_reply = Result("error", "busy")
    r = gateway.kill_workers(sky, [ids[0], ids[0]], kill_async=False)
    assert bare(r) == ("error", "busy", None, None, None)
    assert sorted(sky.worker_id_list) == sorted(ids + [ids[0]])  # a failed reply removes nothing
    workers.kill_reply = None
    r = gateway.kill_workers(sky, [ids[0], ids[0], 99], kill_async=False)
    assert r.success and sorted(sky.worker_id_list) == sorted(ids[1:])
    assert workers.kill_requests[-1][0] == 0  # worker 0 ends the list
    assert gateway.kill_workers(sky, [], kill_async=False).success
    assert workers.kill_requests[-1][1].worker_id_list == [] and sorted(sky.worker_id_list) == sorted(ids[1:])
    gateway.kill_workers(sky, ids[1:])
    assert join_gateway_threads() == [] and sky.worker_id_list == []


def test_ping(gateway, workers, node, sky):
    t, r = gateway.ping(sky, 0)
    assert isinstance(t, float) and t > 0 and bare(r) == ("success", None, None, None, None)
    workers.silent.add(0)
    t, r = gateway.ping(sock_client=WebSocketClient(sky, 0), node=sky_of(node, port=free_port()), worker_id=9)
    assert t is None and (r.status, r.msg) == ("error", "Worker 0 is busy")
    assert [c.path for c in node.connections] == ["/w0", "/w0"]
    with pytest.raises(AssertionError):
        gateway.ping(node=sky)


def test_gateways_without_a_cloud_manager_have_their_own():
    a, b = GatewayManager(), GatewayManager()
    assert type(a.cloud_manager).__name__ == "CloudManager" and a.cloud_manager is not b.cloud_manager
    assert GatewayManager(a.cloud_manager).cloud_manager is a.cloud_manager
