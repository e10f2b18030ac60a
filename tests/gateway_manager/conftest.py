"""Fixtures of the gateway tests: the test Worker Node over TLS with the gateway's answers
(tests/support/node_fixtures.py, node_workers.py), gateways on it, and the scripted AWS back end put on the
node module."""
import pytest

import moravelcore.sky_node as sn
from moravelcore.gateway_manager import GatewayManager
from tests.gateway_manager._gw_helpers import NoCloud, Scripted
from tests.support.node_fixtures import gateway, node, node_tls, short_client_timeout, sky_of, workers  # noqa: F401


@pytest.fixture
def sky(node):
    return sky_of(node)


@pytest.fixture
def channel():
    """A gateway for the request channel and the logs, which use no cloud manager."""
    return GatewayManager(NoCloud())


@pytest.fixture
def backend(monkeypatch):
    Scripted.calls, Scripted.listings, Scripted.templates, Scripted.fail = [], [[]], [], {}
    Scripted.launch_answer = None
    monkeypatch.setattr(sn, "AWSNodeManager", Scripted)
    return Scripted
