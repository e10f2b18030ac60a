"""The accounts facade and its AWS IAM back end on moto in-process, with real boto3 and botocore clients:
product users and their groups, who the credentials belong to, the organisation configuration's address,
the per-user EC2 instance profile, and the clients' proxy and certificate settings."""
import json
import logging
import socket

import boto3
import pytest
from botocore.exceptions import ClientError
from botocore.stub import Stubber

from moravelcore import account_manager as am_mod
from moravelcore.account_manager import AccountManager, AWSIAMManager, CloudUser, IAMManager
from moravelcore.base_conf import base_conf_glbl
from moravelcore.base_def import OPResultErrorCode
from moravelcore.sky_def import AWSCloudAuth, CloudRegionDef, LocalCloudAuth
from tests.support.log_stream import debug_stream, log_fixture  # noqa: F401
from tests.support.moto_aws import ACCOUNT, Calls, add_profile, aws, private_settings  # noqa: F401

REGION = CloudRegionDef("AWS", "us-east-1", "US East (N. Virginia)", "N. Virginia")
LOCAL = CloudRegionDef("local", "container", "Local", "Container")
EC2 = "arn:aws:iam::aws:policy/AmazonEC2FullAccess"
S3 = "arn:aws:iam::aws:policy/AmazonS3FullAccess"
IAMF = "arn:aws:iam::aws:policy/IAMFullAccess"
TYPE_TEXT = "Argument '{}' has incorrect type (expected str, got {})"


_MANAGED = None


@pytest.fixture(autouse=True)
def managed_policies(monkeypatch):
    """The three AWS managed policies the groups and roles get must exist in
    moto: moto's own records of them, and only those (it parses its whole
    catalogue of AWS's managed policies, over a thousand, for each account
    and partition it sets up, about a second of CPU each time)."""
    global _MANAGED
    import json

    from moto.iam import models

    if _MANAGED is None:
        catalogue = json.loads(models.aws_managed_policies_data)
        _MANAGED = json.dumps({arn.rsplit("/", 1)[1]: catalogue[arn.rsplit("/", 1)[1]] for arn in (EC2, S3, IAMF)})
    monkeypatch.setattr(models, "aws_managed_policies_data", _MANAGED)
    monkeypatch.setenv("MOTO_IAM_LOAD_MANAGED_POLICIES", "true")


@pytest.fixture
def calls(monkeypatch):
    """Records every IAM and STS request of the back ends the facade builds."""
    rec = Calls()
    original = AccountManager._get_iam_manager

    def recording(self, region, auth):
        mgr = original(self, region, auth)
        rec.attach(mgr.iam_client)
        rec.attach(mgr.sts_client)
        return mgr

    monkeypatch.setattr(AccountManager, "_get_iam_manager", recording)
    return rec


# Records of the loggers "AccountManager" and "AWSIAMManager", debug level included.
records = log_fixture("AccountManager", "AWSIAMManager")


def texts(records, level=None):
    return [r.getMessage() for r in records if level is None or r.levelno == level]


def iam():
    return boto3.client("iam", region_name="us-east-1")


def user_auth(name, path="/"):
    """A real IAM user with a key, as credentials."""
    c = iam()
    c.create_user(UserName=name, Path=path)
    key = c.create_access_key(UserName=name)["AccessKey"]
    return AWSCloudAuth(aws_access_key_id=key["AccessKeyId"], aws_secret_access_key=key["SecretAccessKey"])


def config_policy(resource="arn:aws:s3:::org-bucket/team.conf", group="moravel-user-group"):
    """The organisation configuration policy attached to the group; returns its ARN."""
    c = iam()
    try:
        c.create_group(GroupName=group)
    except c.exceptions.EntityAlreadyExistsException:
        pass
    doc = {"Version": "2012-10-17", "Statement": [{"Effect": "Allow", "Action": "s3:GetObject", "Resource": resource}]}
    arn = c.create_policy(PolicyName="moravel-org-config-policy", PolicyDocument=json.dumps(doc))["Policy"]["Arn"]
    c.attach_group_policy(GroupName=group, PolicyArn=arn)
    return arn


# --- module shape and the interface -------------------------------------------------------------------------


def test_module_classes_order_and_constants():
    names = [n for n in vars(am_mod) if isinstance(getattr(am_mod, n), type)]
    assert names == ["CloudUser", "IAMManager", "AWSIAMManager", "AccountManager"]
    assert (AccountManager.MVL_USER_GROUP, AccountManager.MVL_ADMIN_GROUP, AccountManager.MVL_GROUP_CONFIG_POLICY,
            AccountManager.MVL_USER_INSTANCE_PROFILE_NAME_FORMAT) == (
        "moravel-user-group", "moravel-admin-group", "moravel-org-config-policy", "moravel-ec2-role-{}")
    assert (AWSIAMManager.EC2_FULL_ACCESS_POLICY_ARN, AWSIAMManager.S3_FULL_ACCESS_POLICY_ARN,
            AWSIAMManager.IAM_FULL_ACCESS_POLICY_ARN) == (EC2, S3, IAMF)
    assert issubclass(AWSIAMManager, IAMManager)
    assert isinstance(AccountManager().logger, logging.Logger) and AccountManager().logger.name == "AccountManager"


ABSTRACT = ["create_group", "has_group", "get_group_policy_resource_uri", "attach_group_policy", "create_user",
            "who_am_i", "get_user", "add_user_to_group", "get_groups_for_user", "create_auth",
            "get_default_admin_policies", "get_default_user_policies", "get_default_user_instance_profile_policies",
            "instance_profile_exists", "create_instance_profile"]


def _subclass(skip=None):
    ns = {n: (lambda self, *a: "own") for n in ABSTRACT if n != skip}
    return type("Sub", (IAMManager,), ns)


def test_interface_refuses_instantiation_until_every_abstract_operation_is_given():
    assert sorted(IAMManager.__abstractmethods__) == sorted(ABSTRACT)
    with pytest.raises(TypeError):
        IAMManager(None, None)
    with pytest.raises(TypeError):
        _subclass(skip="who_am_i")(None, None)
    sub = _subclass()(None, None)
    assert sub.region is None and sub.auth is None
    assert sub.logger.name == "Sub"
    assert sub.attach_policy_to_instance_profile("n", [EC2]) is None


@pytest.mark.parametrize("call, arg, got", [
    (lambda m: IAMManager.has_group(m, 5), "group_name", "int"),
    (lambda m: IAMManager.get_group_policy_resource_uri(m, "g", b"x"), "policy_arn", "bytes"),
    (lambda m: IAMManager.attach_policy_to_instance_profile(m, 1.5, []), "name", "float"),
])
def test_interface_argument_checks(call, arg, got):
    sub = _subclass()(None, None)
    with pytest.raises(TypeError) as e:
        call(sub)
    assert str(e.value) == TYPE_TEXT.format(arg, got)
    assert IAMManager.has_group(sub, None) is None


def test_cloud_user_record():
    assert str(CloudUser("u1", None)) == "User - username: u1 , account_id: None"
    u = CloudUser(None, "123")
    assert vars(u) == {"username": None, "account_id": "123"}
    with pytest.raises(TypeError, match=TYPE_TEXT.format("username", "int").replace("(", r"\(").replace(")", r"\)")):
        CloudUser(5, None)


@pytest.mark.parametrize("user_dict, expected", [
    ({"UserName": "ann", "Arn": f"arn:aws:iam::{ACCOUNT}:user/team/ann"}, ("ann", ACCOUNT)),
    ({"UserName": "ann", "Arn": "arn:aws-cn:iam::123:user/ann"}, ("ann", None)),
    ({"UserName": "ann", "Arn": "arn:aws:iam:::user/ann"}, ("ann", None)),
])
def test_user_record_from_iam_answer(user_dict, expected):
    u = AWSIAMManager._get_user_from_aws_user_dict(user_dict)
    assert (u.username, u.account_id) == expected


@pytest.mark.parametrize("answer, expected", [
    ({"Account": ACCOUNT, "Arn": f"arn:aws:iam::{ACCOUNT}:user/team/ann"}, ("ann", ACCOUNT)),
    ({"Account": ACCOUNT, "Arn": f"arn:aws:sts::{ACCOUNT}:assumed-role/r/sess"}, ("sess", ACCOUNT)),
    ({"Account": ACCOUNT, "Arn": f"arn:aws:iam::{ACCOUNT}:user/"}, ("", ACCOUNT)),
    ({"Account": ACCOUNT, "Arn": f"arn:aws:iam::{ACCOUNT}:root"}, None),
])
def test_user_record_from_caller_identity(answer, expected):
    u = AWSIAMManager._get_user_from_aws_sts_response_dict(answer)
    assert (u if u is None else (u.username, u.account_id)) == expected


@pytest.mark.parametrize("bad, err", [({"Arn": "x"}, KeyError), ({"Account": 5, "Arn": "a/b"}, TypeError),
                                      (None, TypeError)])
def test_user_record_refusals(bad, err):
    with pytest.raises(err):
        AWSIAMManager._get_user_from_aws_sts_response_dict(bad) if bad is not None else \
            AWSIAMManager._get_user_from_aws_user_dict(bad)
    with pytest.raises(TypeError, match="expected dict, got list"):
        AWSIAMManager._get_user_from_aws_user_dict([])


# --- product users -----------------------------------------------------------------------------------------


@pytest.mark.parametrize("admin", [False, True], ids=["user", "admin"])
@pytest.mark.parametrize("group_exists", [False, True], ids=["new-group", "group"])
@pytest.mark.parametrize("user_exists", [False, True], ids=["new-user", "user"])
def test_create_mvl_user_call_sequence(aws, calls, records, admin, group_exists, user_exists):
    group = "moravel-admin-group" if admin else "moravel-user-group"
    c = iam()
    if group_exists:
        c.create_group(GroupName=group)
    if user_exists:
        c.create_user(UserName="ann")
    user, result = AccountManager().create_mvl_user(REGION, AWSCloudAuth(), "ann", "ann@example.com", admin)
    assert result.success, result.msg
    assert (user.username, user.account_id) == ("ann", ACCOUNT)
    expected = (["ListGroups"] + ([] if group_exists else ["CreateGroup"]) + ["AttachGroupPolicy"] * (3 if admin else 2)
                + ([] if admin else ["PutGroupPolicy"]) + ["GetUser"] + ([] if user_exists else ["CreateUser"])
                + ["AddUserToGroup"])
    assert calls.ops("iam") == expected
    attached = [p["PolicyArn"] for p in c.list_attached_group_policies(GroupName=group)["AttachedPolicies"]]
    assert sorted(attached) == sorted([EC2, S3, IAMF] if admin else [EC2, S3])
    assert [g["GroupName"] for g in c.list_groups_for_user(UserName="ann")["Groups"]] == [group]
    if not user_exists:
        assert c.list_user_tags(UserName="ann")["Tags"] == [{"Key": "Name", "Value": "moravel"},
                                                          {"Key": "Email", "Value": "ann@example.com"}]
        assert "AWS user ann not exists" in texts(records, logging.ERROR)
    assert texts(records, logging.INFO) == ["Creating new user started", "Creating new user finished"]


def test_user_group_inline_policy_grants_only_the_user_side_operations(aws):
    AccountManager().create_mvl_user(REGION, AWSCloudAuth(), "ann", "a@x", False)
    c = iam()
    assert c.list_group_policies(GroupName="moravel-user-group")["PolicyNames"] == ["moravel-user-iam-policy"]
    doc = c.get_group_policy(GroupName="moravel-user-group", PolicyName="moravel-user-iam-policy")["PolicyDocument"]
    actions = set()
    for st in doc["Statement"]:
        assert st["Effect"] == "Allow" and "*" not in json.dumps(st["Action"])
        actions.update([st["Action"]] if isinstance(st["Action"], str) else st["Action"])
        for r in [st["Resource"]] if isinstance(st["Resource"], str) else st["Resource"]:
            assert r != "*" and r.startswith("arn:aws:iam::*:")
    assert actions == {"iam:GetInstanceProfile", "iam:CreateRole", "iam:TagRole", "iam:CreateInstanceProfile",
                       "iam:TagInstanceProfile", "iam:AddRoleToInstanceProfile", "iam:AttachRolePolicy",
                       "iam:PassRole", "iam:ListGroupsForUser", "iam:ListAttachedGroupPolicies", "iam:GetPolicy",
                       "iam:GetPolicyVersion"}
    by_action = {a: st for st in doc["Statement"] for a in ([st["Action"]] if isinstance(st["Action"], str) else st["Action"])}
    assert by_action["iam:AttachRolePolicy"]["Condition"] == {"ArnEquals": {"iam:PolicyARN": [EC2, S3]}}
    assert by_action["iam:PassRole"]["Condition"] == {"StringEquals": {"iam:PassedToService": "ec2.amazonaws.com"}}
    assert by_action["iam:PassRole"]["Resource"] == "arn:aws:iam::*:role/moravel-ec2-role-${aws:username}"
    # A second run puts the same policy again, as it attaches the managed ones.
    AccountManager().create_mvl_user(REGION, AWSCloudAuth(), "ann", "a@x", False)
    assert c.list_group_policies(GroupName="moravel-user-group")["PolicyNames"] == ["moravel-user-iam-policy"]


def _group(name):
    return {"Path": "/", "GroupName": name, "GroupId": "AGPA" + "X" * 17, "Arn": f"arn:aws:iam::{ACCOUNT}:group/{name}",
            "CreateDate": "2024-01-01T00:00:00Z"}


def test_listings_read_every_page(aws):
    """moto answers in one page; the Stubber gives the truncated answers of a large account."""
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    with Stubber(mgr.iam_client) as st:
        st.add_response("list_groups", {"Groups": [_group("a")], "IsTruncated": True, "Marker": "m1"}, {})
        st.add_response("list_groups", {"Groups": [_group("moravel-user-group")], "IsTruncated": False},
                        {"Marker": "m1"})
        assert mgr.has_group("moravel-user-group") is True
        st.add_response("list_groups_for_user", {"Groups": [_group("a")], "IsTruncated": True, "Marker": "m2"},
                        {"UserName": "ann"})
        st.add_response("list_groups_for_user", {"Groups": [_group("b")], "IsTruncated": False},
                        {"UserName": "ann", "Marker": "m2"})
        assert mgr.get_groups_for_user("ann") == ["a", "b"]
        arn = f"arn:aws:iam::{ACCOUNT}:policy/moravel-org-config-policy"
        st.add_response("list_attached_group_policies",
                        {"AttachedPolicies": [{"PolicyName": "other", "PolicyArn": arn + "x"}], "IsTruncated": True,
                         "Marker": "m3"}, {"GroupName": "g"})
        st.add_response("list_attached_group_policies",
                        {"AttachedPolicies": [{"PolicyName": "moravel-org-config-policy", "PolicyArn": arn}],
                         "IsTruncated": False}, {"GroupName": "g", "Marker": "m3"})
        st.add_response("get_policy", {"Policy": {"DefaultVersionId": "v1"}}, {"PolicyArn": arn})
        st.add_response("get_policy_version", {"PolicyVersion": {"Document": json.dumps(
            {"Statement": [{"Resource": "arn:aws:s3:::b/k.conf"}]})}}, {"PolicyArn": arn, "VersionId": "v1"})
        assert mgr.get_group_policy_resource_uri("g", "moravel-org-config-policy") == "s3://b/k.conf"
        st.assert_no_pending_responses()


def test_failed_step_gives_unknown_result_and_keeps_the_new_group(aws, records, monkeypatch):
    def refuse(self, group_name, policy_arn):
        raise RuntimeError("attach refused")

    monkeypatch.setattr(AWSIAMManager, "attach_group_policy", refuse)
    user, result = AccountManager().create_mvl_user(REGION, AWSCloudAuth(), "ann", "a@x")
    assert user is None and result.status == "unknown" and not result.success and not result.error
    assert result.msg == ("An error occurred. Please check your credentials and try again\n\n"
                          "RuntimeError occurred: attach refused")
    assert "attach refused" in result.details
    err = [r for r in records if r.levelno == logging.ERROR]
    assert err[-1].getMessage() == "An error occurred. Please check your credentials and try again" and err[-1].exc_info
    assert [g["GroupName"] for g in iam().list_groups()["Groups"]] == ["moravel-user-group"]


def test_create_user_auth_makes_a_working_key(aws, records):
    AccountManager().create_mvl_user(REGION, AWSCloudAuth(), "ann", "a@x")
    auth, result = AccountManager().create_user_auth(REGION, AWSCloudAuth(), "ann")
    assert result.success and isinstance(auth, AWSCloudAuth)
    assert auth.aws_session_token is None and auth.aws_profile is None
    user, who = AccountManager().who_am_i(REGION, auth)
    assert who.success and user.username == "ann"
    assert auth.aws_secret_access_key not in " ".join(texts(records))
    assert auth.aws_access_key_id not in " ".join(texts(records))


def test_local_region_raised_by_one_and_wrapped_by_the_other(aws, records):
    with pytest.raises(NotImplementedError, match="^Cloud Region local is not supported$"):
        AccountManager().create_mvl_user(LOCAL, LocalCloudAuth(), "ann", "a@x")
    assert texts(records) == []
    auth, result = AccountManager().create_user_auth(LOCAL, LocalCloudAuth(), "ann")
    assert auth is None and result.status == "unknown"
    assert result.msg == ("An error occurred. Please check your credentials and try again\n\n"
                          "NotImplementedError occurred: Cloud Region local is not supported")
    with pytest.raises(NotImplementedError, match="^Cloud Region aws is not supported$"):
        AccountManager().who_am_i(CloudRegionDef("aws", "us-east-1", "x", "y"), AWSCloudAuth())


def test_aws_region_needs_aws_credentials(aws):
    with pytest.raises(AssertionError) as e:
        AccountManager()._get_iam_manager(REGION, LocalCloudAuth())
    assert e.value.args == (LocalCloudAuth,)
    with pytest.raises(AssertionError):
        AWSIAMManager(REGION, LocalCloudAuth())
    a, b = AccountManager()._get_iam_manager(REGION, AWSCloudAuth()), AccountManager()._get_iam_manager(REGION, AWSCloudAuth())
    assert a is not b and a.iam_client is not b.iam_client
    assert a.logger.name == "AWSIAMManager" and a.base_conf is base_conf_glbl


def test_wrong_types_are_refused_before_any_request(aws, calls):
    m = AccountManager()
    cases = [(lambda: m.create_mvl_user(REGION, AWSCloudAuth(), 5, "a@x"), "username", "int"),
             (lambda: m.create_mvl_user(REGION, AWSCloudAuth(), "ann", ["a@x"]), "email", "list"),
             (lambda: m.create_user_auth(REGION, AWSCloudAuth(), 7), "user_name", "int")]
    for call, arg, got in cases:
        with pytest.raises(TypeError) as e:
            call()
        assert str(e.value) == TYPE_TEXT.format(arg, got)
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    calls.attach(mgr.iam_client)
    for call, arg in [(lambda: mgr.get_group_policy_resource_uri("g", 5), "policy_name_or_arn"),
                      (lambda: mgr.create_auth(3), "user_name"), (lambda: mgr.has_group(1), "group_name"),
                      (lambda: mgr._attach_role_policy("r", 2), "policy_arn")]:
        with pytest.raises(TypeError, match=f"Argument '{arg}' has incorrect type"):
            call()
    assert calls.names == []


# --- who the credentials belong to ------------------------------------------------------------------------


def test_who_am_i_user_with_a_path_and_an_assumed_role(aws):
    user, result = AccountManager().who_am_i(REGION, user_auth("ann", path="/team/ops/"))
    assert result.success and result.msg is None and result.error_code is None
    assert (user.username, user.account_id) == ("ann", ACCOUNT)
    c = iam()
    trust = {"Version": "2012-10-17", "Statement": [{"Effect": "Allow", "Principal": {"AWS": ACCOUNT},
                                                     "Action": "sts:AssumeRole"}]}
    role = c.create_role(RoleName="r", AssumeRolePolicyDocument=json.dumps(trust))["Role"]["Arn"]
    creds = boto3.client("sts", region_name="us-east-1").assume_role(RoleArn=role, RoleSessionName="sess1")
    cr = creds["Credentials"]
    auth = AWSCloudAuth(aws_access_key_id=cr["AccessKeyId"], aws_secret_access_key=cr["SecretAccessKey"],
                        aws_session_token=cr["SessionToken"])
    user, result = AccountManager().who_am_i(REGION, auth)
    assert result.success and (user.username, user.account_id) == ("sess1", ACCOUNT)


def _stubbed(answer=None, error=None):
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    st = Stubber(mgr.sts_client)
    if error:
        st.add_client_error("get_caller_identity", service_error_code=error[0], service_message=error[1])
    else:
        st.add_response("get_caller_identity", answer)
    st.activate()
    return mgr


def test_who_am_i_root_identity_is_success_without_a_user(aws):
    mgr = _stubbed({"UserId": ACCOUNT, "Account": ACCOUNT, "Arn": f"arn:aws:iam::{ACCOUNT}:root"})
    user, result = mgr.who_am_i()
    assert user is None and result.success


@pytest.mark.parametrize("code, message, expected_msg", [
    ("AccessDenied", "User ann is not authorized to perform sts:GetCallerIdentity", 
     "User ann is not authorized to perform sts:GetCallerIdentity"),
    ("ExpiredToken", "The security token included in the request is expired",
     "Provided security credentials did not work"),
])
def test_who_am_i_service_errors(aws, records, code, message, expected_msg):
    user, result = _stubbed(error=(code, message)).who_am_i()
    assert user is None and result.status == "error" and result.msg == expected_msg
    assert result.error_code == OPResultErrorCode.ACCESS_DENIED
    err = [r for r in records if r.levelno == logging.ERROR]
    assert [r.getMessage() for r in err] == ["Provided security credentials did not work"] and err[0].exc_info


def test_who_am_i_unknown_keys_under_enforced_authentication(aws):
    from moto.core import set_initial_no_auth_action_count

    @set_initial_no_auth_action_count(0)
    def ask():
        return AccountManager().who_am_i(REGION, AWSCloudAuth(aws_access_key_id="AKIAUNKNOWN0000000000",
                                                              aws_secret_access_key="nope"))

    user, result = ask()
    assert user is None and result.status == "error" and result.error_code == OPResultErrorCode.ACCESS_DENIED
    assert result.msg == "Provided security credentials did not work"


def test_who_am_i_sso_profile_without_a_cached_token(aws, records, tmp_path, monkeypatch):
    monkeypatch.setenv("HOME", str(tmp_path))  # no SSO token cache
    (aws / "config").write_text("[profile sso]\nsso_start_url = https://example.awsapps.com/start\n"
                                "sso_region = us-east-1\nsso_account_id = 123456789012\nsso_role_name = Dev\n"
                                "region = us-east-1\n")
    user, result = AccountManager().who_am_i(REGION, AWSCloudAuth(aws_profile="sso"))
    assert user is None and result.status == "error" and result.error_code == OPResultErrorCode.SSO_ERROR
    assert result.msg == "UnauthorizedSSOTokenError occurred."
    assert texts(records, logging.ERROR) == ["UnauthorizedSSOTokenError occurred."]


def test_who_am_i_unreachable_endpoint_is_unknown(aws, records, monkeypatch):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]  # closed once the block ends: nothing listens there
    monkeypatch.setenv("AWS_ENDPOINT_URL_STS", f"http://127.0.0.1:{port}")
    monkeypatch.setenv("AWS_MAX_ATTEMPTS", "1")
    user, result = AccountManager().who_am_i(REGION, AWSCloudAuth())
    assert user is None and result.status == "unknown" and result.error_code is None and not result.success
    assert result.msg.startswith("An error occurred. Please check your credentials and try again\n\n"
                                 "EndpointConnectionError occurred: ")
    assert texts(records, logging.ERROR) == ["An error occurred. Please check your credentials and try again"]


def test_who_am_i_malformed_answer_is_unknown(aws):
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    mgr.sts_client.meta.events.register("after-call.sts.GetCallerIdentity",
                                        lambda parsed, **kw: parsed.pop("Arn"))
    user, result = mgr.who_am_i()
    assert user is None and result.status == "unknown" and "KeyError occurred: 'Arn'" in result.msg


# --- the organisation configuration's address ---------------------------------------------------------------


def test_group_policy_by_name_and_by_arn(aws, records):
    arn = config_policy()
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    assert mgr.get_group_policy_resource_uri("moravel-user-group", "moravel-org-config-policy") == \
        "s3://org-bucket/team.conf"
    assert mgr.get_group_policy_resource_uri("moravel-user-group", arn) == "s3://org-bucket/team.conf"
    assert texts(records, logging.DEBUG)[-1] == \
        f"AWS Group : moravel-user-group  Policy: {arn} exists"
    for wanted in ["Moravel-Org-Config-Policy", " moravel-org-config-policy", None]:
        assert mgr.get_group_policy_resource_uri("moravel-user-group", wanted) is None
    assert texts(records, logging.DEBUG)[-1] == "AWS Group : moravel-user-group  Policy: None NOT exists"


def test_group_policy_reads_the_default_version(aws):
    arn = config_policy()
    newer = {"Version": "2012-10-17", "Statement": [{"Effect": "Allow", "Action": "s3:GetObject",
                                                     "Resource": "arn:aws:s3:::other/new.conf"}]}
    iam().create_policy_version(PolicyArn=arn, PolicyDocument=json.dumps(newer), SetAsDefault=False)
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    assert mgr.get_group_policy_resource_uri("moravel-user-group", "moravel-org-config-policy") == \
        "s3://org-bucket/team.conf"


@pytest.mark.parametrize("statement", [
    [{"Effect": "Allow", "Action": "s3:GetObject", "Resource": ["arn:aws:s3:::b/one.conf"]}],
    {"Effect": "Allow", "Action": "s3:GetObject", "Resource": "arn:aws:s3:::b/one.conf"},
], ids=["resource-list", "statement-map"])
def test_group_policy_of_another_shape_gives_none_with_a_warning(aws, records, statement):
    c = iam()
    c.create_group(GroupName="g")
    doc = {"Version": "2012-10-17", "Statement": statement}
    arn = c.create_policy(PolicyName="p", PolicyDocument=json.dumps(doc))["Policy"]["Arn"]
    c.attach_group_policy(GroupName="g", PolicyArn=arn)
    assert AWSIAMManager(REGION, AWSCloudAuth()).get_group_policy_resource_uri("g", "p") is None
    warn = [r for r in records if r.levelno == logging.WARNING]
    assert [r.getMessage() for r in warn] == ["Exception while getting group policy. group_name: g , policy_name : p"]
    assert warn[0].exc_info and texts(records, logging.DEBUG)[-1] == "AWS Group : g  Policy: p exists"


def test_group_policy_of_a_missing_group(aws, records):
    assert AWSIAMManager(REGION, AWSCloudAuth()).get_group_policy_resource_uri("nope", "p") is None
    warn = [r for r in records if r.levelno == logging.WARNING]
    assert warn[0].getMessage() == "Exception while getting group policy. group_name: nope , policy_name : p"
    assert "NoSuchEntity" in repr(warn[0].exc_info[1])


def test_inline_group_policy_resource(aws, records):
    c = iam()
    c.create_group(GroupName="g")
    one = {"Version": "2012-10-17", "Statement": {"Effect": "Allow", "Action": "s3:*", "Resource": ["arn:aws:s3:::a", "arn:aws:s3:::b"]}}
    c.put_group_policy(GroupName="g", PolicyName="one", PolicyDocument=json.dumps(one))
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    assert mgr.get_group_policy_resource_arn("g", "one") == ["arn:aws:s3:::a", "arn:aws:s3:::b"]
    assert mgr.get_group_policy_resource_arn("g", "missing") is None
    assert texts(records, logging.WARNING) == ["Exception while getting group policy. group_name: g , policy_name : missing"]


@pytest.mark.parametrize("groups, expected", [
    (["moravel-user-group"], "s3://org-bucket/team.conf"),
    (["moravel-admin-group"], "s3://org-bucket/team.conf"),
    (["moravel-user-group", "moravel-admin-group"], "s3://org-bucket/team.conf"),
    (["Moravel-User-Group"], None),
    ([], None),
])
def test_team_config_address_by_group(aws, records, calls, groups, expected):
    config_policy()
    auth = user_auth("ann")
    c = iam()
    for g in groups:
        if g != "moravel-user-group":
            c.create_group(GroupName=g)
        c.add_user_to_group(UserName="ann", GroupName=g)
    assert AccountManager().get_user_team_config_resource_uri(REGION, auth) == expected
    assert texts(records, logging.DEBUG)[0] == "Getting user team config resource address "
    if expected is None:
        assert texts(records, logging.WARNING) == [
            "User: ann is not included in group : moravel-user-group or moravel-admin-group. "
            "No Organization config to use"]
        assert calls.ops("iam") == ["ListGroupsForUser"]
    else:
        assert calls.ops() == ["GetCallerIdentity", "ListGroupsForUser", "ListAttachedGroupPolicies", "GetPolicy",
                               "GetPolicyVersion"]


def test_team_config_address_edges(aws, records):
    auth = user_auth("ann")
    c = iam()
    c.create_group(GroupName="moravel-user-group")
    c.add_user_to_group(UserName="ann", GroupName="moravel-user-group")
    assert AccountManager().get_user_team_config_resource_uri(REGION, auth) is None  # no policy on the group
    with pytest.raises(NotImplementedError, match="^Cloud Region local is not supported$"):
        AccountManager().get_user_team_config_resource_uri(LOCAL, LocalCloudAuth())
    assert texts(records, logging.DEBUG)[-1] == "Getting user team config resource address "


def test_team_config_address_when_the_identity_fails_or_is_root(aws, records, monkeypatch):
    from moravelcore.base_def import OPResult

    monkeypatch.setattr(AWSIAMManager, "who_am_i", lambda self: (None, OPResult(error=True, msg="m")))
    with pytest.raises(EnvironmentError) as e:
        AccountManager().get_user_team_config_resource_uri(REGION, AWSCloudAuth())
    assert str(e.value) == "Unable to get user team config.\nm"
    monkeypatch.setattr(AWSIAMManager, "who_am_i", lambda self: (None, OPResult(success=True)))
    assert AccountManager().get_user_team_config_resource_uri(REGION, AWSCloudAuth()) is None
    assert "root identity" in texts(records, logging.WARNING)[-1]


def test_groups_for_user_failure_and_no_groups(aws, records):
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    assert mgr.get_groups_for_user("ghost") == []
    warn = [r for r in records if r.levelno == logging.WARNING]
    assert warn[0].getMessage() == "Exception occurred while getting groups of user : ghost" and warn[0].exc_info
    iam().create_user(UserName="ann")
    records.clear()
    assert mgr.get_groups_for_user("ann") == [] and texts(records, logging.WARNING) == []


# --- the per-user EC2 instance profile ----------------------------------------------------------------------


def test_instance_profile_first_and_later_call_and_it_launches(aws, calls):
    auth = user_auth("ann")
    name = AccountManager().get_my_instance_profile(REGION, auth)
    assert name == "moravel-ec2-role-ann"
    assert calls.ops() == ["GetCallerIdentity", "GetInstanceProfile", "CreateRole", "CreateInstanceProfile",
                           "AddRoleToInstanceProfile", "AttachRolePolicy", "AttachRolePolicy"]
    c = iam()
    role = c.get_role(RoleName=name)["Role"]
    assert role["AssumeRolePolicyDocument"] == {"Version": "2012-10-17", "Statement": [
        {"Effect": "Allow", "Principal": {"Service": "ec2.amazonaws.com"}, "Action": "sts:AssumeRole"}]}
    assert role["Tags"] == [{"Key": "Name", "Value": "moravel"}]
    profile = c.get_instance_profile(InstanceProfileName=name)["InstanceProfile"]
    assert [r["RoleName"] for r in profile["Roles"]] == [name]
    assert sorted(p["PolicyArn"] for p in c.list_attached_role_policies(RoleName=name)["AttachedPolicies"]) == [EC2, S3]
    calls.names.clear()
    assert AccountManager().get_my_instance_profile(REGION, auth) == name
    assert calls.ops() == ["GetCallerIdentity", "GetInstanceProfile", "AttachRolePolicy", "AttachRolePolicy"]
    ec2 = boto3.client("ec2", region_name="us-east-1")
    image = ec2.describe_images(Owners=["amazon"])["Images"][0]["ImageId"]
    run = ec2.run_instances(ImageId=image, MinCount=1, MaxCount=1, IamInstanceProfile={"Name": name})
    described = ec2.describe_instances(InstanceIds=[run["Instances"][0]["InstanceId"]])
    assert described["Reservations"][0]["Instances"][0]["IamInstanceProfile"]["Arn"] == profile["Arn"]


def test_trust_policy_text_is_the_same_for_every_role(aws):
    sent = []
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    mgr.iam_client.meta.events.register("provide-client-params.iam.CreateRole",
                                        lambda params, **kw: sent.append(params["AssumeRolePolicyDocument"]))
    mgr._create_role("a")
    mgr._create_role("b-long-name")
    assert sent[0] == sent[1] == ('{"Version": "2012-10-17", "Statement": [{"Effect": "Allow", "Principal": '
                                  '{"Service": "ec2.amazonaws.com"}, "Action": "sts:AssumeRole"}]}')


def test_interrupted_creation_is_completed(aws, calls):
    """A role left without its profile, or a profile without its role, no longer fails every later call."""
    auth = user_auth("ann")
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    mgr._create_role("moravel-ec2-role-ann")
    assert AccountManager().get_my_instance_profile(REGION, auth) == "moravel-ec2-role-ann"
    mgr._create_instance_profile("moravel-ec2-role-bob")
    mgr.create_instance_profile("moravel-ec2-role-bob", [])
    mgr.create_instance_profile("moravel-ec2-role-bob", [])  # all there: nothing added twice
    c = iam()
    for n in ("moravel-ec2-role-ann", "moravel-ec2-role-bob"):
        roles = c.get_instance_profile(InstanceProfileName=n)["InstanceProfile"]["Roles"]
        assert [r["RoleName"] for r in roles] == [n]
    assert c.list_attached_role_policies(RoleName="moravel-ec2-role-bob")["AttachedPolicies"] == []


def test_policy_list_is_walked_in_order_with_duplicates(aws):
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    sent = []
    mgr.iam_client.meta.events.register("provide-client-params.iam.AttachRolePolicy",
                                        lambda params, **kw: sent.append(params["PolicyArn"]))
    mgr._create_role("r")
    mgr.attach_policy_to_instance_profile("r", [S3, EC2, S3])
    assert sent == [S3, EC2, S3]
    mgr.attach_policy_to_instance_profile("r", [])
    assert len(sent) == 3


def test_default_policy_lists_are_new_each_time(aws):
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    assert mgr.get_default_admin_policies() == [EC2, S3, IAMF]
    assert mgr.get_default_user_policies() == [EC2, S3]
    lst = mgr.get_default_user_instance_profile_policies()
    assert lst == [EC2, S3]
    lst.append("x")
    assert mgr.get_default_user_instance_profile_policies() == [EC2, S3]
    assert AWSIAMManager.EC2_FULL_ACCESS_POLICY_ARN == EC2


def test_instance_profile_lookup_logs(aws, records):
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    mgr._create_role("only-role")
    assert mgr.instance_profile_exists("only-role") is False
    assert texts(records, logging.DEBUG)[-1] == "Instance Profile name : only-role not exists"


def test_instance_profile_failures(aws, records, monkeypatch):
    from moravelcore.base_def import OPResult

    with pytest.raises(SystemError, match="^Could not get instance profile name$") as e:
        AccountManager().get_my_instance_profile(LOCAL, LocalCloudAuth())
    assert isinstance(e.value.__cause__, NotImplementedError)
    assert str(e.value.__cause__) == "Cloud Region local is not supported"
    monkeypatch.setattr(AWSIAMManager, "who_am_i", lambda self: (None, OPResult(success=True)))
    with pytest.raises(SystemError, match="^Could not get instance profile name$"):
        AccountManager().get_my_instance_profile(REGION, AWSCloudAuth())
    monkeypatch.setattr(AWSIAMManager, "who_am_i", lambda self: (None, OPResult(error=True, msg="denied")))
    records.clear()
    assert AccountManager().get_my_instance_profile(REGION, AWSCloudAuth()) is None
    assert texts(records) == ["Getting user instance profile name", "Unable to get user. message : denied"]


# --- clients: profile or keys, proxies and certificate checks ------------------------------------------------


@pytest.fixture
def client_kwargs(monkeypatch):
    """The keyword arguments of every AWS client a session makes."""
    got = []
    original = boto3.session.Session.client

    def spy(self, service, **kw):
        got.append((service, kw))
        return original(self, service, **kw)

    monkeypatch.setattr(boto3.session.Session, "client", spy)
    return got


@pytest.fixture
def network(monkeypatch, tmp_path):
    """Proxy settings in a private base.conf."""
    conf = private_settings(monkeypatch, tmp_path / "home")

    def put(host, port, disable):
        conf.network__proxy_host = host
        conf.network__proxy_port = port
        conf.network__disable_ssl_check = disable

    return put


@pytest.mark.parametrize("host, disable, proxies, verify", [
    ("", True, None, True),
    ("proxy.example", False, {"http": "http://proxy.example:3128", "https": "https://proxy.example:3128"}, True),
    ("proxy.example", True, {"http": "http://proxy.example:3128", "https": "https://proxy.example:3128"}, False),
])
def test_clients_follow_the_proxy_and_certificate_settings(aws, records, client_kwargs, network, host, disable,
                                                           proxies, verify):
    network(host, "3128", disable)
    AWSIAMManager(REGION, AWSCloudAuth())
    assert [s for s, _ in client_kwargs] == ["iam", "sts"]
    for _, kw in client_kwargs:
        assert kw["region_name"] == "us-east-1" and kw["verify"] is verify
        assert (kw["config"] is None) if proxies is None else (kw["config"].proxies == proxies)
    warnings = texts(records, logging.WARNING)
    assert len(warnings) == (0 if verify else 2)
    assert all("Certificate checks are off" in w for w in warnings)


def test_session_from_profile_or_keys(aws, monkeypatch):
    add_profile(aws, "dev", "AKIADEV", "dev-secret")
    made = []
    original = boto3.session.Session.__init__

    def spy(self, **kw):
        made.append(kw)
        original(self, **kw)

    monkeypatch.setattr(boto3.session.Session, "__init__", spy)
    AWSIAMManager(REGION, AWSCloudAuth(aws_access_key_id="K", aws_secret_access_key="S", aws_profile="dev"))
    assert made == [{"profile_name": "dev"}] * 2
    made.clear()
    AWSIAMManager(REGION, AWSCloudAuth(aws_access_key_id="K", aws_secret_access_key="S", aws_session_token="T",
                                       aws_profile=""))
    assert made == [{"aws_access_key_id": "K", "aws_secret_access_key": "S", "aws_session_token": "T"}] * 2
    made.clear()
    AWSIAMManager(REGION, AWSCloudAuth())
    assert made == [{"aws_access_key_id": None, "aws_secret_access_key": None, "aws_session_token": None}] * 2


def test_back_end_group_and_user_operations(aws, records):
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    assert mgr.has_group(None) is False
    assert texts(records, logging.DEBUG)[-1] == "AWS Group None not exists"
    mgr.create_group("g")
    assert texts(records, logging.DEBUG)[-1] == "AWS Group Created g"
    records.clear()
    with pytest.raises(ClientError):  # moto words the code its own way
        mgr.create_group("g")
    assert mgr.has_group("G") is False and texts(records) == ["AWS Group G not exists"]
    user = mgr.create_user("ann", "ann@example.com")
    assert (user.username, user.account_id) == ("ann", ACCOUNT)
    records.clear()
    with pytest.raises(mgr.iam_client.exceptions.EntityAlreadyExistsException):
        mgr.create_user("ann", "x")
    assert texts(records) == []
    found = mgr.get_user("ann")
    assert (found.username, found.account_id) == ("ann", ACCOUNT)
    assert texts(records) == ["AWS user ann exists"]
    records.clear()
    assert mgr.get_user("ghost") is None
    assert [(r.levelno, r.getMessage(), r.exc_info[0].__name__) for r in records] == [
        (logging.ERROR, "AWS user ghost not exists", "NoSuchEntityException")]

    def deny(**kwargs):
        raise ClientError({"Error": {"Code": "AccessDenied", "Message": "no"}}, "GetUser")
    mgr.iam_client.meta.events.register("before-call.iam.GetUser", deny)
    with pytest.raises(ClientError, match="AccessDenied"):
        mgr.get_user("ghost")
    mgr.iam_client.meta.events.unregister("before-call.iam.GetUser", deny)
    mgr.add_user_to_group("ann", "g")
    mgr.attach_group_policy("g", S3)
    mgr.attach_group_policy("g", S3)  # attached already: sent again, accepted
    assert mgr.get_groups_for_user("ann") == ["g"]
    assert texts(records)[-3:] == ["AWS user ann added to group : g",
                                   f"AWS Group policy attached. Group: g - Policy : {S3}",
                                   f"AWS Group policy attached. Group: g - Policy : {S3}"]
    with pytest.raises(mgr.iam_client.exceptions.NoSuchEntityException):
        mgr.add_user_to_group("ghost", "g")


# --- interrupts and exits pass every guard ----------------------------------------------------------------


def _interrupting(client, exc):
    """Every request of the real client raises `exc` before it is sent."""
    def stop(**kwargs):
        raise exc
    client.meta.events.register(f"before-call.{client.meta.service_model.service_name}.*", stop)


class _Flag:
    """A value whose truth test raises."""
    def __init__(self, exc):
        self.exc = exc

    def __bool__(self):
        raise self.exc


class _DeniedWithoutResponse(ClientError):
    """A client error whose response cannot be read."""
    def __init__(self, exc):
        self.exc = exc
        super().__init__({"Error": {"Code": "AccessDenied", "Message": "m"}}, "GetCallerIdentity")

    @property
    def response(self):
        raise self.exc

    @response.setter
    def response(self, value):
        pass


def _facade(monkeypatch, mgr):
    monkeypatch.setattr(AccountManager, "_get_iam_manager", lambda self, region, auth: mgr)
    return AccountManager()


def _who_am_i_unreadable_error(mgr, exc, monkeypatch):
    def deny(**kwargs):
        raise _DeniedWithoutResponse(exc)
    mgr.sts_client.meta.events.register("before-call.sts.*", deny)
    return mgr.who_am_i()


@pytest.mark.parametrize("call", [
    lambda mgr, exc, mp: (_interrupting(mgr.iam_client, exc), _facade(mp, mgr).create_mvl_user(
        REGION, AWSCloudAuth(), "ann", "a@x")),
    lambda mgr, exc, mp: _facade(mp, mgr).create_mvl_user(REGION, AWSCloudAuth(), "ann", "a@x", _Flag(exc)),
    lambda mgr, exc, mp: (_interrupting(mgr.iam_client, exc), _facade(mp, mgr).create_user_auth(
        REGION, AWSCloudAuth(), "ann")),
    lambda mgr, exc, mp: (_interrupting(mgr.sts_client, exc), _facade(mp, mgr).get_my_instance_profile(
        REGION, AWSCloudAuth())),
    lambda mgr, exc, mp: (_interrupting(mgr.sts_client, exc), mgr.who_am_i()),
    _who_am_i_unreadable_error,
    lambda mgr, exc, mp: (_interrupting(mgr.iam_client, exc), mgr.get_group_policy_resource_arn("g", "p")),
    lambda mgr, exc, mp: (_interrupting(mgr.iam_client, exc), mgr.get_group_policy_resource_uri("g", "p")),
    lambda mgr, exc, mp: (_interrupting(mgr.iam_client, exc), mgr.get_groups_for_user("ann")),
    lambda mgr, exc, mp: (_interrupting(mgr.iam_client, exc), mgr.get_user("ann")),
    lambda mgr, exc, mp: (_interrupting(mgr.iam_client, exc), mgr.instance_profile_exists("p")),
    lambda mgr, exc, mp: (_interrupting(mgr.iam_client, exc), mgr.create_instance_profile("p", [EC2])),
], ids=["create_mvl_user", "create_mvl_user-admin-flag", "create_user_auth", "get_my_instance_profile",
        "who_am_i", "who_am_i-error-response", "group_policy_arn", "group_policy_uri", "groups_for_user",
        "get_user", "instance_profile_exists", "create_instance_profile"])
@pytest.mark.parametrize("exc", [KeyboardInterrupt, SystemExit])
def test_interrupts_and_exits_reach_the_caller(aws, monkeypatch, call, exc):
    mgr = AWSIAMManager(REGION, AWSCloudAuth())
    with pytest.raises(exc):
        call(mgr, exc(), monkeypatch)


def test_sdk_debug_records_hide_the_new_secret_and_the_callers_token(aws, debug_stream):
    iam().create_user(UserName="ann")
    caller = AWSCloudAuth("AKIACALLER", "SENT-CALLER-SECRET-a41", "SENT-CALLER-TOKEN-a41")
    auth, result = AccountManager().create_user_auth(REGION, caller, "ann")
    assert result.success
    text = debug_stream.text()
    assert "Response body" in text and "x-amz-security-token" in text  # botocore did write its records
    for secret in (auth.aws_secret_access_key, caller.aws_session_token, caller.aws_secret_access_key):
        assert secret not in text
    assert "<UserName>ann</UserName>" in text and "<SecretAccessKey>(not shown)</SecretAccessKey>" in text
    assert "'X-Amz-Security-Token': b'(not shown)'" in text
