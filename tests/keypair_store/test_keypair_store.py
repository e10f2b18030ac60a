"""The key pair store against moto EC2 in-process."""
import json
import os
import stat
from pathlib import Path

import boto3
import pytest

from moravelcore.keypair_store import KeyPairManager
from moravelcore.sky_def import AWSCloudAuth, CloudRegions
from tests.support.moto_aws import aws  # noqa: F401

REGION = next(r for r in CloudRegions.region_list if r.cloud == "AWS" and r.name == "us-east-1")
AUTH = AWSCloudAuth(aws_access_key_id="testing", aws_secret_access_key="testing")


def ec2_names():
    return {k["KeyName"] for k in boto3.client("ec2", region_name="us-east-1").describe_key_pairs()["KeyPairs"]}


def mode(p):
    return stat.S_IMODE(os.stat(p).st_mode)


def test_temporary_pairs_are_new_and_deleted(aws, tmp_path):  # noqa: F811
    kpm = KeyPairManager(str(tmp_path / "kp"))
    name, pem, created = kpm.get_latest_key_pair_name_and_path(REGION, AUTH, "ann b@x", is_temp=True)
    assert created is True and name.startswith("moravel-ann-b-x-tmp-") and name in ec2_names()
    assert mode(pem) == 0o600 and "PRIVATE KEY" in Path(pem).read_text()
    assert mode(tmp_path / "kp" / "key_pairs.json") == 0o600
    other, _, _ = kpm.get_latest_key_pair_name_and_path(REGION, AUTH, "ann b@x")
    assert other != name
    assert kpm.is_key_pair_temp(name) is True and kpm.is_key_pair_temp("unknown") is False
    kpm.delete_key_pair(REGION, AUTH, name)
    assert name not in ec2_names() and not os.path.exists(pem)
    assert [r["name"] for r in json.loads((tmp_path / "kp" / "key_pairs.json").read_text())["key_pairs"]] == [other]
    with pytest.raises(TypeError):
        kpm.delete_key_pair(REGION, AUTH, name=other)


def test_key_pairs_folder_is_the_users_alone(aws, tmp_path):  # noqa: F811
    old = os.umask(0o022)
    try:
        _, pem, _ = KeyPairManager(str(tmp_path / "new" / "kp")).get_latest_key_pair_name_and_path(
            REGION, AUTH, "ann")
        assert mode(tmp_path / "new" / "kp") == 0o700 and mode(tmp_path / "new") == 0o700  # made owner-only
        (tmp_path / "open").mkdir(mode=0o755)
        kpm = KeyPairManager(str(tmp_path / "open"))
        _, pem, _ = kpm.get_latest_key_pair_name_and_path(REGION, AUTH, "ann")
        assert mode(tmp_path / "open") == 0o700 and mode(pem) == 0o600  # a key goes in: closed
    finally:
        os.umask(old)


def test_permanent_pair_reused(aws, tmp_path):  # noqa: F811
    kpm = KeyPairManager(str(tmp_path / "kp"))
    first = kpm.get_latest_key_pair_name_and_path(REGION, AUTH, "bob", is_temp=False)
    again = KeyPairManager(str(tmp_path / "kp")).get_latest_key_pair_name_and_path(REGION, AUTH, "bob", False)
    assert first[2] is True and again == (first[0], first[1], False)
    assert kpm.is_key_pair_temp(first[0]) is False
    os.remove(first[1])  # a record without its .pem is not reused
    assert kpm.get_latest_key_pair_name_and_path(REGION, AUTH, "bob", False)[0] != first[0]


@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupted_flag_reaches_the_caller(tmp_path, exc):
    # bool(is_temp) is asked first: an interrupt there is neither "temporary" nor "permanent".
    class Flag:
        def __bool__(self):
            raise exc()

    kpm = KeyPairManager(str(tmp_path / "kp"))
    with pytest.raises(exc):
        kpm.get_latest_key_pair_name_and_path(REGION, AUTH, "ann", is_temp=Flag())
    assert not (tmp_path / "kp").exists()


# Launches of several scripts at once each make a temporary pair in one
# folder: every record stays in the index (a lost one would never be deleted).
# Each process has moto's EC2 of its own; the folder is shared.
LAUNCH_SETUP = """
import sys
from moto import mock_aws
mock_aws().start()
from moravelcore.keypair_store import KeyPairManager
from moravelcore.sky_def import AWSCloudAuth, CloudRegions
region = next(r for r in CloudRegions.region_list if r.cloud == "AWS" and r.name == "us-east-1")
auth = AWSCloudAuth(aws_access_key_id="testing", aws_secret_access_key="testing")
kpm = KeyPairManager(sys.argv[2])
"""
LAUNCH_AT_ONCE = """
name, pem, created = kpm.get_latest_key_pair_name_and_path(region, auth, "ann", is_temp=True)
assert created and kpm.is_key_pair_temp(name)
print(name)
"""


def test_temporary_pairs_made_at_once_are_all_recorded(aws, tmp_path):  # noqa: F811
    from tests.support.fresh import run_fresh_at_once

    home, folder = tmp_path / "home", tmp_path / "home" / "kp"
    home.mkdir()
    env = {k: os.environ[k] for k in ("AWS_CONFIG_FILE", "AWS_SHARED_CREDENTIALS_FILE", "AWS_ACCESS_KEY_ID",
                                      "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_DEFAULT_REGION")}
    results = run_fresh_at_once(LAUNCH_AT_ONCE, 8, home, setup=LAUNCH_SETUP, env=env, args=(str(folder),))
    for code, _, err in results:
        assert code == 0, err
    names = {out.strip() for _, out, _ in results}
    assert len(names) == 8
    records = json.loads((folder / "key_pairs.json").read_text())["key_pairs"]
    assert sorted(r["name"] for r in records) == sorted(names)
    assert all(r["is_temp"] and os.path.exists(r["pem_path"]) for r in records)
    kpm = KeyPairManager(str(folder))
    assert all(kpm.is_key_pair_temp(n) for n in names)
