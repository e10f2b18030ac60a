"""Shared fixtures of the socket client tests: the test Worker Node (TLS by
default), clients bound to it, and the package log."""
import logging

import pytest

from tests.support.node_fixtures import client_fixture, node, node_tls, upload_chunk_mb
from tests.support.node_fixtures import client_of as _client_of

TIMEOUT = 20  # seconds: the clients' socket time-out in these tests


def client_of(node, worker_id=0, timeout=TIMEOUT, **sky):
    return _client_of(node, worker_id, timeout, **sky)


client = client_fixture(worker_id=0, timeout=TIMEOUT)
chunk_mb = upload_chunk_mb(1)  # 1 MiB unless the test changes it


@pytest.fixture
def debug_lines():
    """Messages logged through the package logger, debug level included."""
    logger = logging.getLogger("moravel")
    got = []

    class Keep(logging.Handler):
        def emit(self, record):
            got.append((record.levelname, record.getMessage()))

    h = Keep(logging.DEBUG)
    old = logger.level
    logger.addHandler(h)
    logger.setLevel(logging.DEBUG)
    yield got
    logger.removeHandler(h)
    logger.setLevel(old)
