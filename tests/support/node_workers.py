"""The worker processes of the test Worker Node (tests/support/worker_node.py),
answered as a Worker Node's service would: worker 0 creates workers and kills
lists of them, a worker ends itself on KillWorker, pings reach live workers
only, and the node serves its logs, the log clone, the service restart and the
replication.

    workers = NodeWorkers(node)          # registers the answers on `node`
    client, wid, r = gateway.create_worker(sky_node)
    assert wid in workers.live
    ...
    join_gateway_threads(); assert workers.live == set()

Switches:
  create_reply      a Result that answers CreateWorker instead (a refusal)
  create_hold       a threading.Event: each creation waits for it (bounded)
                    and sets `create_held` while it waits, so a refill can be
                    caught on its way
  kill_reply        a Result that answers KillWorker(s) instead; nothing is ended
  silent            worker ids whose pings are answered with an error
  unreachable       worker ids that answer nothing on their own connection
                    (pings and their own KillWorker fail); worker 0 still
                    ends them
  logs              (main log text, audit log text), sent base64-encoded
  logs_reply        a Result for the ViewLogs footer (the log fields are still sent)
  clone_reply       a Result that answers CloneLogs
When the node closes, the clients of its workers that cloud managers still
hold in their pools are taken out and those workers ended: a test's parked
workers are the test's to end, not the exit hook's (it would find the node
gone, after the test run has closed its streams).

Records: `created` (ids in order), `killed` (ids, one entry per kill request
that ended a live worker), `kill_requests` ((connection worker id, request)),
`restarts` and `replications` ((connection worker id, request)).
"""
import base64
import gc
import sys
import threading

from tests.support.worker_node import WAIT, Result

THREAD_PREFIX = "GatewayManager."


class NodeWorkers:
    def __init__(self, node, first_id=1):
        self.node = node
        self._lock = threading.Lock()
        self._next = first_id
        self.live = set()
        self.created = []
        self.killed = []
        self.kill_requests = []
        self.restarts = []
        self.replications = []
        self.silent = set()
        self.unreachable = set()
        self.create_reply = None
        self.create_hold = None
        self.create_held = threading.Event()
        self.kill_reply = None
        self.logs = ("", "")
        self.logs_reply = None
        self.clone_reply = None
        self._asked_to_create = False
        node.before_close.append(self.end_parked)
        for name, fn in (("CreateWorkerRequest", self._create), ("KillWorkerRequest", self._kill),
                         ("KillWorkersRequest", self._kill_list), ("PingRequest", self._ping),
                         ("ViewLogsRequest", self._view_logs), ("CloneLogsRequest", self._clone),
                         ("RestartNodeSvcRequest", self._restart), ("ReplicateNodeRequest", self._replicate)):
            node.answer(name, fn)

    @staticmethod
    def worker_of(conn):
        return int(conn.worker_id)

    def _end(self, worker_id):
        if worker_id in self.live:
            self.live.discard(worker_id)
            self.killed.append(worker_id)

    def _create(self, request, conn):
        from moravelcore import req_def
        self._asked_to_create = True
        if self.worker_of(conn) != 0:
            return Result("error", "Only worker 0 creates workers")
        if self.create_reply is not None:
            return self.create_reply
        if self.create_hold is not None:
            self.create_held.set()
            self.create_hold.wait(WAIT)
        with self._lock:
            wid = self._next
            self._next += 1
            self.live.add(wid)
            self.created.append(wid)
        return req_def.CreateWorkerResponse(worker_id=wid)

    def _kill(self, request, conn):
        with self._lock:
            self.kill_requests.append((self.worker_of(conn), request))
            if self.kill_reply is not None:
                return self.kill_reply
            if self.worker_of(conn) in self.unreachable:
                return Result("error", f"Worker {self.worker_of(conn)} cannot be reached")
            if self.worker_of(conn) != request.worker_id:
                return Result("error", "A worker ends only itself")
            # Ending a worker that is gone already is no failure.
            self._end(request.worker_id)
        return Result()

    def _kill_list(self, request, conn):
        with self._lock:
            self.kill_requests.append((self.worker_of(conn), request))
            if self.kill_reply is not None:
                return self.kill_reply
            if self.worker_of(conn) != 0:
                return Result("error", "Only worker 0 ends other workers")
            for wid in request.worker_id_list:
                self._end(wid)
        return Result()

    def _ping(self, request, conn):
        wid = self.worker_of(conn)
        if wid in self.unreachable:
            return Result("error", f"Worker {wid} cannot be reached")
        if wid in self.silent:
            return Result("error", f"Worker {wid} is busy")
        if wid != 0 and wid not in self.live:
            return Result("error", f"Worker {wid} is not running")
        return Result()

    def _pooled_here(self, client):
        sky = getattr(client, "node", None)
        return getattr(sky, "port", None) == self.node.port and getattr(sky, "dns_address", None) == self.node.host

    def end_parked(self):
        """Take the clients of this node out of every cloud manager's pool and end their workers (the pool
        lock waited for `WAIT` at most). Nothing to look for when the node was never asked for a worker."""
        if not self._asked_to_create:
            return
        join_gateway_threads()  # refills and kills under way first
        for cm in cloud_managers():
            lock = cm.sock_client_pool_lock
            held = lock.acquire(timeout=WAIT)
            try:
                mine = [c for c in cm.sock_client_pool if self._pooled_here(c)]
                cm.sock_client_pool[:] = [c for c in cm.sock_client_pool if not any(c is m for m in mine)]
            finally:
                if held:
                    lock.release()
            with self._lock:
                for c in mine:
                    self._end(c.worker_id)

    def _view_logs(self, request, conn):
        from moravelcore import req_def
        main, audit = self.logs
        resp = req_def.ViewLogsResponse(moravel_log=base64.b64encode(main.encode()).decode(),
                                        moravel_audit_log=base64.b64encode(audit.encode()).decode())
        return (resp, self.logs_reply or Result())

    def _clone(self, request, conn):
        return self.clone_reply or Result()

    def _restart(self, request, conn):
        self.restarts.append((self.worker_of(conn), request))
        return Result()

    def _replicate(self, request, conn):
        self.replications.append((self.worker_of(conn), request))
        return Result()


def unowned(workers, sky, *clients):
    """Live workers on the node that neither the node record nor one of the
    clients (the caller's, the pool's) accounts for."""
    owned = set(sky.worker_id_list) | {c.worker_id for c in clients}
    return workers.live - owned


def cloud_managers():
    """The cloud managers of the process, of CloudManager and its subclasses (a heap type's instances
    refer to their type, so the collector finds them without a walk over every object)."""
    sn = sys.modules.get("moravelcore.sky_node")
    if sn is None:
        return []
    kinds, seen = [sn.CloudManager], []
    while kinds:
        k = kinds.pop()
        seen.append(k)
        kinds.extend(k.__subclasses__())
    return [o for o in gc.get_referrers(*seen) if isinstance(o, sn.CloudManager)]


def wait_until(check, timeout=WAIT):
    """Whether check() came true within `timeout` seconds."""
    import time
    end = time.monotonic() + timeout
    while not check():
        if time.monotonic() >= end:
            return False
        time.sleep(0.02)
    return True


def gateway_threads():
    return [t for t in threading.enumerate() if t.name.startswith(THREAD_PREFIX)]


def join_gateway_threads(timeout=WAIT):
    """Wait for the gateway's refill and kill threads; the ones still running after `timeout`."""
    import time
    end = time.monotonic() + timeout
    while True:
        running = gateway_threads()
        if not running or time.monotonic() >= end:
            return running
        for t in running:
            t.join(max(0.0, end - time.monotonic()))


def drain_pool(cloud_manager, node_uuid):
    """Take every pooled client of the node out of the pool; the clients."""
    out = []
    while True:
        c = cloud_manager.get_from_sock_client_pool(node_uuid)
        if c is None:
            return out
        out.append(c)


def end_all_workers(gateway, workers, sky):
    """End every worker a test left on the node through `gateway`: the pool's
    and the live ones; the gateway's threads joined before and after."""
    assert join_gateway_threads() == []
    for c in drain_pool(gateway.cloud_manager, sky.uuid):
        gateway.kill_worker(sky, c.worker_id, kill_async=False)
    if workers.live:
        gateway.kill_workers(sky, sorted(workers.live), kill_async=False)
    assert join_gateway_threads() == []
    assert workers.live == set()
