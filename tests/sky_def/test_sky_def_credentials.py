"""Cloud credentials: keys, named profiles and single sign-on through real botocore, the login program, the
dictionary form and the printed form."""
import hashlib
import http.server
import json
import logging
import os
import stat
import sys
import threading
import time

import pytest

from moravelcore import base_def, sky_def
from moravelcore.sky_def import AWSCloudAuth, CloudAuth, CloudAuthFactory, LocalCloudAuth
from tests.support.abstract import missing_abstract_methods
from tests.support.fakebin import FakeBin
from tests.support.log_stream import log_fixture

START_URL = "https://example.awsapps.com/start"
AWS_CONFIG = f"""[profile dev]
region = us-east-1

[profile sso]
sso_start_url = {START_URL}
sso_region = us-east-1
sso_account_id = 123456789012
sso_role_name = Worker
region = us-east-1

[profile empty]
region = us-east-1
"""
AWS_CREDENTIALS = """[dev]
aws_access_key_id = AKIADEVPROFILE
aws_secret_access_key = dev-profile-secret
"""


@pytest.fixture
def aws_files(tmp_path, monkeypatch):
    """Temporary shared config and credentials files; no keys in the environment."""
    (tmp_path / "config").write_text(AWS_CONFIG)
    (tmp_path / "credentials").write_text(AWS_CREDENTIALS)
    monkeypatch.setenv("HOME", str(tmp_path))
    monkeypatch.setenv("AWS_CONFIG_FILE", str(tmp_path / "config"))
    monkeypatch.setenv("AWS_SHARED_CREDENTIALS_FILE", str(tmp_path / "credentials"))
    for k in ("AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE"):
        monkeypatch.delenv(k, raising=False)
    return tmp_path


class _SSOPortal(http.server.BaseHTTPRequestHandler):
    """The single sign-on portal's role-credentials call, on loopback."""

    authorised = False
    calls = []

    def do_GET(self):
        type(self).calls.append((self.path, self.headers.get("x-amz-sso_bearer_token")))
        if type(self).authorised:
            status, body = 200, {"roleCredentials": {"accessKeyId": "ASIASSOROLE", "secretAccessKey": "sso-secret",
                                                     "sessionToken": "sso-token", "expiration": 4102444800000}}
        else:
            status, body = 401, {"message": "Session token not found or invalid"}
        data = json.dumps(body).encode()
        self.send_response(status)
        if status == 401:
            self.send_header("x-amzn-ErrorType", "UnauthorizedException")
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


@pytest.fixture
def sso_portal(aws_files, monkeypatch):
    _SSOPortal.authorised = False
    _SSOPortal.calls = []
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _SSOPortal)
    t = threading.Thread(target=srv.serve_forever, daemon=True)
    t.start()
    monkeypatch.setenv("AWS_ENDPOINT_URL_SSO", f"http://127.0.0.1:{srv.server_address[1]}")
    # botocore fixes its token cache folder from HOME when it is first imported.
    import botocore.credentials

    monkeypatch.setattr(botocore.credentials.SSOProvider, "_SSO_TOKEN_CACHE_DIR",
                        str(aws_files / ".aws" / "sso" / "cache"))
    yield _SSOPortal
    srv.shutdown()
    srv.server_close()
    t.join(5)


def write_sso_token(home):
    cache = home / ".aws" / "sso" / "cache"
    cache.mkdir(parents=True)
    name = hashlib.sha1(START_URL.encode()).hexdigest() + ".json"
    (cache / name).write_text(json.dumps({"startUrl": START_URL, "region": "us-east-1", "accessToken": "cached-tok",
                                          "expiresAt": "2099-01-01T00:00:00Z"}))


# Records the package logger writes from INFO up (its level stays as configured).
moravel_log = log_fixture("moravel", level=logging.INFO, lower=())


# --- the abstract base and the local form -------------------------------------

def test_cloud_auth_is_abstract_and_a_partial_subclass_is_too():
    with pytest.raises(TypeError, match="abstract"):
        CloudAuth()

    class OnlyDict(CloudAuth):
        def to_dict(self):
            return {}

    with pytest.raises(TypeError) as ei:
        OnlyDict()
    assert missing_abstract_methods(ei.value, "OnlyDict") == ["get_ready", "is_ready"]

    class Full(OnlyDict):
        def get_ready(self):
            return super().get_ready()

        @property
        def is_ready(self):
            return CloudAuth.is_ready.fget(self)

    f = Full()
    assert f.get_ready() is None and f.is_ready is None
    with pytest.raises(NotImplementedError):
        CloudAuth.to_dict(f)


def test_local_credentials():
    a = LocalCloudAuth()
    assert vars(a) == {"cloud": "local"} and isinstance(a, CloudAuth)
    assert a.to_dict() == {"cloud": "local"} and a.to_dict() is not a.to_dict()
    assert a.is_ready is True and a.get_ready() is None and str(a) == "Local Cloud Auth - none needed"


# --- keys ---------------------------------------------------------------------

def test_keys_without_a_profile_are_served_as_given_and_never_fill(aws_files):
    empty = AWSCloudAuth()
    assert list(vars(empty)) == ["cloud", "aws_profile", "_aws_access_key_id", "_aws_secret_access_key",
                                 "_aws_session_token"]
    assert empty.aws_access_key_id is None and empty.aws_secret_access_key is None and not empty.is_ready
    assert empty.get_ready() is None and vars(empty)["_aws_access_key_id"] is None
    assert empty.to_dict() == {"cloud": "AWS", "aws_access_key_id": None, "aws_secret_access_key": None,
                               "aws_session_token": None, "aws_profile": None}
    before = threading.active_count()
    assert empty.start_sso_login_process() is None and threading.active_count() == before

    keys = AWSCloudAuth("AKIAKEYS", "key-secret")
    assert keys.is_ready and keys.aws_session_token is None
    assert (keys.aws_access_key_id, keys.aws_secret_access_key) == ("AKIAKEYS", "key-secret")
    assert not AWSCloudAuth("AKIAKEYS").is_ready and not AWSCloudAuth(aws_secret_access_key="s").is_ready
    for prop in ("aws_access_key_id", "aws_secret_access_key", "aws_session_token"):
        with pytest.raises(AttributeError):
            setattr(keys, prop, "x")


@pytest.mark.parametrize("auth, text", [
    (AWSCloudAuth(), "aws_access_key_id: None - aws_secret_access_key: None - aws_session_token : None"
                     " - aws_profile: None"),
    (AWSCloudAuth("AKIA1", "very-secret", "session-secret", "dev"),
     "aws_access_key_id: AKIA1 - aws_secret_access_key: *** - aws_session_token : *** - aws_profile: dev"),
    (AWSCloudAuth("AKIA1", "", None), "aws_access_key_id: AKIA1 - aws_secret_access_key: ***"
                                      " - aws_session_token : None - aws_profile: None"),
])
def test_printed_form_masks_the_secrets(auth, text):
    assert str(auth) == text
    assert "very-secret" not in repr(auth) and "session-secret" not in repr(auth)


def test_printing_never_resolves_the_profile(aws_files, sso_portal):
    # An SSO profile without a token: any fill would raise; printing does not fill.
    a = AWSCloudAuth(aws_profile="sso")
    assert str(a) == ("aws_access_key_id: None - aws_secret_access_key: None - aws_session_token : None"
                      " - aws_profile: sso")
    assert str(AWSCloudAuth(aws_profile="no-such-profile")).endswith("aws_profile: no-such-profile")
    assert sso_portal.calls == [] and vars(a)["_aws_access_key_id"] is None


# --- named profiles (real botocore, temporary files) ---------------------------

def test_profile_fills_on_first_read_and_get_ready_refills(aws_files):
    a = AWSCloudAuth(aws_profile="dev")
    assert not a.is_ready and a._needs_populating_access_key() is True
    assert a.aws_access_key_id == "AKIADEVPROFILE"
    assert (a.aws_secret_access_key, a.aws_session_token, a.is_ready) == ("dev-profile-secret", None, True)
    # The profile changes on disk: reads are served from the fields, get_ready reads again.
    (aws_files / "credentials").write_text(AWS_CREDENTIALS.replace("AKIADEVPROFILE", "AKIAROTATED"))
    assert a.aws_access_key_id == "AKIADEVPROFILE"
    a.get_ready()
    assert a.aws_access_key_id == "AKIAROTATED"


def test_given_keys_win_until_get_ready_and_a_missing_secret_refills_all(aws_files):
    a = AWSCloudAuth("AKIAGIVEN", "given-secret", "given-token", aws_profile="dev")
    assert (a.aws_access_key_id, a.aws_secret_access_key, a.aws_session_token) == \
        ("AKIAGIVEN", "given-secret", "given-token")
    a.get_ready()
    assert (a.aws_access_key_id, a.aws_secret_access_key, a.aws_session_token) == \
        ("AKIADEVPROFILE", "dev-profile-secret", None)
    b = AWSCloudAuth("AKIAGIVEN", None, aws_profile="dev")
    assert b.aws_secret_access_key == "dev-profile-secret" and vars(b)["_aws_access_key_id"] == "AKIADEVPROFILE"


def test_profile_errors(aws_files):
    import botocore.exceptions

    with pytest.raises(botocore.exceptions.ProfileNotFound):
        AWSCloudAuth(aws_profile="no-such-profile").aws_access_key_id
    # A profile that resolves to no credentials at all.
    with pytest.raises(AssertionError):
        AWSCloudAuth(aws_profile="empty").get_ready()


def test_profile_credentials_are_written_by_profile_not_by_resolved_keys(aws_files):
    a = AWSCloudAuth(aws_profile="dev")
    a.get_ready()
    d = a.to_dict()
    assert d == {"cloud": "AWS", "aws_access_key_id": None, "aws_secret_access_key": None,
                 "aws_session_token": None, "aws_profile": "dev"}
    assert "dev-profile-secret" not in json.dumps(d)
    back = CloudAuthFactory.from_dict(d)
    assert type(back) is AWSCloudAuth and back.aws_profile == "dev" and not back.is_ready
    assert back.aws_secret_access_key == "dev-profile-secret"


# --- single sign-on -----------------------------------------------------------

def test_sso_profile_without_a_token_raises_sso_exception(sso_portal):
    import botocore.exceptions

    a = AWSCloudAuth(aws_profile="sso")
    for read in (lambda: a.aws_access_key_id, lambda: a.aws_secret_access_key, a.get_ready):
        with pytest.raises(base_def.SSOException) as ei:
            read()
        err = ei.value
        assert isinstance(err, base_def.MVLException) and len(err.args) == 1
        assert isinstance(err.args[0], botocore.exceptions.SSOTokenLoadError)
        assert str(err) == str(err.args[0]) and START_URL in str(err)
        assert err.__context__ is err.args[0]
    assert sso_portal.calls == [] and vars(a)["_aws_access_key_id"] is None


def test_sso_token_refused_by_the_portal_raises_sso_exception_then_a_valid_one_fills(sso_portal, aws_files):
    import botocore.exceptions

    write_sso_token(aws_files)
    a = AWSCloudAuth(aws_profile="sso")
    with pytest.raises(base_def.SSOException) as ei:
        a.get_ready()
    assert isinstance(ei.value.args[0], botocore.exceptions.UnauthorizedSSOTokenError)
    assert sso_portal.calls == [("/federation/credentials?role_name=Worker&account_id=123456789012", "cached-tok")]
    sso_portal.authorised = True
    a.get_ready()
    assert (a.aws_access_key_id, a.aws_secret_access_key, a.aws_session_token) == \
        ("ASIASSOROLE", "sso-secret", "sso-token")
    assert str(a).endswith("aws_secret_access_key: *** - aws_session_token : *** - aws_profile: sso")


def _login_threads():
    return [t for t in threading.enumerate() if t.name == "sso-login"]


def _run_login(auth, timeout=20):
    before = set(_login_threads())
    assert auth.start_sso_login_process() is None
    for t in set(_login_threads()) - before:
        t.join(timeout)
        assert not t.is_alive()


@pytest.fixture
def fake_aws(tmp_path, monkeypatch):
    fb = FakeBin(tmp_path / "bin", ["aws"])
    monkeypatch.setenv("PATH", fb.dir + os.pathsep + os.environ["PATH"])
    return fb


@pytest.mark.parametrize("code, level, text", [
    (0, logging.INFO, "Single sign-on login for profile sso completed"),
    (255, logging.ERROR, "Single sign-on login for profile sso failed with exit status 255: "
                         "Error when retrieving token from sso: Token has expired"),
])
def test_sso_login_runs_the_aws_program_in_the_background_and_logs_its_outcome(fake_aws, moravel_log, code, level,
                                                                              text):
    fake_aws.answer("aws", stdout=b"Attempting to open the page\n",
                    stderr=b"Error when retrieving token from sso: Token has expired\n" if code else b"", code=code)
    a = AWSCloudAuth("AKIA1", "s", aws_profile="sso")
    _run_login(a)
    assert fake_aws.calls() == [["aws", "sso", "login", "--profile", "sso"]]
    mine = [r for r in moravel_log if "Single sign-on" in r.getMessage()]
    assert [(r.levelno, r.getMessage()) for r in mine] == [(level, text)]
    # The login changes nothing on the credentials object.
    assert vars(a) == vars(AWSCloudAuth("AKIA1", "s", aws_profile="sso"))


def test_sso_login_reads_the_profile_when_the_thread_runs(fake_aws):
    a = AWSCloudAuth(aws_profile="first")
    a.aws_profile = "second"
    _run_login(a)
    assert fake_aws.calls() == [["aws", "sso", "login", "--profile", "second"]]


def test_sso_login_past_its_limit_is_stopped_and_logged(tmp_path, monkeypatch, moravel_log):
    bindir = tmp_path / "slow"
    bindir.mkdir()
    pidfile = tmp_path / "pid"
    prog = bindir / "aws"
    prog.write_text(f"#!{sys.executable}\nimport os, time\nopen({str(pidfile)!r}, 'w').write(str(os.getpid()))\n"
                    "print('waiting for the browser', flush=True)\ntime.sleep(60)\n")
    prog.chmod(prog.stat().st_mode | stat.S_IXUSR)
    monkeypatch.setenv("PATH", str(bindir) + os.pathsep + os.environ["PATH"])
    monkeypatch.setattr(sky_def, "SSO_LOGIN_TIMEOUT_SEC", 1)
    started = time.monotonic()
    _run_login(AWSCloudAuth(aws_profile="sso"))
    assert time.monotonic() - started < 15
    msgs = [r.getMessage() for r in moravel_log if "Single sign-on" in r.getMessage()]
    assert msgs == ["Single sign-on login for profile sso did not finish within 1 seconds and was stopped"]
    pid = int(pidfile.read_text())
    with pytest.raises(ProcessLookupError):
        os.kill(pid, 0)


def test_sso_login_without_the_aws_program_is_logged(tmp_path, monkeypatch, moravel_log):
    monkeypatch.setenv("PATH", str(tmp_path))
    _run_login(AWSCloudAuth(aws_profile="sso"))
    (rec,) = [r for r in moravel_log if "Single sign-on" in r.getMessage()]
    assert rec.levelno == logging.ERROR and rec.getMessage() == "Single sign-on login for profile sso could not run"
    assert rec.exc_info and rec.exc_info[0] is FileNotFoundError


# --- the credentials dictionary -----------------------------------------------

@pytest.mark.parametrize("cloud, kind", [("AWS", AWSCloudAuth), ("aws", AWSCloudAuth), ("Aws", AWSCloudAuth),
                                         ("local", LocalCloudAuth), ("Local", LocalCloudAuth),
                                         ("LOCAL", LocalCloudAuth)])
def test_factory_reads_the_cloud_in_any_case(cloud, kind):
    d = {"cloud": cloud, "aws_access_key_id": "AKIA2", "aws_secret_access_key": "s2", "aws_session_token": "t2",
         "aws_profile": None}
    a = CloudAuthFactory.from_dict(d)
    assert type(a) is kind
    if kind is AWSCloudAuth:
        assert vars(a) == vars(AWSCloudAuth("AKIA2", "s2", "t2")) and a.to_dict() == {**d, "cloud": "AWS"}
    else:
        assert vars(a) == {"cloud": "local"}


def test_keys_round_trip_through_the_factory():
    a = AWSCloudAuth("AKIA3", "s3", "t3")
    assert vars(CloudAuthFactory.from_dict(a.to_dict())) == vars(a)
    assert vars(CloudAuthFactory.from_dict(LocalCloudAuth().to_dict())) == {"cloud": "local"}
    assert vars(CloudAuthFactory.from_dict(d=a.to_dict())) == vars(a)  # by name too


@pytest.mark.parametrize("d, exc, msg", [
    ({"cloud": " AWS"}, SystemError, "^Unknown cloud  AWS$"),
    ({"cloud": None}, SystemError, "^Unknown cloud None$"),
    ({"cloud": "gcp"}, SystemError, "^Unknown cloud gcp$"),
    ({}, KeyError, "'cloud'"),
    ({"cloud": "AWS", "aws_access_key_id": "a", "aws_secret_access_key": "b", "aws_profile": None}, KeyError,
     "'aws_session_token'"),
    (None, TypeError, "'NoneType' object is not subscriptable"),
    ([("cloud", "AWS")], TypeError, r"^Argument 'd' has incorrect type \(expected dict, got list\)$"),
])
def test_factory_errors(d, exc, msg):
    with pytest.raises(exc, match=msg):
        CloudAuthFactory.from_dict(d)


# --- interrupts and exits pass every step that logs or falls back ----------------------------------------


def _raises(exc):
    def stop(*args, **kwargs):
        raise exc
    return stop


def _login_cannot_start(monkeypatch, exc):
    import subprocess
    monkeypatch.setattr(subprocess, "Popen", _raises(exc))
    AWSCloudAuth(aws_profile="sso")._start_sso_login_process_sync()


def _login_wait_interrupted(monkeypatch, exc):
    import subprocess

    class Waiting:
        def __init__(self, *args, **kwargs):
            pass
        communicate = _raises(exc)

    monkeypatch.setattr(subprocess, "Popen", Waiting)
    AWSCloudAuth(aws_profile="sso")._start_sso_login_process_sync()


def _profile_fill(monkeypatch, exc):
    import boto3

    class Session:
        def __init__(self, **kwargs):
            pass
        get_credentials = _raises(exc)

    monkeypatch.setattr(boto3, "Session", Session)
    AWSCloudAuth(aws_profile="p").get_ready()


def _image_build_date(monkeypatch, exc):
    import types
    monkeypatch.setattr(sky_def, "datetime", types.SimpleNamespace(
        datetime=types.SimpleNamespace(strptime=_raises(exc))))
    sky_def.InstanceTemplate.create_from(
        "ami-1", "MORAVEL_AI_GPU_v_22.11.0_min_app_v_22.10.1_rec_app_v_22.11.0 2022-11-21_09_15_00", None,
        sky_def.CloudRegions.find("AWS", "us-east-1"))


def _class_hook(monkeypatch, exc):
    class Meta(type):
        static_init = property(_raises(exc))

    sky_def.static_init(Meta("Hooked", (), {}))


@pytest.mark.parametrize("call", [_login_cannot_start, _login_wait_interrupted, _profile_fill, _image_build_date,
                                  _class_hook])
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(monkeypatch, call, exc):
    with pytest.raises(exc):
        call(monkeypatch, exc())
