"""Sessions and EC2 clients: credentials, proxy and certificate settings,
retries and the process-wide creation lock."""
import threading
import time

import boto3
import pytest

import moravelcore.sky_def as sd
import moravelcore.sky_node as sn
from tests.sky_node._sn_helpers import SENTINEL_PWD, messages, set_proxy
from tests.support.log_stream import log_text
from tests.support.moto_aws import add_profile


def test_profile_over_keys(aws):
    add_profile(aws, "mvl", "AKIDPROFILE", "profile-secret")
    s = sn.AWSNodeManager._create_session(sd.AWSCloudAuth("AKIDKEYS", "key-secret", aws_profile="mvl"))
    assert s.profile_name == "mvl"
    assert s.get_credentials().access_key == "AKIDPROFILE"


def test_empty_profile_gives_keys(aws):
    s = sn.AWSNodeManager._create_session(sd.AWSCloudAuth("AKIDKEYS", "key-secret", "tok", aws_profile=""))
    c = s.get_credentials()
    assert (c.access_key, c.secret_key, c.token) == ("AKIDKEYS", "key-secret", "tok")
    assert s.region_name == "us-east-1"  # from the environment: the session is given none


def test_unknown_profile_raises_and_releases_the_lock(aws, region, conf):
    m = sn.AWSNodeManager()
    m.base_conf = conf
    with pytest.raises(Exception, match="nope"):
        m._get_client(region, sd.AWSCloudAuth(aws_profile="nope"))
    assert sn.aws_node_manager_client_lock.acquire(timeout=0.1)
    sn.aws_node_manager_client_lock.release()


def test_lock_released_when_create_session_raises(aws, region, auth, conf):
    m = sn.AWSNodeManager()
    m.base_conf = conf

    def broken(a):
        assert sn.aws_node_manager_client_lock.locked()
        raise RuntimeError("session failed")

    m._create_session = broken
    with pytest.raises(RuntimeError, match="session failed"):
        m._get_client(region, auth)
    assert not sn.aws_node_manager_client_lock.locked()


@pytest.mark.parametrize("proxy, disable, proxies, verify", [
    (False, False, {}, True),
    (False, True, {}, True),
    (True, False, "pair", True),
    (True, True, "pair", False),
])
def test_proxy_and_verify_table(aws, region, auth, conf, moravel_records, proxy, disable, proxies, verify):
    conf.network__disable_ssl_check = disable
    if proxy:
        set_proxy(conf, disable_ssl=disable)
    c = sn.AWSNodeManager()
    c.base_conf = conf
    client = c._get_client(region, auth)
    want = dict(zip(("http", "https"), conf.get_proxy_conf_tuple())) if proxies == "pair" else {}
    assert client.meta.config.proxies == want
    # botocore keeps max_attempts 1 as one retry after the first attempt
    assert client.meta.config.retries == {"total_max_attempts": 2, "mode": "standard"}
    assert client.meta.region_name == "us-east-1" and client.meta.service_model.service_name == "ec2"
    assert client._endpoint.http_session._verify is verify
    warned = messages(moravel_records, "WARNING")
    assert len(warned) == (0 if verify else 1)
    assert SENTINEL_PWD not in log_text(moravel_records)


def test_proxy_host_without_urls(aws, region, auth, conf, monkeypatch):
    conf.network__proxy_host = "proxy.test"
    monkeypatch.setattr(type(conf), "get_proxy_conf_tuple", lambda self: (None, None))
    m = sn.AWSNodeManager()
    m.base_conf = conf
    assert m._get_client(region, auth).meta.config.proxies == {"http": None, "https": None}


def test_slow_creations_run_one_after_the_other(aws, region, auth, conf):
    m = sn.AWSNodeManager()
    m.base_conf = conf
    spans, errors = [], []
    real = sn.AWSNodeManager._create_session

    def slow(a):
        t0 = time.monotonic()
        time.sleep(0.3)
        s = real(a)
        spans.append((t0, time.monotonic()))
        return s

    m._create_session = slow
    clients = []

    def run():
        try:
            clients.append(m._get_client(region, auth))
        except Exception as e:  # pragma: no cover - reported below
            errors.append(e)

    ts = [threading.Thread(target=run) for _ in range(2)]
    for t in ts:
        t.start()
    for t in ts:
        t.join(30)
    assert not errors and len(clients) == 2 and clients[0] is not clients[1]
    (a0, a1), (b0, b1) = sorted(spans)
    assert b0 >= a1  # the second creation began after the first ended


def test_operations_refuse_other_credentials(region):
    m = sn.AWSNodeManager()
    m._get_client = lambda r, a: pytest.fail("a client was built")
    local = sd.LocalCloudAuth()
    for call in (lambda: m.list_instances(region, local, "u"), lambda: m.list_instances(region),
                 lambda: m.start_node(region, local, "i-1"), lambda: m.stop_node(region, local, "i-1"),
                 lambda: m.terminate_node(region, local, "i-1"),
                 lambda: m.create_key_pair(region, local, "k", "u"), lambda: m.delete_key_pair(region, local, "k"),
                 lambda: m.list_instance_templates(region, local), lambda: m._get_default_vpc_id(region, local),
                 lambda: m._get_security_group_id(region, local, "g"),
                 lambda: m._create_security_group(region, local, "g"),
                 lambda: m._list_inbound_security_group_rules(region, local, "sg"),
                 lambda: m._add_inbound_security_group_rules(region, local, "sg", []),
                 lambda: m._launch_node(region, local, None, None, "sg", "u")):
        with pytest.raises(AssertionError):
            call()


def test_a_failed_request_is_tried_once_more(mgr, region, auth):
    from botocore.awsrequest import AWSResponse
    attempts = []

    class Raw:
        def stream(self, **kw):
            yield b""

    def unavailable(request, **kwargs):
        attempts.append(request.url)
        if len(attempts) == 1:
            return AWSResponse(request.url, 503, {}, Raw())
        return None  # moto answers the second attempt

    real = mgr._get_client

    def with_outage(r, a):
        c = real(r, a)
        c.meta.events.register_first("before-send.ec2.DescribeVpcs", unavailable)
        return c

    mgr._get_client = with_outage
    assert mgr._get_default_vpc_id(region, auth).startswith("vpc-")
    assert len(attempts) == 2


def test_proxy_failure_text_hides_the_password(region, auth, conf, all_records):
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()  # nothing listens there: the proxy connection is refused
    set_proxy(conf, port=port)
    m = sn.AWSNodeManager()
    m.base_conf = conf
    with pytest.raises(Exception) as ei:
        m.list_instances(region, auth, "ann")
    assert "proxy" in str(ei.value).lower() and SENTINEL_PWD not in str(ei.value)
    assert SENTINEL_PWD not in log_text(all_records)
