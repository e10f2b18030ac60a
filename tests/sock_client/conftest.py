"""Fixtures of the socket client tests: the test Worker Node (TLS by default), clients bound to it, and the
package log."""
from tests.sock_client._sock_helpers import TIMEOUT
from tests.support.log_stream import level_message, log_fixture
from tests.support.node_fixtures import client_fixture, node, node_tls, upload_chunk_mb  # noqa: F401

client = client_fixture(worker_id=0, timeout=TIMEOUT)
chunk_mb = upload_chunk_mb(1)  # 1 MiB unless the test changes it

# (level name, message) of what the package logger logs, debug level included.
debug_lines = log_fixture("moravel", entry=level_message)
