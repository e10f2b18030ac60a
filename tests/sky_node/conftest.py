"""Fixtures of the sky_node tests: moto in-process, settings of a private home (tests/support/home.py), back
ends whose EC2 clients record every request's parameters, and the logs."""
import copy

import pytest

import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from tests.support.home import conf, home  # noqa: F401
from tests.support.log_stream import all_records, debug_stream, log_fixture  # noqa: F401
from tests.support.moto_aws import REGION, aws  # noqa: F401

# Records of the logger "CloudManager", debug level included.
cm_records = log_fixture("CloudManager")


@pytest.fixture
def region():
    return sd.CloudRegions.find("AWS", REGION)


@pytest.fixture
def auth():
    return sd.AWSCloudAuth("testing", "testing", "testing")


class Requests:
    """(operation, parameters) of every request the attached clients send."""

    def __init__(self):
        self.calls = []

    def attach(self, client):
        client.meta.events.register("provide-client-params.ec2.*", self._record)
        return client

    def _record(self, params, model, **kwargs):
        self.calls.append((model.name, copy.deepcopy(params)))

    def ops(self):
        return [c[0] for c in self.calls]

    def params(self, op):
        return [p for o, p in self.calls if o == op]


@pytest.fixture
def requests_seen():
    return Requests()


@pytest.fixture
def mgr(aws, conf, requests_seen):
    """An AWS back end on moto whose clients (built by its own _get_client) record their requests."""
    m = sn.AWSNodeManager()
    m.base_conf = conf
    real = sn.AWSNodeManager._get_client
    m.clients = []

    def recording(region, auth):
        c = requests_seen.attach(real(m, region, auth))
        m.clients.append(c)
        return c

    m._get_client = recording
    return m
