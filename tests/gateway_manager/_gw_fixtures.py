"""Shared fixtures of the gateway tests: the test Worker Node over TLS with the
gateway's answers (tests/support/node_fixtures.py, node_workers.py), node
records for it, and every wait of the package shrunk to test size."""
import uuid

import pytest

from moravelcore.gateway_manager import GatewayManager
from tests.support.node_fixtures import node, node_tls, short_client_timeout, workers  # noqa: F401
from tests.support.node_workers import end_all_workers


def sky_of(node, **kw):
    kw.setdefault("uuid", "gw-" + uuid.uuid4().hex[:12])
    return node.sky_node(**kw)


@pytest.fixture
def sky(node):
    return sky_of(node)


class NoCloud:
    """Stands where a gateway holds a cloud manager that the test never reaches."""


@pytest.fixture
def channel():
    """A gateway for the request channel and the logs, which use no cloud manager."""
    return GatewayManager(NoCloud())


@pytest.fixture
def gateway(workers, sky):
    """A gateway with its own cloud manager; at the end no worker is left on the node."""
    gw = GatewayManager()
    yield gw
    end_all_workers(gw, workers, sky)


# ---- a scripted AWS back end, put on the node module ------------------------

import moravelcore.sky_def as sd  # noqa: E402
import moravelcore.sky_node as sn  # noqa: E402

AWS = sd.CloudRegions.find("AWS", "us-east-1")
LOCAL = sd.CloudRegions.get_local_container_region()


class Scripted(sn.AWSNodeManager):
    """Answers from the script of its class and records every call as received.
    `listings`: each listing answers the next entry (the last one repeats); an
    entry is a list of callables that make fresh records, as a real listing does."""
    calls = []
    listings = [[]]
    templates = []
    launch_answer = None
    fail = {}  # operation -> exception to raise

    def _rec(self, op, kw):
        Scripted.calls.append((op, kw))
        if op in Scripted.fail:
            raise Scripted.fail[op]

    def list_instances(self, region, auth=None, username=None):
        self._rec("list_instances", dict(region=region, auth=auth, username=username))
        entry = Scripted.listings.pop(0) if len(Scripted.listings) > 1 else Scripted.listings[0]
        return [make() for make in entry]

    def list_instance_templates(self, region, auth, is_public=True):
        self._rec("list_instance_templates", dict(region=region, auth=auth, is_public=is_public))
        return list(Scripted.templates)

    def launch_node(self, region, instance_type_def, instance_config, auth=None, username=None, dry_run=False,
                    wait_until_cloud_provider_ready=False):
        self._rec("launch_node", dict(instance_config=instance_config, dry_run=dry_run, username=username,
                                      wait_until_cloud_provider_ready=wait_until_cloud_provider_ready))
        return Scripted.launch_answer

    def start_node(self, region, auth, instance_id, wait_until_cloud_provider_ready=False, reboot=False):
        self._rec("start_node", dict(instance_id=instance_id, reboot=reboot,
                                     wait_until_cloud_provider_ready=wait_until_cloud_provider_ready))

    def stop_node(self, region, auth, instance_id):
        self._rec("stop_node", dict(instance_id=instance_id))

    def terminate_node(self, region, auth, instance_id):
        self._rec("terminate_node", dict(instance_id=instance_id))


@pytest.fixture
def backend(monkeypatch):
    Scripted.calls, Scripted.listings, Scripted.templates, Scripted.fail = [], [[]], [], {}
    Scripted.launch_answer = None
    monkeypatch.setattr(sn, "AWSNodeManager", Scripted)
    return Scripted


def ops(backend):
    return [op for op, _ in backend.calls]


def record(node, instance_id, state, uuid=None, dns_address=None, port=None):
    """A maker of fresh records of the test node in `state`."""
    uuid = uuid or "gw-" + instance_id

    def make():
        r = node.sky_node(uuid=uuid, dns_address=dns_address, port=port)
        r.instance_id, r.state = instance_id, getattr(sd.NodeState, state)
        return r
    return make
