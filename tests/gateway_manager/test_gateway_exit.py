"""At program exit the workers that gateways parked in the pools still held are
ended through the node's worker 0, and a kill of a dropped manager's pool
still under way is waited for; a worker handed to a caller stays the
caller's, and a node that does not answer is logged and holds up the exit
only for a bounded time. Each case runs in a fresh interpreter; the test
Worker Node stays in the test's process: an interpreter at its exit starts no
threads (CPython 3.12 on), so a node in that interpreter could take no new
connection from the exit hook."""
import json
import select
import time

import pytest

from tests.support.fresh import run_fresh, start_fresh
from tests.support.node_workers import NodeWorkers
from tests.support.tls_certs import NodeTLS
from tests.support.worker_node import WAIT, WorkerNode

CHILD = r"""
import json, sys, types
from moravelcore import sky_def
from tests.support.node_workers import join_gateway_threads
from tests.support.worker_node import save_instance_files

save_instance_files("exit-node", types.SimpleNamespace(root_ca_pem=ROOT_CA, app_user_pem=APP_USER))
sky = sky_def.LocalTestSkyNode(uuid="exit-node", name="exit-node", dns_address="127.0.0.1")
sky.port = PORT

from moravelcore.gateway_manager import GatewayManager
gw = GatewayManager()
client, handed, r = gw.create_worker(sky)
assert r.success
assert join_gateway_threads() == []
parked = [c.worker_id for c in gw.cloud_manager.sock_client_pool]
print("READY " + json.dumps({"handed": handed, "parked": parked}), flush=True)
sys.stdin.readline()  # the test has set the node for its case
DROP
"""

# The gateway and its own cloud manager kept to the end (the exit hook ends
# the parked worker), or simply dropped (their collection does, under way
# when the program ends).
DROPS = {"kept": "kept = gw", "dropped": "del gw"}

CASES = {
    "answers": lambda node: None,
    "silent": lambda node: setattr(node, "reply_delay", 600),  # takes the request, never replies
    "refused": lambda node: node.refuse(),
}


def _ready_line(proc, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if select.select([proc.stdout], [], [], end - time.monotonic())[0]:
            line = proc.stdout.readline()
            if not line or line.startswith("READY "):
                return line
    return ""


def run_case(case, drop, tmp_path):
    tls = NodeTLS()
    with WorkerNode(tmp_path / "node", tls=tls) as node:
        workers = NodeWorkers(node)
        code = (CHILD.replace("ROOT_CA", repr(tls.root_ca_pem)).replace("APP_USER", repr(tls.app_user_pem))
                .replace("PORT", str(node.port)).replace("DROP", DROPS[drop]))
        proc = start_fresh(code)
        try:
            line = _ready_line(proc, 2 * WAIT)
            if not line.startswith("READY "):
                proc.kill()
                out, err = proc.communicate(timeout=WAIT)
                pytest.fail(f"the program did not get its worker (exit {proc.returncode}):\n" + line + out + err)
            CASES[case](node)
            out, err = proc.communicate("go\n", timeout=120)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate(timeout=WAIT)
        assert proc.returncode == 0, err
        report = json.loads(line[len("READY "):])
        report.update(live=sorted(workers.live), killed=list(workers.killed),
                      kills=[[who, type(q).__name__, list(getattr(q, "worker_id_list", []) or [])]
                             for who, q in workers.kill_requests])
    return report, err


@pytest.mark.parametrize("drop", DROPS)
def test_parked_workers_are_ended_by_the_end_of_the_program(drop, tmp_path):
    out, err = run_case("answers", drop, tmp_path)
    assert len(out["parked"]) == 1 and out["parked"] != [out["handed"]]
    assert out["killed"] == out["parked"]
    assert out["kills"] == [[0, "KillWorkersRequest", out["parked"]]]
    assert out["live"] == [out["handed"]]  # the caller's worker is left alone
    assert "Could not end" not in err and "Exception ignored in atexit" not in err


@pytest.mark.parametrize("drop, when", [("kept", "at exit"), ("dropped", "of a dropped cloud manager")])
@pytest.mark.parametrize("case", ["silent", "refused"])
def test_a_node_that_does_not_answer_is_logged_and_the_exit_goes_on(case, drop, when, tmp_path):
    out, err = run_case(case, drop, tmp_path)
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
