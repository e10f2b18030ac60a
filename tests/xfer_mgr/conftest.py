"""Fixtures of the transfer front tests: the test Worker Node over TLS answering the file, S3 and worker
requests, a real GatewayManager with its CloudManager, moto's server (all from tests/support)."""
import pytest

from tests.support.moto_server import moto_server, s3_endpoint  # noqa: F401
from tests.support.node_files import files_node as node  # noqa: F401
from tests.support.node_fixtures import gateway, node_tls, short_client_timeout, sky_of, workers  # noqa: F401


@pytest.fixture
def sky(node):
    return sky_of(node)
