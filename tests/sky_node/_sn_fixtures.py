"""Shared fixtures of the sky_node tests: moto in-process, settings of a private
home, back ends whose EC2 clients record every request's parameters."""
import copy
import logging

import pytest

import moravelcore.base_conf as bc
import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from tests.support.moto_aws import REGION, aws  # noqa: F401  (fixture)

SENTINEL_PWD = "Pr0xyS3ntinel"


@pytest.fixture
def home(tmp_path, monkeypatch):
    h = tmp_path / "home"
    h.mkdir()
    monkeypatch.setenv("HOME", str(h))
    monkeypatch.setenv("USERPROFILE", str(h))
    return h


@pytest.fixture
def conf(home):
    return bc.BaseConf()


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


@pytest.fixture
def all_records():
    """Every log record of the process at debug level (the package's and the libraries')."""
    got = []

    class Keep(logging.Handler):
        def emit(self, record):
            got.append(record)

    root = logging.getLogger()
    h = Keep(logging.DEBUG)
    old = root.level
    root.addHandler(h)
    root.setLevel(logging.DEBUG)
    moravel = logging.getLogger("moravel")
    old_m = moravel.level
    moravel.setLevel(logging.DEBUG)
    yield got
    root.removeHandler(h)
    root.setLevel(old)
    moravel.setLevel(old_m)


def text_of(records):
    out = []
    for r in records:
        try:
            out.append(r.getMessage())
        except Exception:  # a library record whose arguments do not format
            out.append(str(r.msg))
        if r.exc_info:
            out.append(logging.Formatter().formatException(r.exc_info))
    return "\n".join(out)


def messages(records, level=None, name="moravel"):
    return [r.getMessage() for r in records if r.name == name and (level is None or r.levelname == level)]


def set_proxy(conf, port=3128, pwd=SENTINEL_PWD, disable_ssl=False):
    conf.network__proxy_host = "127.0.0.1"
    conf.network__proxy_port = str(port)
    conf.network__proxy_user = "ann"
    conf.network__proxy_pwd = pwd
    conf.network__disable_ssl_check = disable_ssl
