"""An interrupt or an exit raised under a gateway operation that turns
failures into an error result, a log line or a False reaches the caller as
itself: by a callee, or by a value read as a number."""
import types

import pytest

import moravelcore.gateway_manager as gm
import moravelcore.sky_def as sd
from tests.gateway_manager._gw_helpers import AWS, NoCloud, record
from moravelcore.base_def import BaseDef, OPResult
from moravelcore.gateway_manager import GatewayManager
from tests.support.raising import value_raising


def boom(exc):
    """Raises `exc` when called, or when read as a number."""
    return value_raising(exc, "__call__", "__index__", "__float__")


class Client:
    """A socket client whose node creates worker 3 and answers every request."""

    def __init__(self, node=None, worker_id=0):
        self.node, self.worker_id, self.closed = node, worker_id, 0

    def api_get_response(self, request):
        return types.SimpleNamespace(op_result=OPResult(success=True), worker_id=3)

    def api_get_op_result(self, request):
        return OPResult(success=True)

    def disconnect(self):
        self.closed += 1


class StubbornIds(list):
    def __init__(self, exc):
        super().__init__([3])
        self.exc = exc

    def remove(self, value):
        raise self.exc()


def local_node():
    return sd.LocalTestSkyNode(instance_id="localhost")


def config():
    return sd.CloudInstanceConfig(8, instance_template=object())


def gpu_type(cores):
    """All the launch reads of an instance type."""
    return types.SimpleNamespace(gpu_cores=cores)


def launch_refused(t):
    t.backend.fail["launch_node"] = t.exc()
    return lambda: GatewayManager().launch_node(AWS, gpu_type(0), config())


def launch_template_listing(t):
    t.backend.fail["list_instance_templates"] = t.exc()
    return lambda: GatewayManager().launch_node(AWS, gpu_type(1), sd.CloudInstanceConfig(8))


def wait_listing(t):
    t.backend.fail["list_instances"] = t.exc()
    return lambda: GatewayManager().wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=0)


def wait_check_count(t):
    t.monkeypatch.setattr(BaseDef, "LAUNCHING_NODE_STATUS_CHECK_MAX_COUNT", boom(t.exc))
    return lambda: GatewayManager().wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=0)


def wait_log_after(t):
    t.backend.listings = [[record(t.node, "i-1", "STARTING")]]
    t.monkeypatch.setattr(BaseDef, "START_LOGGING_NODE_CONNECTION_ISSUES_AFTER_SECS", boom(t.exc))
    return lambda: GatewayManager().wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=0)


def wait_ping_client(t):
    t.backend.listings = [[record(t.node, "i-1", "RUNNING")]]
    t.monkeypatch.setattr(gm, "WebSocketClient", boom(t.exc))
    return lambda: GatewayManager().wait_until_node_to_be_ready(AWS, "i-1", initial_wait_secs=0)


def pool_refill(t):
    gw = GatewayManager(NoCloud())
    gw._create_worker = boom(t.exc)
    return lambda: gw._add_to_worker_pool_async(local_node())


def create_client(t):
    gw = GatewayManager(NoCloud())
    gw.api_get_sock_client = boom(t.exc)
    return lambda: gw._create_worker(local_node())


def worker_gateway():
    gw = GatewayManager(NoCloud())
    gw.api_get_sock_client = Client
    return gw


def create_ping(t):
    gw = worker_gateway()
    gw.ping = boom(t.exc)
    return lambda: gw._create_worker(local_node(), auto_ping=True)


def create_ping_time(t):
    gw = worker_gateway()
    gw.ping = lambda **kw: (boom(t.exc), OPResult(success=True))
    return lambda: gw._create_worker(local_node(), auto_ping=True)


def create_close(t):
    gw = GatewayManager(NoCloud())
    client = Client()
    client.disconnect = boom(t.exc)
    gw.api_get_sock_client = lambda node, worker_id: client
    gw.ping = lambda **kw: (None, OPResult(error=True, msg="no answer"))
    return lambda: gw._create_worker(local_node(), auto_ping=True)


def kill_forget(t):
    gw = worker_gateway()
    node = local_node()
    node.worker_id_list = StubbornIds(t.exc)
    return lambda: gw._kill_worker_sync(node, 3)


def upload(t):
    gw = GatewayManager(NoCloud())
    client = Client(local_node(), 3)
    client.api_upload_files = boom(t.exc)
    kills = []
    gw.create_worker = lambda node: (client, 3, OPResult(success=True))
    gw.kill_worker = lambda **kw: kills.append(kw["worker_id"])

    def call():
        try:
            gw.upload_files(["a"], "/x", node=local_node())
        finally:
            # the worker made for the transfer is still ended
            assert kills == [3]
    return call


SITES = [launch_refused, launch_template_listing, wait_listing, wait_check_count, wait_log_after,
         wait_ping_client, pool_refill, create_client, create_ping, create_ping_time, create_close,
         kill_forget, upload]


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
@pytest.mark.parametrize("site", SITES, ids=[s.__name__ for s in SITES])
def test_interrupt_and_exit_reach_the_caller(backend, node, monkeypatch, moravel_records, site, exc):
    monkeypatch.setattr(gm, "sleep", lambda s: None)
    call = site(types.SimpleNamespace(backend=backend, node=node, monkeypatch=monkeypatch, exc=exc))
    with pytest.raises(exc):
        call()
    assert [r.getMessage() for r in moravel_records if r.levelname == "ERROR"] == []
