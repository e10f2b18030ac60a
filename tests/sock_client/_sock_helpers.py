"""Helpers of the socket client tests: clients of the test Worker Node with these tests' time-out."""
from tests.support.node_fixtures import client_of as _client_of

TIMEOUT = 20  # seconds: the clients' socket time-out in these tests


def client_of(node, worker_id=0, timeout=TIMEOUT, **sky):
    return _client_of(node, worker_id, timeout, **sky)
