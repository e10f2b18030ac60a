"""Fixtures of the transfer front tests, taken from the gateway and transfer
handler tests: the test Worker Node over TLS answering the file, S3 and worker
requests, a real GatewayManager with its CloudManager, moto's server."""
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "xfer_handler"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "gateway_manager"))

from _gw_fixtures import gateway, short_client_timeout, sky, workers  # noqa: E402,F401
from _xh_fixtures import Progress, fs, node, node_tls, s3conf, s3_endpoint, moto_server  # noqa: E402,F401
from tests.support.node_workers import join_gateway_threads  # noqa: E402,F401
from tests.support.worker_node import Result  # noqa: E402,F401

import moravelcore.req_base as rb  # noqa: E402
import moravelcore.xfer_mgr as xm  # noqa: E402


def bucket(name, objects=()):
    import boto3

    s3 = boto3.client("s3", region_name="us-east-1")
    s3.create_bucket(Bucket=name)
    for key, data in objects:
        s3.put_object(Bucket=name, Key=key, Body=data)
    return s3


def put(path, data, mtime=1700000000.5):
    import pathlib

    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))
    return str(path)


def worker_requests(node, kind):
    """(connection path, request) of every request of this kind that reached the node."""
    return [(c.path, q) for c in node.connections for q in c.requests if type(q).__name__ == kind]


__all__ = ["gateway", "short_client_timeout", "sky", "workers", "Progress", "fs", "node", "node_tls", "s3conf",
           "s3_endpoint", "moto_server", "join_gateway_threads", "Result", "rb", "xm", "bucket", "put",
           "worker_requests"]
