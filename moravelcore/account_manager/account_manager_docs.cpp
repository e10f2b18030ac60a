// The docstrings of the cloud accounts and IAM: what help() and an editor's hover show, and
// what the stubs carry.
#include "account_manager_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::account_manager {

void add_account_manager_docs(py::module_& m) {
  document(m.attr("CloudUser"),
           {{"",
             "A cloud user: CloudUser(username, account_id).\n"
             "Example:\n"
             "    user = CloudUser(\"ann\", \"123456789012\")\n"
             "    user.username, user.account_id  # ('ann', '123456789012')"}});
  document(m.attr("IAMManager"),
           {{"",
             "A cloud's users, groups, policies and instance profiles: the abstract base, "
             "IAMManager(region,\n"
             "auth).\n"
             "Example:\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.create_group(\"analysts\")\n"
             "    iam.add_user_to_group(\"ann\", \"analysts\")\n"
             "    iam.has_group(\"analysts\"), iam.get_groups_for_user(\"ann\")  # (True, ['analysts'])\n"
             "    iam.get_user(\"ann\").username  # 'ann'"},
            {"create_group", "Creates the IAM group group_name. Returns None."},
            {"has_group", "True when the IAM group group_name exists."},
            {"get_group_policy_resource_uri",
             "The address the group's policy names (the team configuration's S3 address), or None."},
            {"attach_group_policy",
             "Attaches the policy policy_arn to the group group_name. Returns None."},
            {"create_user", "Creates the user user_name with email. Returns the new CloudUser."},
            {"who_am_i",
             "(the CloudUser the credentials belong to, or None, OPResult); a failed query is an error "
             "result."},
            {"get_user", "The CloudUser user_name, or None when the cloud has none of that name."},
            {"add_user_to_group", "Adds the user user_name to the group group_name. Returns None."},
            {"get_groups_for_user", "The names of the groups of the user user_name."},
            {"create_auth", "New credentials for the user user_name (a new access key)."},
            {"get_default_admin_policies", "The policy ARNs an administrators' group is given."},
            {"get_default_user_policies", "The policy ARNs a users' group is given."},
            {"get_default_user_instance_profile_policies",
             "The policy ARNs a user's instance profile is given."},
            {"instance_profile_exists", "True when the instance profile name exists."},
            {"create_instance_profile",
             "Creates the instance profile name with the policies policy_arn_list. Returns None."},
            {"attach_policy_to_instance_profile",
             "Attaches the policies policy_arn_list to the instance profile name. Returns None."},
            {"put_user_group_policy", "Puts the inline policy policy_name on the group group_name."}});
  document(m.attr("AWSIAMManager"),
           {{"",
             "AWS IAM and STS through boto3: AWSIAMManager(region, auth).\n"
             "Example:\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.create_group(\"analysts\")\n"
             "    iam.has_group(\"analysts\"), iam.has_group(\"admins\")  # (True, False)"},
            {"create_group", "Creates the IAM group group_name. Returns None."},
            {"has_group", "True when the IAM group group_name exists."},
            {"get_group_policy_resource_arn",
             "The resource ARN the group's inline policy policy_name names, or None."},
            {"get_group_policy_resource_uri",
             "The address the group's policy names (the team configuration's S3 address), or None."},
            {"attach_group_policy",
             "Attaches the policy policy_arn to the group group_name. Returns None."},
            {"put_user_group_policy", "Puts the inline policy policy_name on the group group_name."},
            {"create_user",
             "Creates the user user_name with email. Returns the new CloudUser.\n"
             "Example:\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    bob = iam.create_user(\"bob\", \"bob@example.com\")\n"
             "    bob.username, iam.get_user(\"bob\").account_id == bob.account_id  # ('bob', True)"},
            {"who_am_i",
             "(the CloudUser the credentials belong to, or None, OPResult); a failed query is an error "
             "result.\n"
             "Example:\n"
             "    user, r = AWSIAMManager(region, auth).who_am_i()\n"
             "    r.success, user.username  # (True, 'ann')"},
            {"get_user",
             "The CloudUser user_name, or None when IAM has none of that name (logged as an error with\n"
             "the exception); any other failure of the request (access denied...) is raised.\n"
             "Example:\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.get_user(\"nobody\") is None  # True"},
            {"add_user_to_group", "Adds the user user_name to the group group_name. Returns None."},
            {"get_groups_for_user", "The names of the groups of the user user_name."},
            {"create_auth",
             "New credentials for the user user_name (a new access key).\n"
             "Example:\n"
             "    new = AWSIAMManager(region, auth).create_auth(\"ann\")\n"
             "    new.is_ready, new.aws_access_key_id != auth.aws_access_key_id  # (True, True)"},
            {"get_default_admin_policies", "The policy ARNs an administrators' group is given."},
            {"get_default_user_policies", "The policy ARNs a users' group is given."},
            {"get_default_user_instance_profile_policies",
             "The policy ARNs a user's instance profile is given."},
            {"instance_profile_exists", "True when the instance profile name exists."},
            {"create_instance_profile",
             "Creates the instance profile name with the policies policy_arn_list. Returns None.\n"
             "Example:\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.instance_profile_exists(\"mvl-node\")  # False\n"
             "    iam.create_instance_profile(\"mvl-node\", [])\n"
             "    iam.instance_profile_exists(\"mvl-node\")  # True"},
            {"attach_policy_to_instance_profile",
             "Attaches the policies policy_arn_list to the instance profile name. Returns None."}});
  document(m.attr("AccountManager"),
           {{"",
             "Sets up the system's users in a cloud account, each call through the region's IAM back "
             "end.\n"
             "Example:\n"
             "    user, r = AccountManager().who_am_i(region, auth)\n"
             "    print(user.username if r.success and user else r.msg)"},
            {"create_mvl_user",
             "Makes username (with email) a user of the system: the users' group (the administrators' "
             "when\n"
             "is_mvl_admin) made when missing, its policies attached, the user made when missing and "
             "added\n"
             "to it. Returns (the CloudUser or None, OPResult)."},
            {"create_user_auth",
             "New credentials for user_name. Returns (the AWSCloudAuth or None, OPResult); a failure is "
             "an\n"
             "error result.\n"
             "Example:\n"
             "    new, r = AccountManager().create_user_auth(region, auth, \"ann\")\n"
             "    r.success, new.is_ready  # (True, True)"},
            {"who_am_i", "(the CloudUser the credentials auth belong to, or None, OPResult)."},
            {"get_user_team_config_resource_uri",
             "The S3 address of the user's team configuration, from the policy of the user's group, or "
             "None.\n"
             "Raises EnvironmentError when the user cannot be told."},
            {"get_my_instance_profile",
             "The name of the user's instance profile, made (or given its policies) as needed; None when "
             "the\n"
             "user cannot be told. Raises SystemError \"Could not get instance profile name\" on a "
             "failure."}});
}

}  // namespace mvl::account_manager
