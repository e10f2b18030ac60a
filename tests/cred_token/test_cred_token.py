"""Temporary credentials: the record's validity and conversion, and STS GetSessionToken on moto in-process
through the service and the manager."""
import logging
from datetime import datetime, timedelta, timezone

import boto3
import pytest

from moravelcore import cred_token as ct_mod
from moravelcore.base_conf import base_conf_glbl
from moravelcore.cred_token import AWSCredTokenService, CredToken, CredTokenManager, CredTokenService
from moravelcore.sky_def import AWSCloudAuth, CloudRegionDef, LocalCloudAuth
from tests.support.log_stream import debug_stream  # noqa: F401
from tests.support.moto_aws import add_profile, aws, private_settings  # noqa: F401

REGION = CloudRegionDef("AWS", "us-east-1", "US East (N. Virginia)", "N. Virginia")
NOW = datetime(2026, 6, 1, 10, 0, 0, tzinfo=timezone.utc)
SERIAL = "arn:aws:iam::123456789012:mfa/ann"


@pytest.fixture
def clock(monkeypatch):
    """The module's clock fixed at NOW (aware UTC)."""

    class Fixed(datetime):
        @classmethod
        def now(cls, tz=None):
            return NOW.astimezone(tz) if tz else NOW.replace(tzinfo=None)

    monkeypatch.setattr(ct_mod, "datetime", Fixed)


def token(expiration, texts=("AKIATEMP", "temp-secret", "temp-session")):
    return CredToken(*texts, expiration)


def test_module_shape():
    names = [n for n, v in vars(ct_mod).items() if isinstance(v, type) and v.__module__ == "moravelcore.cred_token"]
    assert names == ["CredToken", "CredTokenService", "AWSCredTokenService", "CredTokenManager"]
    with pytest.raises(TypeError):
        CredTokenService(REGION, AWSCloudAuth())


@pytest.mark.parametrize("expiration, valid", [
    (NOW + timedelta(seconds=1), True),
    (NOW, False),
    (NOW - timedelta(seconds=1), False),
    (datetime(2026, 6, 1, 12, 0, 0, tzinfo=timezone(timedelta(hours=2))), False),  # 10:00 UTC, equal
    (datetime(2026, 6, 1, 12, 0, 1, tzinfo=timezone(timedelta(hours=2))), True),
])
def test_is_valid_compares_absolute_moments(clock, expiration, valid):
    assert token(expiration).is_valid() is valid


def test_is_valid_turns_false_when_time_passes(monkeypatch):
    t = token(datetime.now(timezone.utc) + timedelta(hours=1))
    assert t.is_valid() is True

    class Later(datetime):
        @classmethod
        def now(cls, tz=None):
            return datetime.now(tz) + timedelta(hours=2)

    monkeypatch.setattr(ct_mod, "datetime", Later)
    assert t.is_valid() is False


@pytest.mark.parametrize("expiration", [datetime(2026, 6, 1, 12, 0), None, "2026-06-01T12:00:00Z"])
def test_is_valid_refuses_what_cannot_be_ordered(clock, expiration):
    with pytest.raises(TypeError):
        token(expiration).is_valid()


def test_record_fields_and_conversion(clock):
    past = NOW - timedelta(days=1)
    t = token(past)
    assert vars(t) == {"access_key_id": "AKIATEMP", "secret_access_key": "temp-secret",
                       "session_token": "temp-session", "expiration": past}
    a, b = t.to_cloud_auth(), t.to_cloud_auth()  # an expired record converts all the same
    assert a is not b and isinstance(a, AWSCloudAuth) and a.cloud == "AWS" and a.aws_profile is None
    assert (a.aws_access_key_id, a.aws_secret_access_key, a.aws_session_token) == \
        ("AKIATEMP", "temp-secret", "temp-session")
    for text in ("AKIATEMP", "temp-secret", "temp-session"):
        assert text not in repr(t) and text not in str(t)
    assert token(NOW + timedelta(seconds=5), (None, None, None)).is_valid() is True


@pytest.mark.parametrize("i, name", [(0, "access_key_id"), (1, "secret_access_key"), (2, "session_token")])
def test_record_refuses_non_text(i, name):
    texts = ["a", "b", "c"]
    texts[i] = 5
    with pytest.raises(TypeError, match=f"^Argument '{name}' has incorrect type \\(expected str, got int\\)$"):
        CredToken(*texts, NOW)


def test_service_needs_a_region_and_aws_credentials(aws):
    with pytest.raises(AssertionError, match="^Region must not be None for CredTokenService$"):
        AWSCredTokenService(None, AWSCloudAuth())
    with pytest.raises(AssertionError) as e:
        AWSCredTokenService(REGION, LocalCloudAuth())
    assert e.value.args == ()
    with pytest.raises(AssertionError):
        AWSCredTokenService(REGION, None)
    svc = AWSCredTokenService(REGION, AWSCloudAuth())
    assert svc.base_conf is base_conf_glbl and svc.logger.logger.name == "moravel"
    assert svc.client.meta.region_name == "us-east-1"


def test_get_session_token_for_36_hours(aws, monkeypatch):
    c = boto3.client("iam", region_name="us-east-1")
    c.create_user(UserName="ann")
    key = c.create_access_key(UserName="ann")["AccessKey"]
    add_profile(aws, "ann", key["AccessKeyId"], key["SecretAccessKey"])
    sent, signed = [], []
    original = AWSCredTokenService._get_sts_client

    def recording(self):
        client = original(self)
        client.meta.events.register("provide-client-params.sts.GetSessionToken",
                                    lambda params, **kw: sent.append(dict(params)))
        client.meta.events.register("before-send.sts.GetSessionToken",
                                    lambda request, **kw: signed.append(request.headers["Authorization"]))
        return client

    monkeypatch.setattr(AWSCredTokenService, "_get_sts_client", recording)
    before = datetime.now(timezone.utc)
    # A profile wins over keys: the keys given here are never used.
    result, tok = CredTokenManager().get_cred_token(
        REGION, AWSCloudAuth(aws_access_key_id="unused", aws_secret_access_key="unused", aws_profile="ann"),
        SERIAL, "123456")
    assert result.success and result.msg is None
    assert f"Credential={key['AccessKeyId']}/".encode() in signed[0]
    assert sent == [{"SerialNumber": SERIAL, "TokenCode": "123456", "DurationSeconds": 129600}]
    ahead = tok.expiration - before
    assert timedelta(hours=36) - timedelta(minutes=1) <= ahead <= timedelta(hours=36) + timedelta(minutes=1)
    assert tok.expiration.utcoffset() == timedelta(0)
    auth = tok.to_cloud_auth()
    who = boto3.client("sts", region_name="us-east-1", aws_access_key_id=auth.aws_access_key_id,
                       aws_secret_access_key=auth.aws_secret_access_key, aws_session_token=auth.aws_session_token)
    assert who.get_caller_identity()["Account"] == "123456789012"


def test_empty_profile_counts_as_none(aws, monkeypatch):
    made = []
    original = boto3.session.Session.__init__

    def spy(self, **kw):
        made.append(kw)
        original(self, **kw)

    monkeypatch.setattr(boto3.session.Session, "__init__", spy)
    AWSCredTokenService(REGION, AWSCloudAuth(aws_access_key_id="K", aws_secret_access_key="S", aws_profile=""))
    assert made == [{"aws_access_key_id": "K", "aws_secret_access_key": "S", "aws_session_token": None}]


def test_refused_request_gives_an_error_pair_and_one_log_line(aws, moravel_records):
    from moto.core import set_initial_no_auth_action_count

    @set_initial_no_auth_action_count(0)
    def ask():
        return CredTokenManager().get_cred_token(
            REGION, AWSCloudAuth(aws_access_key_id="AKIAUNKNOWN0000000000", aws_secret_access_key="x"), SERIAL, "123456")

    result, tok = ask()
    assert tok is None and result.status == "error" and result.error_code is None and result.details is None
    assert "InvalidClientTokenId" in result.msg
    errors = [r for r in moravel_records if r.levelno == logging.ERROR]
    assert [r.getMessage() for r in errors] == ["Couldn't get cred token"] and errors[0].exc_info
    assert "AKIAUNKNOWN0000000000" not in " ".join(r.getMessage() for r in moravel_records)


def test_answer_without_credentials_takes_the_error_path(aws, moravel_records):
    svc = AWSCredTokenService(REGION, AWSCloudAuth())
    svc.client.meta.events.register("after-call.sts.GetSessionToken", lambda parsed, **kw: parsed.pop("Credentials"))
    result, tok = svc.get_cred_token(SERIAL, "123456", 900)
    assert tok is None and result.error and result.msg == "'Credentials'"
    result, tok = svc.get_cred_token(None, None, 900)  # the SDK refuses None parameters
    assert tok is None and result.error


def test_manager_refuses_other_credentials(aws):
    with pytest.raises(NotImplementedError) as e:
        CredTokenManager().get_cred_token(REGION, LocalCloudAuth(), SERIAL, "1")
    assert str(e.value) == ("Cloud auth type: <class 'moravelcore.sky_def.LocalCloudAuth'> "
                            "is not supported for CredTokenManager")
    with pytest.raises(NotImplementedError, match="<class 'NoneType'>"):
        CredTokenManager().get_cred_token(REGION, None, SERIAL, "1")
    with pytest.raises(AssertionError, match="Region must not be None"):
        CredTokenManager().get_cred_token(None, AWSCloudAuth(), SERIAL, "1")
    with pytest.raises(TypeError, match="Argument 'serial' has incorrect type"):
        CredTokenManager().get_cred_token(REGION, AWSCloudAuth(), 5, "1")


@pytest.mark.parametrize("host, disable, verify", [("", True, True), ("proxy.example", False, True),
                                                   ("proxy.example", True, False)])
def test_sts_client_follows_proxy_settings(aws, moravel_records, monkeypatch, tmp_path, host, disable, verify):
    got = []
    original = boto3.session.Session.client

    def spy(self, service, **kw):
        got.append(kw)
        return original(self, service, **kw)

    monkeypatch.setattr(boto3.session.Session, "client", spy)
    conf = private_settings(monkeypatch, tmp_path / "home", ct_mod)
    conf.network__proxy_host, conf.network__proxy_port = host, "8080"
    conf.network__disable_ssl_check = disable
    AWSCredTokenService(REGION, AWSCloudAuth())
    kw = got[0]
    assert kw["verify"] is verify and kw["region_name"] == "us-east-1"
    if host:
        assert kw["config"].proxies == {"http": "http://proxy.example:8080", "https": "https://proxy.example:8080"}
    else:
        assert kw["config"] is None
    warned = [r for r in moravel_records if r.levelno == logging.WARNING and "Certificate checks" in r.getMessage()]
    assert len(warned) == (0 if verify else 1)


class _Unprintable(Exception):
    """An ordinary error whose text raises."""
    def __init__(self, exc):
        self.exc = exc

    def __str__(self):
        raise self.exc


@pytest.mark.parametrize("raised", [lambda exc: exc, _Unprintable], ids=["request", "error-text"])
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(aws, raised, exc):
    svc = AWSCredTokenService(REGION, AWSCloudAuth())

    def stop(**kwargs):
        raise raised(exc())

    svc.client.meta.events.register("before-call.sts.GetSessionToken", stop)
    with pytest.raises(exc):
        svc.get_cred_token(SERIAL, "123456", 900)


def test_sdk_debug_records_hide_the_session_credentials(aws, debug_stream):
    caller = AWSCloudAuth("AKIACALLER", "SENT-CALLER-SECRET-c72", "SENT-CALLER-TOKEN-c72")
    result, tok = CredTokenManager().get_cred_token(REGION, caller, SERIAL, "123456")
    assert result.success
    text = debug_stream.text()
    assert "GetSessionTokenResponse" in text and "x-amz-security-token" in text  # botocore did write its records
    for secret in (tok.secret_access_key, tok.session_token, caller.aws_session_token, caller.aws_secret_access_key):
        assert secret not in text
    assert "<SessionToken>(not shown)</SessionToken>" in text and "<Expiration>" in text
