"""The SDK log guard of the toolkit's AWS client builder: which records it redacts and how, and that every
kind of AWS client the package makes installs it, once per process."""
import json
import logging

import pytest

from moravelcore.cred_token import AWSCredTokenService
from moravelcore.sky_def import AWSCloudAuth, CloudRegionDef
from tests.support.fresh import run_fresh
from tests.support.log_stream import debug_stream  # noqa: F401

REGION = CloudRegionDef("AWS", "us-east-1", "US East (N. Virginia)", "N. Virginia")
SDK_LOGGERS = ("botocore.parsers", "botocore.auth", "botocore.endpoint")


@pytest.fixture
def guarded():
    """The SDK loggers with the guard in place (any client the package builds installs it)."""
    AWSCredTokenService(REGION, AWSCloudAuth("AKIAX", "x", "y"))
    return {n: logging.getLogger(n) for n in SDK_LOGGERS}


# (logger, msg, args, secrets that must go, text that must stay)
RECORDS = [
    ("botocore.parsers", "Response body:\n%r",
     (b"<AccessKey><UserName>ann</UserName><SecretAccessKey>SENT-IAM-1</SecretAccessKey></AccessKey>",),
     ["SENT-IAM-1"], ["<UserName>ann</UserName>", "<SecretAccessKey>(not shown)</SecretAccessKey>"]),
    ("botocore.parsers", "Response body:\n%r",
     (b"<Credentials><SessionToken>SENT-STS-1\nmore</SessionToken><SecretAccessKey>SENT-STS-2</SecretAccessKey>"
      b"<Expiration>2026-06-01T10:00:00Z</Expiration></Credentials>",),
     ["SENT-STS-1", "more", "SENT-STS-2"], ["<Expiration>2026-06-01T10:00:00Z</Expiration>"]),
    ("botocore.parsers", "Response body:\n%r",
     (b"<keyName>kp</keyName><keyMaterial>-----BEGIN RSA PRIVATE KEY-----\nSENT-KEY-1\n"
      b"-----END RSA PRIVATE KEY-----</keyMaterial>",),
     ["SENT-KEY-1", "BEGIN RSA"], ["<keyName>kp</keyName>"]),
    ("botocore.parsers", "Response body:\n%r",  # a JSON answer (single sign-on role credentials)
     (b'{"roleCredentials": {"accessKeyId": "AKIAJSON", "secretAccessKey": "SENT-JSON-1", '
      b'"sessionToken": "SENT-JSON-2", "expiration": 1}}',),
     ["SENT-JSON-1", "SENT-JSON-2"], ['"accessKeyId": "AKIAJSON"', '"expiration": 1']),
    ("botocore.auth", "CanonicalRequest:\n%s",
     ("POST\n/\nhost:iam.amazonaws.com\nx-amz-security-token:SENT-TOK-1\n\nhost;x-amz-security-token\nabc",),
     ["SENT-TOK-1"], ["host:iam.amazonaws.com", "x-amz-security-token:(not shown)", "host;x-amz-security-token"]),
    ("botocore.endpoint", "Sending http request: %s",
     ("<AWSPreparedRequest headers={'X-Amz-Date': '20260601T100000Z', 'X-Amz-Security-Token': b'SENT-TOK-2', "
      "'Authorization': 'AWS4-HMAC-SHA256 SignedHeaders=host;x-amz-security-token, Signature=ab'}>",),
     ["SENT-TOK-2"], ["'X-Amz-Date': '20260601T100000Z'", "SignedHeaders=host;x-amz-security-token"]),
    ("botocore.endpoint", "Making request for %s with params: %s",
     ("OperationModel(name=CreateLoginProfile)",
      {"body": {"UserName": "ann", "Password": "SENT-PW-1'\"x"}, "url": "https://iam.amazonaws.com/"}),
     ["SENT-PW-1"], ["OperationModel(name=CreateLoginProfile)", "'UserName': 'ann'", "'url': 'https://iam"]),
    ("botocore.endpoint", "Making request for %s with params: %s",
     ("OperationModel(name=ChangePassword)", {"body": {"OldPassword": "SENT-PW-2", "NewPassword": "SENT-PW-3"}}),
     ["SENT-PW-2", "SENT-PW-3"], ["OperationModel(name=ChangePassword)"]),
    ("botocore.endpoint", "Sending http request: %s",
     ("https://b.s3.amazonaws.com/k?X-Amz-Date=20260601&X-Amz-Security-Token=SENT-TOK-3&X-Amz-Expires=60",),
     ["SENT-TOK-3"], ["X-Amz-Date=20260601&X-Amz-Security-Token=(not shown)&X-Amz-Expires=60"]),
]


@pytest.mark.parametrize("name, msg, args, secrets, kept", RECORDS)
def test_secret_values_leave_the_formatted_record(guarded, debug_stream, name, msg, args, secrets, kept):
    guarded[name].debug(msg, *args)
    text = debug_stream.text()
    # the stream takes every logger of the process: a thread another test left (a client's, a server's) may
    # write before or after the record
    assert "\n" + name + " DEBUG " + msg.split("%")[0] in "\n" + text
    for s in secrets:
        assert s not in text
    for k in kept:
        assert k in text


def test_records_without_secrets_are_left_as_they_are(guarded):
    record = logging.LogRecord("botocore.endpoint", logging.DEBUG, __file__, 1, "Event %s: calling %s",
                               ("before-call.iam", "<function f>"), None)
    guarded["botocore.endpoint"].filter(record)
    assert record.args == ("before-call.iam", "<function f>") and record.msg == "Event %s: calling %s"


def test_odd_records_never_make_logging_raise(guarded, debug_stream, capsys):
    log = guarded["botocore.parsers"]
    # not a text message, and a mapping argument
    log.debug(ValueError("<SessionToken>SENT-ODD-1</SessionToken>"))
    log.debug("body %(b)s", {"b": "<SecretAccessKey>SENT-ODD-2</SecretAccessKey>"})
    # arguments that do not fit the format: a handler reports the record with its msg and args (pytest's own
    # capture handler raises for such a record, so the record goes to the stream's handler alone)
    bad = logging.LogRecord(log.name, logging.DEBUG, __file__, 1, "Response body: %s %s",
                            (b"<SessionToken>SENT-ODD-3</SessionToken>",), None)
    assert log.filter(bad)
    debug_stream.handler.handle(bad)
    text = debug_stream.text() + capsys.readouterr().err
    assert "--- Logging error ---" in text  # the handler's own report of the bad record
    assert "<SessionToken>(not shown)</SessionToken>" in text
    for s in ("SENT-ODD-1", "SENT-ODD-2", "SENT-ODD-3"):
        assert s not in text


REGION_SRC = "from moravelcore.sky_def import AWSCloudAuth, CloudRegionDef\n" \
             "R = CloudRegionDef('AWS', 'us-east-1', 'x', 'y'); A = AWSCloudAuth('AKIAX', 'x', 'y')\n"
CLIENTS = {
    "iam": "from moravelcore.account_manager import AWSIAMManager\nmake = lambda: AWSIAMManager(R, A)",
    "sts": "from moravelcore.cred_token import AWSCredTokenService\nmake = lambda: AWSCredTokenService(R, A)",
    "ec2": "import moravelcore.sky_node as sn\nmake = lambda: sn.AWSNodeManager()._get_client(R, A)",
    "s3 of the transfers": "import moravelcore.xfer_handler as xh, moravelcore.req_base as rb\n"
                           "C = rb.S3ConnConf(aws_region='us-east-1', aws_access_key_id='K', "
                           "aws_secret_access_key='S', s3_bucket='b')\n"
                           "make = lambda: xh.CloudToLocalXferHandler('S', C, 'D', [], '/dl')",
    "s3 of the organisation config": "from moravelcore.team_conf import TeamConfCloudManager\n"
                                     "make = lambda: TeamConfCloudManager(R, A)",
    # A named profile's keys are read through a session of its own (single
    # sign-on credentials arrive in a response body botocore records).
    "session of a named profile": "make = lambda: AWSCloudAuth(aws_profile='p').aws_access_key_id",
}
PROBE = """
import io, json, logging
names = {names!r}
before = [len(logging.getLogger(n).filters) for n in names]
make(); make()
guards = [[f for f in logging.getLogger(n).filters if type(f).__name__ == "AWSSecretLogFilter"] for n in names]
out = io.StringIO()
logging.getLogger().addHandler(logging.StreamHandler(out))
logging.getLogger().setLevel(logging.DEBUG)
logging.getLogger("botocore.auth").debug("CanonicalRequest:\\n%s", "host:h\\nx-amz-security-token:SENT-FRESH")
print(json.dumps({{"before": before, "counts": [len(g) for g in guards],
                  "one": len({{id(f) for g in guards for f in g}}), "leaked": "SENT-FRESH" in out.getvalue(),
                  "kept": "host:h" in out.getvalue()}}))
"""


@pytest.mark.parametrize("kind", CLIENTS)
def test_every_client_kind_installs_the_guard_once(kind, tmp_path):
    profiles = tmp_path / "config"
    profiles.write_text("[profile p]\naws_access_key_id = AKIAP\naws_secret_access_key = SP\n")
    code = REGION_SRC + CLIENTS[kind] + PROBE.format(names=SDK_LOGGERS)
    r = run_fresh(code, env={"AWS_EC2_METADATA_DISABLED": "true", "AWS_CONFIG_FILE": str(profiles)})
    assert r.returncode == 0, r.stderr
    got = json.loads(r.stdout.strip().splitlines()[-1])
    assert got == {"before": [0, 0, 0], "counts": [1, 1, 1], "one": 1, "leaked": False, "kept": True}
