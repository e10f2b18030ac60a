"""A cloud manager that is collected ends the workers its pool still holds: one
kill request a node through worker 0, in the background, also for a refill
that arrives after the manager was dropped. A worker handed to a caller stays
the caller's, and a manager that is kept keeps its pool. Failures are logged,
never raised."""
import gc
import sys
import threading
import weakref

import pytest

from moravelcore.gateway_manager import GatewayManager
from moravelcore.sky_node import CloudManager
from tests.support.node_workers import drain_pool, join_gateway_threads, wait_until
from tests.support.worker_node import WAIT, Result


def pooled(cloud_manager):
    return [c.worker_id for c in cloud_manager.sock_client_pool]


def kills(workers):
    return [(who, type(q).__name__, list(q.worker_id_list)) for who, q in workers.kill_requests]


@pytest.fixture
def unraisable(monkeypatch):
    """What the host could not raise anywhere (a failing collection callback lands here)."""
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", seen.append)
    return seen


def test_a_dropped_manager_ends_its_parked_workers_and_a_kept_one_keeps_them(workers, sky, unraisable):
    kept = CloudManager()
    shared, own = GatewayManager(kept), GatewayManager()
    handed = {gw.create_worker(sky)[1] for gw in (shared, own)}
    assert join_gateway_threads() == []
    in_kept, in_dropped = pooled(kept), pooled(own.cloud_manager)
    assert len(in_kept) == len(in_dropped) == 1
    gone = weakref.ref(own.cloud_manager)
    del shared, own
    gc.collect()
    assert gone() is None  # nothing of the package keeps a dropped manager alive
    assert wait_until(lambda: workers.live == handed | set(in_kept))
    assert join_gateway_threads() == []
    assert kills(workers) == [(0, "KillWorkersRequest", in_dropped)]
    assert in_dropped[0] not in sky.worker_id_list
    assert pooled(kept) == in_kept  # still there for the next caller
    assert unraisable == []
    GatewayManager(kept).kill_workers(sky, [c.worker_id for c in drain_pool(kept, sky.uuid)], kill_async=False)


def test_a_refill_that_arrives_after_its_manager_was_dropped_ends_its_worker(workers, sky, unraisable):
    gw = GatewayManager()
    first = gw.create_worker(sky)[1]  # a miss; its refill parks one
    assert join_gateway_threads() == []
    workers.create_hold = threading.Event()
    second = gw.create_worker(sky)[1]  # a hit; its refill is held on the node
    assert workers.create_held.wait(WAIT)
    gone = weakref.ref(gw.cloud_manager)
    del gw
    gc.collect()
    workers.create_hold.set()
    assert wait_until(lambda: gone() is None)
    assert join_gateway_threads() == []
    assert wait_until(lambda: workers.live == {first, second})
    assert [w for *_, w in kills(workers)] == [[workers.created[-1]]]
    assert unraisable == []


def refuse(node, workers):
    node.refuse()


def refuse_kills(node, workers):
    workers.kill_reply = Result("error", "busy")


@pytest.mark.parametrize("fault, said", [
    (refuse, "Connection refused"),
    (refuse_kills, ": busy"),
])
def test_a_kill_that_fails_is_logged_and_nothing_is_raised(workers, node, sky, moravel_records, unraisable,
                                                           fault, said, monkeypatch):
    from moravelcore.base_def import BaseDef

    # A refused connection is retried after a pause; the pauses must end well
    # within the kill's own bound on a loaded machine, or the bound's message
    # comes first.
    monkeypatch.setattr(BaseDef, "RETRY_SEC_AFTER_CONNECTION_REFUSED", 0.05)
    gw = GatewayManager()
    gw.create_worker(sky)
    assert join_gateway_threads() == []
    parked = pooled(gw.cloud_manager)
    fault(node, workers)
    del gw
    gc.collect()
    assert join_gateway_threads() == []
    errors = [r.getMessage() for r in moravel_records if r.levelname == "ERROR"]
    assert len(errors) == 1, errors
    assert errors[0].startswith(f"Could not end the pooled workers {parked} on node {sky.uuid} "
                                "of a dropped cloud manager") and said in errors[0]
    assert parked[0] in workers.live and parked[0] in sky.worker_id_list  # a failed kill removes nothing
    assert unraisable == []
