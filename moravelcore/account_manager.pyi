"""Types of moravelcore.account_manager; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import abc as _abc
from abc import abstractmethod
from moravelcore.base_def import OPResult
from moravelcore.sky_def import AWSCloudAuth, CloudAuth, CloudRegionDef
from typing import Any


class CloudUser:
    """A cloud user: CloudUser(username, account_id).
    Example:
        user = CloudUser("ann", "123456789012")
        user.username, user.account_id  # ('ann', '123456789012')
    """
    def __init__(self, username: str, account_id: Any) -> None: ...


class IAMManager(_abc.ABC):
    """A cloud's users, groups, policies and instance profiles: the abstract base, IAMManager(region,
    auth).
    Example:
        iam = AWSIAMManager(region, auth)
        iam.create_group("analysts")
        iam.add_user_to_group("ann", "analysts")
        iam.has_group("analysts"), iam.get_groups_for_user("ann")  # (True, ['analysts'])
        iam.get_user("ann").username  # 'ann'
    """
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    @abstractmethod
    def create_group(self, group_name: str) -> None:
        """Creates the IAM group group_name. Returns None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            iam.has_group("analysts")  # True
        """
    @abstractmethod
    def has_group(self, group_name: str) -> bool:
        """True when the IAM group group_name exists.
        Example:
            AWSIAMManager(region, auth).has_group("admins")  # False
        """
    @abstractmethod
    def get_group_policy_resource_uri(self, group_name: str, policy_arn: str) -> str | None:
        """The address the group's policy names (the team configuration's S3 address), or None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.get_group_policy_resource_uri("moravel-user-group", "moravel-org-config-policy")  # 's3://org-bucket/team.conf'
            iam.get_group_policy_resource_uri("moravel-user-group", "another-policy")  # None
        """
    @abstractmethod
    def attach_group_policy(self, group_name: str, policy_arn: str) -> None:
        """Attaches the policy policy_arn to the group group_name. Returns None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            policy = "arn:aws:iam::123456789012:policy/moravel-org-config-policy"
            iam.attach_group_policy("analysts", policy)
            iam.get_group_policy_resource_uri("analysts", policy)  # 's3://org-bucket/team.conf'
        """
    @abstractmethod
    def create_user(self, user_name: str, email: str) -> CloudUser:
        """Creates the user user_name with email. Returns the new CloudUser.
        Example:
            iam = AWSIAMManager(region, auth)
            bob = iam.create_user("bob", "bob@example.com")
            bob.username, iam.get_user("bob").account_id == bob.account_id  # ('bob', True)
        """
    @abstractmethod
    def who_am_i(self) -> tuple[CloudUser | None, OPResult]:
        """(the CloudUser the credentials belong to, or None, OPResult); a failed query is an error result.
        Example:
            user, r = AWSIAMManager(region, auth).who_am_i()
            r.success, user.username  # (True, 'ann')
        """
    @abstractmethod
    def get_user(self, user_name: Any) -> CloudUser | None:
        """The CloudUser user_name, or None when the cloud has none of that name.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.get_user("ann").username, iam.get_user("nobody")  # ('ann', None)
        """
    @abstractmethod
    def add_user_to_group(self, user_name: str, group_name: str) -> None:
        """Adds the user user_name to the group group_name. Returns None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            iam.add_user_to_group("ann", "analysts")
            iam.get_groups_for_user("ann")  # ['analysts']
        """
    @abstractmethod
    def get_groups_for_user(self, user_name: str) -> list[str]:
        """The names of the groups of the user user_name.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.get_groups_for_user("ann"), iam.get_groups_for_user("nobody")  # ([], [])
        """
    @abstractmethod
    def create_auth(self, user_name: Any) -> CloudAuth:
        """New credentials for the user user_name (a new access key).
        Example:
            new = AWSIAMManager(region, auth).create_auth("ann")
            new.is_ready, new.aws_access_key_id != auth.aws_access_key_id  # (True, True)
        """
    @abstractmethod
    def get_default_admin_policies(self) -> list[str]:
        """The policy ARNs an administrators' group is given.
        Example:
            AWSIAMManager(region, auth).get_default_admin_policies()  # ['arn:aws:iam::aws:policy/AmazonEC2FullAccess', 'arn:aws:iam::aws:policy/AmazonS3FullAccess', 'arn:aws:iam::aws:policy/IAMFullAccess']
        """
    @abstractmethod
    def get_default_user_policies(self) -> list[str]:
        """The policy ARNs a users' group is given.
        Example:
            AWSIAMManager(region, auth).get_default_user_policies()  # ['arn:aws:iam::aws:policy/AmazonEC2FullAccess', 'arn:aws:iam::aws:policy/AmazonS3FullAccess']
        """
    @abstractmethod
    def get_default_user_instance_profile_policies(self) -> list[str]:
        """The policy ARNs a user's instance profile is given.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.get_default_user_instance_profile_policies() == iam.get_default_user_policies()  # True
        """
    @abstractmethod
    def instance_profile_exists(self, name: str) -> bool:
        """True when the instance profile name exists.
        Example:
            AWSIAMManager(region, auth).instance_profile_exists("moravel-ec2-role-ann")  # False
        """
    @abstractmethod
    def create_instance_profile(self, name: str, policy_arn_list: list[str]) -> None:
        """Creates the instance profile name with the policies policy_arn_list. Returns None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.instance_profile_exists("mvl-node")  # False
            iam.create_instance_profile("mvl-node", [])
            iam.instance_profile_exists("mvl-node")  # True
        """
    def attach_policy_to_instance_profile(self, name: str, policy_arn_list: list[str]) -> None:
        """Attaches the policies policy_arn_list to the instance profile name. Returns None.
        Example:
            import boto3
            iam = AWSIAMManager(region, auth)
            iam.create_instance_profile("mvl-node", [])
            iam.attach_policy_to_instance_profile("mvl-node", ["arn:aws:iam::123456789012:policy/moravel-org-config-policy"])
            [p["PolicyName"] for p in boto3.client("iam").list_attached_role_policies(RoleName="mvl-node")["AttachedPolicies"]]  # ['moravel-org-config-policy']
        """
    def put_user_group_policy(self, group_name: str, policy_name: str) -> Any:
        """Puts the inline policy policy_name on the group group_name.
        Example:
            import boto3
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            iam.put_user_group_policy("analysts", "moravel-user-iam-policy")
            doc = boto3.client("iam").get_group_policy(GroupName="analysts", PolicyName="moravel-user-iam-policy")["PolicyDocument"]
            doc["Statement"][0]["Resource"]  # ['arn:aws:iam::*:role/moravel-ec2-role-${aws:username}', 'arn:aws:iam::*:instance-profile/moravel-ec2-role-${aws:username}']
        """


class AWSIAMManager(IAMManager):
    """AWS IAM and STS through boto3: AWSIAMManager(region, auth).
    Example:
        iam = AWSIAMManager(region, auth)
        iam.create_group("analysts")
        iam.has_group("analysts"), iam.has_group("admins")  # (True, False)
    """
    EC2_FULL_ACCESS_POLICY_ARN: str
    S3_FULL_ACCESS_POLICY_ARN: str
    IAM_FULL_ACCESS_POLICY_ARN: str
    def __init__(self, region: CloudRegionDef, auth: CloudAuth) -> None: ...
    def create_group(self, group_name: str) -> None:
        """Creates the IAM group group_name. Returns None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            iam.has_group("analysts")  # True
        """
    def has_group(self, group_name: str) -> bool:
        """True when the IAM group group_name exists.
        Example:
            AWSIAMManager(region, auth).has_group("admins")  # False
        """
    def get_group_policy_resource_arn(self, group_name: str, policy_name: str) -> str | None:
        """The "Resource" of the group's inline policy policy_name (a text, or the list its statement
        gives) when its "Statement" is one statement; None, with a warning logged, when "Statement" is a
        list or the group has no inline policy of that name (the policies attached to it are not read).
        Example:
            import boto3, json
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            one = {"Effect": "Allow", "Action": "s3:GetObject", "Resource": "arn:aws:s3:::org-bucket/team.conf"}
            boto3.client("iam").put_group_policy(GroupName="analysts", PolicyName="read-index", PolicyDocument=json.dumps({"Version": "2012-10-17", "Statement": one}))
            iam.get_group_policy_resource_arn("analysts", "read-index")  # 'arn:aws:s3:::org-bucket/team.conf'
            iam.put_user_group_policy("analysts", "moravel-user-iam-policy")
            iam.get_group_policy_resource_arn("analysts", "moravel-user-iam-policy")  # None
        """
    def get_group_policy_resource_uri(self, group_name: str, policy_name_or_arn: str) -> str | None:  # pyright: ignore[reportIncompatibleMethodOverride]
        """The address the group's policy names (the team configuration's S3 address), or None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.get_group_policy_resource_uri("moravel-user-group", "moravel-org-config-policy")  # 's3://org-bucket/team.conf'
            iam.get_group_policy_resource_uri("moravel-user-group", "another-policy")  # None
        """
    def attach_group_policy(self, group_name: str, policy_arn: str) -> None:
        """Attaches the policy policy_arn to the group group_name. Returns None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            policy = "arn:aws:iam::123456789012:policy/moravel-org-config-policy"
            iam.attach_group_policy("analysts", policy)
            iam.get_group_policy_resource_uri("analysts", policy)  # 's3://org-bucket/team.conf'
        """
    def put_user_group_policy(self, group_name: str, policy_name: str) -> Any:
        """Puts the inline policy policy_name on the group group_name.
        Example:
            import boto3
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            iam.put_user_group_policy("analysts", "moravel-user-iam-policy")
            doc = boto3.client("iam").get_group_policy(GroupName="analysts", PolicyName="moravel-user-iam-policy")["PolicyDocument"]
            doc["Statement"][0]["Resource"]  # ['arn:aws:iam::*:role/moravel-ec2-role-${aws:username}', 'arn:aws:iam::*:instance-profile/moravel-ec2-role-${aws:username}']
        """
    def create_user(self, user_name: str, email: str) -> CloudUser:
        """Creates the user user_name with email. Returns the new CloudUser.
        Example:
            iam = AWSIAMManager(region, auth)
            bob = iam.create_user("bob", "bob@example.com")
            bob.username, iam.get_user("bob").account_id == bob.account_id  # ('bob', True)
        """
    def who_am_i(self) -> tuple[CloudUser | None, OPResult]:
        """(the CloudUser the credentials belong to, or None, OPResult); a failed query is an error result.
        Example:
            user, r = AWSIAMManager(region, auth).who_am_i()
            r.success, user.username  # (True, 'ann')
        """
    def get_user(self, user_name: Any) -> CloudUser | None:
        """The CloudUser user_name, or None when IAM has none of that name (logged as an error with
        the exception); any other failure of the request (access denied...) is raised.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.get_user("nobody") is None  # True
        """
    def add_user_to_group(self, user_name: str, group_name: str) -> None:
        """Adds the user user_name to the group group_name. Returns None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.create_group("analysts")
            iam.add_user_to_group("ann", "analysts")
            iam.get_groups_for_user("ann")  # ['analysts']
        """
    def get_groups_for_user(self, user_name: str) -> list[str]:
        """The names of the groups of the user user_name.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.get_groups_for_user("ann"), iam.get_groups_for_user("nobody")  # ([], [])
        """
    def create_auth(self, user_name: str) -> CloudAuth:
        """New credentials for the user user_name (a new access key).
        Example:
            new = AWSIAMManager(region, auth).create_auth("ann")
            new.is_ready, new.aws_access_key_id != auth.aws_access_key_id  # (True, True)
        """
    def get_default_admin_policies(self) -> list[str]:
        """The policy ARNs an administrators' group is given.
        Example:
            AWSIAMManager(region, auth).get_default_admin_policies()  # ['arn:aws:iam::aws:policy/AmazonEC2FullAccess', 'arn:aws:iam::aws:policy/AmazonS3FullAccess', 'arn:aws:iam::aws:policy/IAMFullAccess']
        """
    def get_default_user_policies(self) -> list[str]:
        """The policy ARNs a users' group is given.
        Example:
            AWSIAMManager(region, auth).get_default_user_policies()  # ['arn:aws:iam::aws:policy/AmazonEC2FullAccess', 'arn:aws:iam::aws:policy/AmazonS3FullAccess']
        """
    def get_default_user_instance_profile_policies(self) -> list[str]:
        """The policy ARNs a user's instance profile is given.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.get_default_user_instance_profile_policies() == iam.get_default_user_policies()  # True
        """
    def instance_profile_exists(self, name: str) -> bool:
        """True when the instance profile name exists.
        Example:
            AWSIAMManager(region, auth).instance_profile_exists("moravel-ec2-role-ann")  # False
        """
    def create_instance_profile(self, name: str, policy_arn_list: list[str]) -> None:
        """Creates the instance profile name with the policies policy_arn_list. Returns None.
        Example:
            iam = AWSIAMManager(region, auth)
            iam.instance_profile_exists("mvl-node")  # False
            iam.create_instance_profile("mvl-node", [])
            iam.instance_profile_exists("mvl-node")  # True
        """
    def attach_policy_to_instance_profile(self, name: str, policy_arn_list: list[str]) -> None:
        """Attaches the policies policy_arn_list to the instance profile name. Returns None.
        Example:
            import boto3
            iam = AWSIAMManager(region, auth)
            iam.create_instance_profile("mvl-node", [])
            iam.attach_policy_to_instance_profile("mvl-node", ["arn:aws:iam::123456789012:policy/moravel-org-config-policy"])
            [p["PolicyName"] for p in boto3.client("iam").list_attached_role_policies(RoleName="mvl-node")["AttachedPolicies"]]  # ['moravel-org-config-policy']
        """


class AccountManager:
    """Sets up the system's users in a cloud account, each call through the region's IAM back end.
    Example:
        user, r = AccountManager().who_am_i(region, auth)
        print(user.username if r.success and user else r.msg)
    """
    MVL_USER_GROUP: str
    MVL_ADMIN_GROUP: str
    MVL_GROUP_CONFIG_POLICY: str
    MVL_USER_INSTANCE_PROFILE_NAME_FORMAT: str
    MVL_USER_IAM_POLICY: str
    def __init__(self) -> None: ...
    def create_mvl_user(self, region: CloudRegionDef, auth: CloudAuth, username: str, email: str, is_mvl_admin: bool = False) -> tuple[CloudUser | None, OPResult]:
        """Makes username (with email) a user of the system: the users' group (the administrators' when
        is_mvl_admin) made when missing, its policies attached, the user made when missing and added
        to it. Returns (the CloudUser or None, OPResult).
        Example:
            user, r = AccountManager().create_mvl_user(region, auth, "bob", "bob@example.com")
            r.success, user.username  # (True, 'bob')
            iam = AWSIAMManager(region, auth)
            iam.get_groups_for_user("bob")  # ['moravel-user-group']
        """
    def create_user_auth(self, region: CloudRegionDef, auth: CloudAuth, user_name: str) -> tuple[AWSCloudAuth | None, OPResult]:
        """New credentials for user_name. Returns (the AWSCloudAuth or None, OPResult); a failure is an
        error result.
        Example:
            new, r = AccountManager().create_user_auth(region, auth, "ann")
            r.success, new.is_ready  # (True, True)
        """
    def who_am_i(self, region: CloudRegionDef, auth: CloudAuth) -> tuple[CloudUser | None, OPResult]:
        """(the CloudUser the credentials auth belong to, or None, OPResult).
        Example:
            user, r = AccountManager().who_am_i(region, auth)
            r.success, user.username  # (True, 'ann')
        """
    def get_user_team_config_resource_uri(self, region: CloudRegionDef, auth: CloudAuth) -> str | None:
        """The S3 address of the user's team configuration, from the policy of the user's group, or None.
        Raises EnvironmentError when the user cannot be told.
        Example:
            AccountManager().get_user_team_config_resource_uri(region, auth)  # 's3://org-bucket/team.conf'
        """
    def get_my_instance_profile(self, region: CloudRegionDef, auth: CloudAuth) -> str | None:
        """The name of the user's instance profile, made (or given its policies) as needed; None when the
        user cannot be told. Raises SystemError "Could not get instance profile name" on a failure.
        Example:
            import boto3
            AccountManager().get_my_instance_profile(region, auth)  # 'moravel-ec2-role-ann'
            [p["PolicyName"] for p in boto3.client("iam").list_attached_role_policies(RoleName="moravel-ec2-role-ann")["AttachedPolicies"]]  # ['AmazonEC2FullAccess', 'AmazonS3FullAccess']
        """
