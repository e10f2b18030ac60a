"""`TeamConfManager.configure` end to end on moto in-process: a user in moravel-user-group whose
moravel-org-config-policy names the index in S3, the user's keys as a profile of base.conf's default cloud
configuration, HOME and the AWS files in a temporary folder."""
import builtins
import json
import logging
import os
import stat
from datetime import datetime, timedelta
from pathlib import Path

import boto3
import pytest

from moravelcore import base_conf as base_conf_mod
from moravelcore import team_conf as tc_mod
from moravelcore.setup_def import ConfType, MVLEnvironment
from moravelcore.sky_conf import SkyConfManager
from moravelcore.sky_def import AWSCloudAuth, CloudRegionDef
from moravelcore.team_conf import (TeamConf, TeamConfCloudManager, TeamConfManager, TeamConfReader,
                                   TeamConfWriter)
from tests.support.log_stream import debug_stream, log_fixture  # noqa: F401
from tests.support.moto_aws import Calls, add_profile, aws, private_settings  # noqa: F401
from tests.support.raising import this_thread_only

DEV, PROD = MVLEnvironment.DEV, MVLEnvironment.PROD
APP, CORE, NODE = ConfType.APP, ConfType.CORE, ConfType.NODE
BUCKET = "org-bucket"
INDEX = f"""[dev]
app_conf_1 = s3://{BUCKET}/app/one.conf
base_conf_1 = s3://{BUCKET}/core/base.conf
node_conf_1 = s3://{BUCKET}/node/a.conf
node_conf_2 = s3://{BUCKET}/node/missing.conf
node_conf_3 = s3://{BUCKET}/node/c.conf

[prod]
app_conf_1 = s3://{BUCKET}/prod/app.conf
"""
OBJECTS = {"app/one.conf": "[app]\nx = 1\n", "core/base.conf": "[network]\nproxy_host = p\n",
           "node/a.conf": "node a\n", "node/c.conf": "node c\n", "prod/app.conf": "prod app\n"}


@pytest.fixture
def org(aws, tmp_path, monkeypatch):
    """The organisation in moto, and a settings object over a temporary HOME in place of base_conf_glbl."""
    conf = private_settings(monkeypatch, tmp_path / "home", tc_mod)
    iam = boto3.client("iam", region_name="us-east-1")
    iam.create_group(GroupName="moravel-user-group")
    doc = {"Version": "2012-10-17", "Statement": [{"Effect": "Allow", "Action": "s3:GetObject",
                                                   "Resource": f"arn:aws:s3:::{BUCKET}/team.conf"}]}
    arn = iam.create_policy(PolicyName="moravel-org-config-policy", PolicyDocument=json.dumps(doc))["Policy"]["Arn"]
    iam.attach_group_policy(GroupName="moravel-user-group", PolicyArn=arn)
    iam.create_user(UserName="ann")
    iam.add_user_to_group(UserName="ann", GroupName="moravel-user-group")
    key = iam.create_access_key(UserName="ann")["AccessKey"]
    add_profile(aws, "ann", key["AccessKeyId"], key["SecretAccessKey"])
    conf.add_sky_config_as_default({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "ann"})
    s3 = boto3.client("s3", region_name="us-east-1")
    s3.create_bucket(Bucket=BUCKET)
    s3.put_object(Bucket=BUCKET, Key="team.conf", Body=INDEX.encode())
    for k, v in OBJECTS.items():
        s3.put_object(Bucket=BUCKET, Key=k, Body=v.encode())
    return conf


@pytest.fixture
def s3_calls(monkeypatch):
    rec = Calls()
    original = TeamConfCloudManager._create_s3_client
    monkeypatch.setattr(TeamConfCloudManager, "_create_s3_client", lambda self: rec.attach(original(self)))
    return rec


# Records of the logger "TeamConf", debug level included.
logs = log_fixture("TeamConf")


def msgs(logs, level=None):
    return [r.getMessage() for r in logs if level is None or r.levelno == level]


def manager(conf, env=DEV):
    return TeamConfManager(env, conf, SkyConfManager())


def cache(conf, env="dev"):
    return os.path.join(conf.get_config_dir(), "team_conf_files", env)


def clock_at(monkeypatch, moment):
    class Fixed(datetime):
        @classmethod
        def now(cls, tz=None):
            return moment

    monkeypatch.setattr(tc_mod, "datetime", Fixed)


def test_configure_fetches_caches_and_stamps(org, s3_calls, logs):
    m = manager(org)
    assert (m.configured, m.has_team_config, m._reader) == (False, False, None)
    m.configure()
    assert m.configured and m.has_team_config
    assert m.get_config_text_list(APP) == [OBJECTS["app/one.conf"]]
    assert m.get_config_text_list(CORE) == [OBJECTS["core/base.conf"]]
    assert m.get_config_text_list(NODE) == [OBJECTS["node/a.conf"], OBJECTS["node/c.conf"]]
    assert s3_calls.ops("s3") == ["GetObject"] * 6
    assert msgs(logs, logging.WARNING) == [
        f"Could not read from uri : s3://{BUCKET}/node/missing.conf",
        f"Team Config not found in uri: s3://{BUCKET}/node/missing.conf"]
    root = org.get_config_dir()
    assert Path(root, "team.conf").read_text(encoding="utf-8") == INDEX
    assert sorted(os.listdir(cache(org))) == ["app_1.conf", "core_1.conf", "node_1.conf", "node_2.conf"]
    for p in [os.path.join(root, "team.conf")] + [os.path.join(cache(org), n) for n in os.listdir(cache(org))]:
        assert stat.S_IMODE(os.stat(p).st_mode) == 0o600
    # The stamp, read back from base.conf, matches a fresh reader's hash of the cache.
    again = base_conf_mod.BaseConf()
    stamp = again.team_config__last_check_date
    assert isinstance(stamp, float) and abs(stamp - datetime.now().timestamp()) < 60
    assert again.team_config__hash_value == TeamConfReader(DEV, root).generate_hash(stamp)
    assert msgs(logs, logging.DEBUG)[0] == "Started configuring OrganizationConfig "
    assert msgs(logs, logging.DEBUG)[-1] == "Finished configuring OrganizationConfig"


def test_valid_cache_makes_no_request(org, s3_calls, logs):
    manager(org).configure()
    s3_calls.names.clear()
    logs.clear()
    m = manager(org)
    m.configure()
    assert s3_calls.names == []
    assert msgs(logs) == ["Offline Config is valid. Hash matched."]
    assert m.get_config_text_list(NODE) == [OBJECTS["node/a.conf"], OBJECTS["node/c.conf"]]


def test_refresh_interval_boundary(org, s3_calls, logs, monkeypatch):
    manager(org).configure()
    stamp = org.team_config__last_check_date
    base = datetime.fromtimestamp(stamp)
    s3_calls.names.clear()
    clock_at(monkeypatch, base + timedelta(minutes=1440))
    manager(org).configure()
    assert s3_calls.names == [] and msgs(logs)[-1] == "Offline Config is valid. Hash matched."
    clock_at(monkeypatch, base - timedelta(hours=5))  # the clock set back
    manager(org).configure()
    assert s3_calls.names == []
    clock_at(monkeypatch, base + timedelta(minutes=1440, microseconds=1))
    logs.clear()
    manager(org).configure()
    assert msgs(logs)[0] == "Offline Config is not valid 1440 minutes passed from last online team config."
    assert s3_calls.ops("s3") == ["GetObject"] * 6
    # The new stamp is the patched clock's time.
    assert org.team_config__last_check_date == (base + timedelta(minutes=1440, microseconds=1)).timestamp()


def test_hand_edited_file_forces_a_refetch(org, s3_calls, logs):
    manager(org).configure()
    with open(os.path.join(cache(org), "node_1.conf"), "w") as f:
        f.write("edited by hand\n")
    s3_calls.names.clear()
    logs.clear()
    m = manager(org)
    m.configure()
    assert msgs(logs)[0] == "Offline Config hashes does not match."
    assert len(s3_calls.names) == 6
    assert m.get_config_text_list(NODE)[0] == OBJECTS["node/a.conf"]


def test_fewer_texts_after_a_fetch_leave_no_old_files(org, s3_calls):
    manager(org).configure()
    s3 = boto3.client("s3", region_name="us-east-1")
    s3.put_object(Bucket=BUCKET, Key="team.conf", Body=b"[dev]\nnode_conf_1 = s3://org-bucket/node/c.conf\n")
    org.team_config__hash_value = ""  # force the next fetch
    m = manager(org)
    m.configure()
    assert m.get_config_text_list(NODE) == [OBJECTS["node/c.conf"]]
    assert m.get_config_text_list(APP) is None and m.get_config_text_list(CORE) is None
    assert os.listdir(cache(org)) == ["node_1.conf"]
    assert org.team_config__hash_value == TeamConfReader(DEV, org.get_config_dir()).generate_hash(
        org.team_config__last_check_date)


def test_empty_index_cleans_up_and_stamps_sparing_other_environments(org, s3_calls, logs):
    p = manager(org, PROD)
    p.configure()
    assert p.get_config_text_list(APP) == ["prod app\n"]
    manager(org).configure()
    s3 = boto3.client("s3", region_name="us-east-1")
    s3.put_object(Bucket=BUCKET, Key="team.conf", Body=b"")
    org.team_config__last_check_date = 0.0
    logs.clear()
    m = manager(org)
    m.configure()
    assert msgs(logs)[-1] == "Finished configuring OrganizationConfig. There is no team config"
    assert not m.has_team_config and m.configured and m.get_config_text_list(APP) is None
    assert not os.path.exists(cache(org)) and not os.path.exists(os.path.join(org.get_config_dir(), "team.conf"))
    assert os.listdir(cache(org, "prod")) == ["app_1.conf"]
    stamp = org.team_config__last_check_date
    assert org.team_config__hash_value == TeamConfReader(DEV, org.get_config_dir()).generate_hash(stamp)
    s3_calls.names.clear()
    later = manager(org)
    later.configure()
    assert s3_calls.names == [] and not later.has_team_config


def test_index_without_the_environment_section(org):
    boto3.client("s3", region_name="us-east-1").put_object(Bucket=BUCKET, Key="team.conf",
                                                           Body=b"[prod]\napp_conf_1 = s3://org-bucket/prod/app.conf\n")
    m = manager(org)
    m.configure()
    assert m.has_team_config and m.configured
    assert [m.get_config_text_list(k) for k in (APP, CORE, NODE)] == [None, None, None]
    assert org.team_config__hash_value


def test_malformed_index_raises_and_loses_nothing(org, s3_calls):
    manager(org).configure()
    root = org.get_config_dir()
    before = ({n: Path(cache(org), n).read_text() for n in os.listdir(cache(org))},
              Path(root, "team.conf").read_text(), org.team_config__hash_value,
              org.team_config__last_check_date)
    boto3.client("s3", region_name="us-east-1").put_object(Bucket=BUCKET, Key="team.conf",
                                                           Body=b"[dev]\napp_conf_1 = a\napp_conf_1 = b\n")
    org.team_config__last_check_date = 1.0  # stale: fetch
    stamp = (org.team_config__hash_value, 1.0)
    m = manager(org)
    with pytest.raises(Exception) as e:
        m.configure()
    assert type(e.value).__name__ == "DuplicateOptionError"
    assert not m.configured and m.has_team_config  # the cache read before the fetch is still held
    assert ({n: Path(cache(org), n).read_text() for n in os.listdir(cache(org))},
            Path(root, "team.conf").read_text()) == before[:2]
    assert (org.team_config__hash_value, org.team_config__last_check_date) == stamp


@pytest.mark.parametrize("index_body", [None, b"\xff\xfe not utf-8"], ids=["missing-object", "bad-bytes"])
def test_failed_index_read_keeps_cache_and_stamp(org, logs, index_body):
    manager(org).configure()
    s3 = boto3.client("s3", region_name="us-east-1")
    if index_body is None:
        s3.delete_object(Bucket=BUCKET, Key="team.conf")
    else:
        s3.put_object(Bucket=BUCKET, Key="team.conf", Body=index_body)
    org.team_config__last_check_date = 1.0
    stamp = org.team_config__hash_value
    logs.clear()
    m = manager(org)
    m.configure()
    assert m.configured and m.has_team_config
    assert m.get_config_text_list(APP) == [OBJECTS["app/one.conf"]]
    assert (org.team_config__hash_value, org.team_config__last_check_date) == (stamp, 1.0)
    assert f"Could not read from uri : s3://{BUCKET}/team.conf" in msgs(logs, logging.WARNING)


def test_no_default_cloud_configuration(org, logs):
    org.sky_config_list = []
    m = manager(org)
    m.configure()
    assert msgs(logs) == ["No Cloud Config exist. So no need to configure Team Config."]
    assert not m.configured and not m.has_team_config and m._reader is None
    with pytest.raises(OSError, match="^You must configure TeamConfManager first.$"):
        m.get_config_text_list(APP)


def test_cloud_reader_reads(org, s3_calls, logs):
    auth = AWSCloudAuth(aws_profile="ann")
    region = CloudRegionDef("AWS", "us-east-1", "x", "y")
    cm = TeamConfCloudManager(region, auth)
    s3 = boto3.client("s3", region_name="us-east-1")
    s3.put_object(Bucket=BUCKET, Key="empty.conf", Body=b"")
    assert cm.get_config_text(f"s3://{BUCKET}/empty.conf") == ""
    assert cm.get_config_text(f"s3://{BUCKET}/") is None  # no key: no request
    assert msgs(logs) == [f"Getting resource text from uri : s3://{BUCKET}/empty.conf",
                          f"Getting resource text from uri : s3://{BUCKET}/"]
    logs.clear()
    assert cm.get_config_text(None) is None
    assert cm.get_config_text("http://elsewhere/x") is None
    assert msgs(logs, logging.WARNING) == ["Could not read from uri : http://elsewhere/x"]
    assert msgs(logs, logging.DEBUG)[0] == "Getting resource text from uri : None"
    assert s3_calls.ops("s3") == ["GetObject"]
    with pytest.raises(TypeError, match=r"^Argument 'uri' has incorrect type \(expected str, got int\)$"):
        cm.get_config_text(5)
    assert s3_calls.ops("s3") == ["GetObject"]
    assert cm.get_my_team_config_text() == INDEX


def test_s3_client_gets_the_session_token(org, monkeypatch):
    got = []
    original = boto3.session.Session.client

    def spy(self, service, **kw):
        got.append((service, kw))
        return original(self, service, **kw)

    monkeypatch.setattr(boto3.session.Session, "client", spy)
    region = CloudRegionDef("AWS", "eu-west-1", "x", "y")
    TeamConfCloudManager(region, AWSCloudAuth(aws_access_key_id="K", aws_secret_access_key="S",
                                              aws_session_token="T"))
    s3 = [kw for s, kw in got if s == "s3"]
    assert s3 == [{"region_name": "eu-west-1", "aws_access_key_id": "K", "aws_secret_access_key": "S",
                   "aws_session_token": "T", "config": None, "verify": True}]
    from moravelcore.sky_def import LocalCloudAuth

    with pytest.raises(AssertionError):
        TeamConfCloudManager(region, LocalCloudAuth())


def test_wrong_types_before_anything_is_read(org, tmp_path):
    with pytest.raises(TypeError, match="Argument 'config_dir' has incorrect type"):
        TeamConfReader(DEV, 5)
    w = TeamConfWriter(DEV, str(tmp_path))
    with pytest.raises(TypeError, match="Argument 'team_config_text' has incorrect type"):
        w.write_team_config(b"[dev]")
    assert not os.path.exists(os.path.join(str(tmp_path), "team.conf"))
    with pytest.raises(TypeError, match="Argument 'team_conf_text' has incorrect type"):
        TeamConf(DEV, 1)
    with pytest.raises(TypeError):
        TeamConfManager(DEV, org)  # every argument is required


def test_valid_cache_needs_no_usable_credentials(org, logs):
    manager(org).configure()
    org.sky_config_list = []
    org.add_sky_config_as_default({"cloud": "AWS", "cloud_region": "us-east-1", "aws_profile": "gone"})
    m = manager(org)
    m.configure()  # building an S3 client for the unknown profile would fail
    assert m.configured and m._team_conf_cloud_manager is None
    assert m.get_config_text_list(APP) == [OBJECTS["app/one.conf"]]
    org.team_config__hash_value = ""
    with pytest.raises(Exception) as e:
        manager(org).configure()
    assert type(e.value).__name__ == "ProfileNotFound"


@pytest.mark.parametrize("host, disable, verify", [("", True, True), ("10.0.0.1", False, True),
                                                   ("10.0.0.1", True, False)])
def test_s3_client_follows_the_proxy_settings(org, logs, monkeypatch, host, disable, verify):
    got = []
    original = boto3.session.Session.client

    def spy(self, service, **kw):
        got.append(kw)
        return original(self, service, **kw)

    monkeypatch.setattr(boto3.session.Session, "client", spy)
    org.network__proxy_host, org.network__proxy_port, org.network__disable_ssl_check = host, "3128", disable
    TeamConfCloudManager(CloudRegionDef("AWS", "us-east-1", "x", "y"), AWSCloudAuth(aws_access_key_id="K",
                                                                                   aws_secret_access_key="S"))
    kw = got[-1]
    assert kw["verify"] is verify
    if host:
        # A host that begins with a digit gets "http" for both schemes.
        assert kw["config"].proxies == {"http": "http://10.0.0.1:3128", "https": "http://10.0.0.1:3128"}
    else:
        assert kw["config"] is None
    assert len([m for m in msgs(logs, logging.WARNING) if "Certificate checks are off" in m]) == (0 if verify else 1)


def _raises(exc):
    def stop(*args, **kwargs):
        raise exc
    return stop


def _cloud_read(org, tmp_path, monkeypatch, exc):
    cm = TeamConfCloudManager(CloudRegionDef("AWS", "us-east-1", "x", "y"), AWSCloudAuth(aws_profile="ann"))
    cm._s3_client.meta.events.register("before-call.s3.GetObject", _raises(exc))
    cm.get_config_text(f"s3://{BUCKET}/app/one.conf")


def _file_read(org, tmp_path, monkeypatch, exc):
    monkeypatch.setattr(builtins, "open", this_thread_only(builtins.open, _raises(exc)))
    TeamConfReader._read_file(str(tmp_path / "team.conf"))


def _cleanup_after_failed_write(org, tmp_path, monkeypatch, exc):
    # The rename fails; removing the temporary file is interrupted.
    monkeypatch.setattr(os, "replace", this_thread_only(os.replace, _raises(OSError("disk full"))))
    monkeypatch.setattr(os, "unlink", this_thread_only(os.unlink, _raises(exc)))
    TeamConfWriter(DEV, str(tmp_path)).write_team_config("[dev]\n")


@pytest.mark.parametrize("call", [_cloud_read, _file_read, _cleanup_after_failed_write])
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(org, tmp_path, monkeypatch, call, exc):
    with pytest.raises(exc):
        call(org, tmp_path, monkeypatch, exc())


def test_sdk_debug_records_hide_the_session_token(org, debug_stream):
    auth = AWSCloudAuth("AKIACALLER", "SENT-CALLER-SECRET-t58", "SENT-CALLER-TOKEN-t58")
    cm = TeamConfCloudManager(CloudRegionDef("AWS", "us-east-1", "x", "y"), auth)
    assert cm.get_config_text(f"s3://{BUCKET}/node/a.conf") == "node a\n"
    text = debug_stream.text()
    assert "x-amz-security-token:(not shown)" in text and f"/{BUCKET}/node/a.conf" in text
    assert auth.aws_session_token not in text and auth.aws_secret_access_key not in text
