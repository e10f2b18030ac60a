"""The organisation configuration's address: `AccountManager.get_user_team_config_resource_uri` against the
same five requests written directly with boto3 (GetCallerIdentity, ListGroupsForUser,
ListAttachedGroupPolicies, GetPolicy, GetPolicyVersion), each side with fresh sessions and clients per call,
on moto in-process. Best of 7 runs of 20 calls each. Prints a markdown section; ratio = ours / plain."""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_home = tempfile.mkdtemp(prefix="mvl-bench-home-")
os.environ["HOME"] = os.environ["USERPROFILE"] = _home
for k, v in {"AWS_ACCESS_KEY_ID": "testing", "AWS_SECRET_ACCESS_KEY": "testing", "AWS_DEFAULT_REGION": "us-east-1",
             "AWS_EC2_METADATA_DISABLED": "true"}.items():
    os.environ[k] = v
os.environ.pop("AWS_PROFILE", None)
os.environ.pop("AWS_SESSION_TOKEN", None)

import boto3  # noqa: E402
from moto import mock_aws  # noqa: E402

from bench.timing import best  # noqa: E402
from moravelcore.account_manager import AccountManager  # noqa: E402
from moravelcore.sky_def import AWSCloudAuth, CloudRegionDef  # noqa: E402

CALLS = 20


def plain(key_id, secret):
    sts = boto3.session.Session(aws_access_key_id=key_id, aws_secret_access_key=secret).client(
        "sts", region_name="us-east-1")
    client = boto3.session.Session(aws_access_key_id=key_id, aws_secret_access_key=secret).client(
        "iam", region_name="us-east-1")
    arn = sts.get_caller_identity()["Arn"]
    user = arn[arn.rfind("/") + 1:]
    groups = [g["GroupName"] for p in client.get_paginator("list_groups_for_user").paginate(UserName=user)
              for g in p["Groups"]]
    if "moravel-user-group" not in groups and "moravel-admin-group" not in groups:
        return None
    for page in client.get_paginator("list_attached_group_policies").paginate(GroupName="moravel-user-group"):
        for p in page["AttachedPolicies"]:
            if p["PolicyName"] == "moravel-org-config-policy":
                version = client.get_policy(PolicyArn=p["PolicyArn"])["Policy"]["DefaultVersionId"]
                doc = client.get_policy_version(PolicyArn=p["PolicyArn"], VersionId=version)["PolicyVersion"]["Document"]
                return "s3://" + doc["Statement"][0]["Resource"].split(":::", 1)[1]
    return None


def main():
    with mock_aws():
        c = boto3.client("iam", region_name="us-east-1")
        c.create_group(GroupName="moravel-user-group")
        doc = {"Version": "2012-10-17",
               "Statement": [{"Effect": "Allow", "Action": "s3:GetObject", "Resource": "arn:aws:s3:::org/team.conf"}]}
        arn = c.create_policy(PolicyName="moravel-org-config-policy", PolicyDocument=json.dumps(doc))["Policy"]["Arn"]
        c.attach_group_policy(GroupName="moravel-user-group", PolicyArn=arn)
        c.create_user(UserName="ann")
        c.add_user_to_group(UserName="ann", GroupName="moravel-user-group")
        key = c.create_access_key(UserName="ann")["AccessKey"]
        auth = AWSCloudAuth(aws_access_key_id=key["AccessKeyId"], aws_secret_access_key=key["SecretAccessKey"])
        region = CloudRegionDef("AWS", "us-east-1", "US East (N. Virginia)", "N. Virginia")
        am = AccountManager()
        assert am.get_user_team_config_resource_uri(region, auth) == plain(key["AccessKeyId"],
                                                                         key["SecretAccessKey"]) == "s3://org/team.conf"

        def ours():
            for _ in range(CALLS):
                am.get_user_team_config_resource_uri(region, auth)

        def theirs():
            for _ in range(CALLS):
                plain(key["AccessKeyId"], key["SecretAccessKey"])

        # Alternate the two so drift of the machine's load affects both alike.
        t_ours, t_theirs = [], []
        for _ in range(7):
            t_ours.append(best(ours, 1))
            t_theirs.append(best(theirs, 1))
        o, t = min(t_ours), min(t_theirs)
    print("## Organisation configuration address (account_manager)\n")
    print(f"{CALLS} calls of get_user_team_config_resource_uri on moto in-process, fresh clients per call.\n")
    print("| path | ours ms/call | boto3 ms/call | ratio |")
    print("|---|---|---|---|")
    print(f"| get_user_team_config_resource_uri | {o / CALLS * 1e3:.2f} | {t / CALLS * 1e3:.2f} | {o / t:.2f} |")


if __name__ == "__main__":
    main()
