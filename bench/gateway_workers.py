"""Workers through the gateway against a test Worker Node in its own process.

1. `GatewayManager.create_worker` with a pre-created worker waiting in the pool
   (each refill is awaited outside the timing) against what a careful user
   writes instead: a `CreateWorkerRequest` to worker 0 over `WebSocketClient`
   and a client for the new id.
2. 16 `get_op_result` calls to 16 workers from 16 threads (the node answers
   each after 100 ms) against the same 16 calls in turn, and against 16 threads
   each sending over a `WebSocketClient` of its own.

The node (tests/support/worker_node.py with the answers of
tests/support/node_workers.py) runs TLS with client certificates on 127.0.0.1
in a child process, so its threads do not share this process's interpreter.
Prints a markdown section; ratios are ours / theirs.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import types

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, ROOT)
if len(sys.argv) < 2:  # the client side gets its own home folder
    _home = tempfile.mkdtemp(prefix="mvl-bench-home-")
    os.environ["HOME"] = os.environ["USERPROFILE"] = _home

PING_DELAY = 0.1
CREATES = 40
THREADS = 16
ROUNDS = 5


def serve(folder):
    from tests.support.node_workers import NodeWorkers
    from tests.support.tls_certs import NodeTLS
    from tests.support.worker_node import WorkerNode

    tls = NodeTLS()
    with WorkerNode(folder, tls=tls) as node:
        workers = NodeWorkers(node)
        answer_ping = node.answers["PingRequest"]

        def slow_ping(request, conn):
            time.sleep(PING_DELAY)
            return answer_ping(request, conn)
        node.answer("PingRequest", slow_ping)
        print(json.dumps({"port": node.port, "root_ca_pem": tls.root_ca_pem, "app_user_pem": tls.app_user_pem}),
              flush=True)
        sys.stdin.read()  # until the parent is done
        print(json.dumps({"live": len(workers.live)}), flush=True)


def wall(fn):
    t = time.perf_counter()
    fn()
    return time.perf_counter() - t


def in_threads(calls):
    """Run the calls on one thread each, all released at once; the wall time."""
    gate = threading.Barrier(len(calls) + 1)
    errors = []

    def run(c):
        gate.wait(30)
        try:
            r = c()
            if not r.success:
                errors.append(r.msg)
        except Exception as e:  # reported below
            errors.append(repr(e))
    threads = [threading.Thread(target=run, args=(c,)) for c in calls]
    for t in threads:
        t.start()
    start = time.perf_counter()
    gate.wait(30)
    for t in threads:
        t.join(60)
    took = time.perf_counter() - start
    assert not errors, errors
    return took


def main():
    from moravelcore import req_def
    from moravelcore.gateway_manager import GatewayManager
    from moravelcore.sky_def import LocalTestSkyNode
    from moravelcore.sock_client import WebSocketClient
    from tests.support.node_workers import drain_pool, join_gateway_threads
    from tests.support.worker_node import save_instance_files

    folder = tempfile.mkdtemp(prefix="mvl-bench-node-")
    server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", folder], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True, cwd=ROOT)
    try:
        info = json.loads(server.stdout.readline())
        sky = LocalTestSkyNode(uuid="bench-node", name="bench-node", dns_address="127.0.0.1")
        sky.port = info["port"]
        save_instance_files(sky.uuid, types.SimpleNamespace(**info))
        gw = GatewayManager()

        # 1. a worker from a warm pool against creating one directly
        ours, theirs, made = [], [], [gw.create_worker(sky)[1]]  # the first fills the pool
        for _ in range(CREATES):
            assert join_gateway_threads() == []
            t = time.perf_counter()
            client, wid, r = gw.create_worker(sky)
            ours.append(time.perf_counter() - t)
            assert r.success
            made.append(wid)

            t = time.perf_counter()
            resp = WebSocketClient(sky, 0).api_get_response(req_def.CreateWorkerRequest())
            client = WebSocketClient(sky, resp.worker_id)
            theirs.append(time.perf_counter() - t)
            assert resp.op_result.success
            made.append(resp.worker_id)
        assert join_gateway_threads() == []
        o1, t1 = statistics.median(ours), statistics.median(theirs)

        # 2. one request to each of 16 workers, at once and in turn
        ids = [gw.create_worker(sky, pool=False)[1] for _ in range(THREADS)]
        made += ids
        request = req_def.PingRequest

        def ours_threads():
            return in_threads([lambda w=w: gw.get_op_result(request(), sky, w) for w in ids])

        def in_turn():
            for w in ids:
                assert gw.get_op_result(request(), sky, w).success

        def theirs_threads():
            return in_threads([lambda w=w: WebSocketClient(sky, w).api_get_op_result(request()) for w in ids])

        ours_threads(), in_turn(), theirs_threads()  # warm
        a = min(ours_threads() for _ in range(ROUNDS))
        b = min(wall(in_turn) for _ in range(ROUNDS))
        c = min(theirs_threads() for _ in range(ROUNDS))

        for pooled in drain_pool(gw.cloud_manager, sky.uuid):
            made.append(pooled.worker_id)
        assert gw.kill_workers(sky, sorted(set(made)), kill_async=False).success

        print("## Gateway: workers and requests\n")
        print(f"Node: the test Worker Node in a child process, TLS with client certificates on 127.0.0.1. "
              f"Ratios are ours / theirs.\n")
        print("| case | ours s | theirs s | ratio | target |")
        print("|---|---|---|---|---|")
        print(f"| create_worker from a warm pool vs CreateWorkerRequest + WebSocketClient (median of {CREATES}) "
              f"| {o1:.6f} | {t1:.6f} | {o1 / t1:.3f} | <= 0.2 |")
        print(f"| 16 get_op_result, 16 threads vs in turn (replies after {PING_DELAY * 1000:.0f} ms, best of "
              f"{ROUNDS}) | {a:.4f} | {b:.4f} | {a / b:.3f} | <= 0.25 |")
        print(f"| 16 get_op_result, 16 threads vs 16 threads on WebSocketClient (best of {ROUNDS}) "
              f"| {a:.4f} | {c:.4f} | {a / c:.3f} | <= 1.1 |")
        print()
    finally:
        server.stdin.close()
        end = server.stdout.readline()
        server.wait(30)
    left = json.loads(end)["live"] if end else None
    assert left == 0, f"workers left on the node: {left}"


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "serve":
        serve(sys.argv[2])
    else:
        main()
