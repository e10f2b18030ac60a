"""At program exit the workers that gateways parked in the pools still held are
ended through the node's worker 0, and a kill of a dropped manager's pool
still under way is waited for; a worker handed to a caller stays the
caller's, and a node that does not answer is logged and holds up the exit
only for a bounded time. Each case runs in a fresh interpreter, with the test
Worker Node in that interpreter too."""
import json

import pytest

from tests.support.fresh import run_fresh

CHILD = r"""
import atexit, json, tempfile
from tests.support.tls_certs import NodeTLS
from tests.support.worker_node import WorkerNode
from tests.support.node_workers import NodeWorkers, join_gateway_threads

node = WorkerNode(tempfile.mkdtemp(), tls=NodeTLS())
workers = NodeWorkers(node)

def report():  # registered before the gateway module loads: runs after its exit hook
    print("REPORT " + json.dumps({
        "live": sorted(workers.live), "killed": workers.killed,
        "kills": [(who, type(q).__name__, list(getattr(q, "worker_id_list", []) or [])) for who, q in workers.kill_requests],
        "handed": handed, "parked": parked}))
atexit.register(report)

from moravelcore.gateway_manager import GatewayManager
sky = node.sky_node(uuid="exit-node")
gw = GatewayManager()
client, handed, r = gw.create_worker(sky)
assert r.success
assert join_gateway_threads() == []
parked = [c.worker_id for c in gw.cloud_manager.sock_client_pool]
CASE
DROP
"""

# The gateway and its own cloud manager kept to the end (the exit hook ends
# the parked worker), or simply dropped (their collection does, under way
# when the program ends).
DROPS = {"kept": "kept = gw", "dropped": "del gw"}

CASES = {
    "answers": "",
    "silent": "node.reply_delay = 600",  # takes the request, never replies
    "refused": "node.refuse()",
}


def run_case(case, drop):
    r = run_fresh(CHILD.replace("CASE", CASES[case]).replace("DROP", DROPS[drop]))
    assert r.returncode == 0, r.stderr
    lines = [ln for ln in r.stdout.splitlines() if ln.startswith("REPORT ")]
    assert len(lines) == 1, r.stdout + r.stderr
    return json.loads(lines[0][len("REPORT "):]), r.stderr


@pytest.mark.parametrize("drop", DROPS)
def test_parked_workers_are_ended_by_the_end_of_the_program(drop):
    out, err = run_case("answers", drop)
    assert len(out["parked"]) == 1 and out["parked"] != [out["handed"]]
    assert out["killed"] == out["parked"]
    assert out["kills"] == [[0, "KillWorkersRequest", out["parked"]]]
    assert out["live"] == [out["handed"]]  # the caller's worker is left alone
    assert "Could not end" not in err and "Exception ignored in atexit" not in err


@pytest.mark.parametrize("drop, when", [("kept", "at exit"), ("dropped", "of a dropped cloud manager")])
@pytest.mark.parametrize("case", ["silent", "refused"])
def test_a_node_that_does_not_answer_is_logged_and_the_exit_goes_on(case, drop, when):
    out, err = run_case(case, drop)
    if case == "refused":
        assert sorted(out["live"]) == sorted([out["handed"]] + out["parked"])
    assert f"Could not end the pooled workers {out['parked']} on node exit-node {when}" in err
    assert "Exception ignored in atexit" not in err  # logged, never raised


# A test run in which a test parks a worker on its node and keeps the gateway
# to the end, as a module-level gateway would.
PARKING_TEST = '''
from moravelcore.gateway_manager import GatewayManager
from tests.support.node_fixtures import node, node_tls, short_client_timeout, sky, workers  # noqa: F401
from tests.support.node_workers import join_gateway_threads

KEPT = []


def test_parks(sky, workers):
    KEPT.append(GatewayManager())
    assert KEPT[0].create_worker(sky)[2].success
    assert join_gateway_threads() == []
    assert KEPT[0].cloud_manager.sock_client_pool
'''


def test_a_test_run_ends_the_workers_its_tests_parked_before_their_node_closes(tmp_path):
    (tmp_path / "test_parks.py").write_text(PARKING_TEST)
    r = run_fresh("import sys, pytest; sys.exit(pytest.main(['-q', '-p', 'no:cacheprovider', '--rootdir', "
                  f"{str(tmp_path)!r}, {str(tmp_path / 'test_parks.py')!r}]))")
    out = r.stdout + r.stderr
    assert r.returncode == 0 and "1 passed" in out, out
    assert "Logging error" not in out and "Could not end the pooled workers" not in out, out
