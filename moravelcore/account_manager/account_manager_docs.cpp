// The docstrings of the cloud accounts and IAM: what help() and an editor's hover show, and
// what the stubs carry.
#include "account_manager_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::account_manager {

// Must run once the four classes are on m, since m.attr raises AttributeError for a missing one.
// Each entry pairs a name with its text, and where a class has a text of its own, that is the
// first entry. Adjacent literals are joined with nothing between them, so each piece has to bring
// its own space or \n; a long sample line may even be cut inside a word, as with AttachedPolicies
// below. IAMManager and AWSIAMManager are each documented twice, first with their own texts and
// then with the shared ones in the loop, and no name appears in both lists.
void add_account_manager_docs(py::module_& m) {
  // The account id in the sample is a text, not a number, because that is how the AWS back end
  // fills it: from the digits its regular expression finds in the user's ARN, or from the Account
  // field of the STS answer. For a user record whose ARN does not match the expression, account_id
  // is None.
  document(m.attr("CloudUser"),
           {{"",
             "A cloud user: CloudUser(username, account_id).\n"
             "Example:\n"
             "    user = CloudUser(\"ann\", \"123456789012\")\n"
             "    user.username, user.account_id  # ('ann', '123456789012')"}});
  // The samples build an AWSIAMManager because the base is abstract. get_user stands here and not
  // in the shared list below because its two texts differ: the AWS one adds that a missing name is
  // logged as an error and that other failures are raised. A change to the common part of the
  // contract, the CloudUser or None, therefore has to be made in both places.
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
            {"get_user",
             "The CloudUser user_name, or None when the cloud has none of that name.\n"
             "Example:\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.get_user(\"ann\").username, iam.get_user(\"nobody\")  # ('ann', None)"}});
  // get_group_policy_resource_arn is documented for this class alone. Its sample shows both
  // outcomes: the first policy holds one statement object, so its Resource comes back as a text;
  // put_user_group_policy writes a list of statements, which cannot be indexed by "Resource", so
  // the error is logged and the answer is None. get_group_policy_resource_uri, in the shared list,
  // works the other way round: it reads attached policies and needs the list form. The shared
  // texts are applied to the base and to this class alike, so they should state only what holds
  // for both.
  document(m.attr("AWSIAMManager"),
           {{"",
             "AWS IAM and STS through boto3: AWSIAMManager(region, auth).\n"
             "Example:\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.create_group(\"analysts\")\n"
             "    iam.has_group(\"analysts\"), iam.has_group(\"admins\")  # (True, False)"},
            {"get_group_policy_resource_arn",
             "The \"Resource\" of the group's inline policy policy_name (a text, or the list its "
             "statement\n"
             "gives) when its \"Statement\" is one statement; None, with a warning logged, when "
             "\"Statement\" is a\n"
             "list or the group has no inline policy of that name (the policies attached to it are not "
             "read).\n"
             "Example:\n"
             "    import boto3, json\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.create_group(\"analysts\")\n"
             "    one = {\"Effect\": \"Allow\", \"Action\": \"s3:GetObject\", \"Resource\": "
             "\"arn:aws:s3:::org-bucket/team.conf\"}\n"
             "    boto3.client(\"iam\").put_group_policy(GroupName=\"analysts\", "
             "PolicyName=\"read-index\", PolicyDocument=json.dumps({\"Version\": \"2012-10-17\", "
             "\"Statement\": one}))\n"
             "    iam.get_group_policy_resource_arn(\"analysts\", \"read-index\")  # "
             "'arn:aws:s3:::org-bucket/team.conf'\n"
             "    iam.put_user_group_policy(\"analysts\", \"moravel-user-iam-policy\")\n"
             "    iam.get_group_policy_resource_arn(\"analysts\", \"moravel-user-iam-policy\")  # None"},
            {"get_user",
             "The CloudUser user_name, or None when IAM has none of that name (logged as an error with\n"
             "the exception); any other failure of the request (access denied...) is raised.\n"
             "Example:\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.get_user(\"nobody\") is None  # True"}});
  // The abstract operations and the AWS back end's share their texts; the examples show the AWS one.
  for (const char* cls : {"IAMManager", "AWSIAMManager"})
    document(m.attr(cls),
             {{"create_group",
               "Creates the IAM group group_name. Returns None.\n"
               "Example:\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.create_group(\"analysts\")\n"
               "    iam.has_group(\"analysts\")  # True"},
              {"has_group",
               "True when the IAM group group_name exists.\n"
               "Example:\n"
               "    AWSIAMManager(region, auth).has_group(\"admins\")  # False"},
              {"get_group_policy_resource_uri",
               "The address the group's policy names (the team configuration's S3 address), or None.\n"
               "Example:\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.get_group_policy_resource_uri(\"moravel-user-group\", "
               "\"moravel-org-config-policy\")  # 's3://org-bucket/team.conf'\n"
               "    iam.get_group_policy_resource_uri(\"moravel-user-group\", \"another-policy\")  # None"},
              {"attach_group_policy",
               "Attaches the policy policy_arn to the group group_name. Returns None.\n"
               "Example:\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.create_group(\"analysts\")\n"
               "    policy = \"arn:aws:iam::123456789012:policy/moravel-org-config-policy\"\n"
               "    iam.attach_group_policy(\"analysts\", policy)\n"
               "    iam.get_group_policy_resource_uri(\"analysts\", policy)  # 's3://org-bucket/team.conf'"},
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
              {"add_user_to_group",
               "Adds the user user_name to the group group_name. Returns None.\n"
               "Example:\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.create_group(\"analysts\")\n"
               "    iam.add_user_to_group(\"ann\", \"analysts\")\n"
               "    iam.get_groups_for_user(\"ann\")  # ['analysts']"},
              {"get_groups_for_user",
               "The names of the groups of the user user_name.\n"
               "Example:\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.get_groups_for_user(\"ann\"), iam.get_groups_for_user(\"nobody\")  # ([], [])"},
              {"create_auth",
               "New credentials for the user user_name (a new access key).\n"
               "Example:\n"
               "    new = AWSIAMManager(region, auth).create_auth(\"ann\")\n"
               "    new.is_ready, new.aws_access_key_id != auth.aws_access_key_id  # (True, True)"},
              {"get_default_admin_policies",
               "The policy ARNs an administrators' group is given.\n"
               "Example:\n"
               "    AWSIAMManager(region, auth).get_default_admin_policies()  # "
               "['arn:aws:iam::aws:policy/AmazonEC2FullAccess', "
               "'arn:aws:iam::aws:policy/AmazonS3FullAccess', 'arn:aws:iam::aws:policy/IAMFullAccess']"},
              {"get_default_user_policies",
               "The policy ARNs a users' group is given.\n"
               "Example:\n"
               "    AWSIAMManager(region, auth).get_default_user_policies()  # "
               "['arn:aws:iam::aws:policy/AmazonEC2FullAccess', "
               "'arn:aws:iam::aws:policy/AmazonS3FullAccess']"},
              {"get_default_user_instance_profile_policies",
               "The policy ARNs a user's instance profile is given.\n"
               "Example:\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.get_default_user_instance_profile_policies() == iam.get_default_user_policies()  # "
               "True"},
              {"instance_profile_exists",
               "True when the instance profile name exists.\n"
               "Example:\n"
               "    AWSIAMManager(region, auth).instance_profile_exists(\"moravel-ec2-role-ann\")  # False"},
              {"create_instance_profile",
               "Creates the instance profile name with the policies policy_arn_list. Returns None.\n"
               "Example:\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.instance_profile_exists(\"mvl-node\")  # False\n"
               "    iam.create_instance_profile(\"mvl-node\", [])\n"
               "    iam.instance_profile_exists(\"mvl-node\")  # True"},
              {"attach_policy_to_instance_profile",
               "Attaches the policies policy_arn_list to the instance profile name. Returns None.\n"
               "Example:\n"
               "    import boto3\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.create_instance_profile(\"mvl-node\", [])\n"
               "    iam.attach_policy_to_instance_profile(\"mvl-node\", "
               "[\"arn:aws:iam::123456789012:policy/moravel-org-config-policy\"])\n"
               "    [p[\"PolicyName\"] for p in "
               "boto3.client(\"iam\").list_attached_role_policies(RoleName=\"mvl-node\")[\"AttachedPolicies"
               "\"]]  # ['moravel-org-config-policy']"},
              {"put_user_group_policy",
               "Puts the inline policy policy_name on the group group_name.\n"
               "Example:\n"
               "    import boto3\n"
               "    iam = AWSIAMManager(region, auth)\n"
               "    iam.create_group(\"analysts\")\n"
               "    iam.put_user_group_policy(\"analysts\", \"moravel-user-iam-policy\")\n"
               "    doc = boto3.client(\"iam\").get_group_policy(GroupName=\"analysts\", "
               "PolicyName=\"moravel-user-iam-policy\")[\"PolicyDocument\"]\n"
               "    doc[\"Statement\"][0][\"Resource\"]  # "
               "['arn:aws:iam::*:role/moravel-ec2-role-${aws:username}', "
               "'arn:aws:iam::*:instance-profile/moravel-ec2-role-${aws:username}']"}});
  // These texts repeat values set elsewhere and must follow them: moravel-user-group is a class
  // attribute, and moravel-ec2-role-ann is the name format filled with ann. The first sample tests
  // user as well as r.success because the AWS back end reports success with no user for the
  // account's root identity. EnvironmentError is Python's alias of OSError, the class the code
  // raises. The last sample passes the profile's name as RoleName, which works because role and
  // profile share one name, and the two policies it lists are those of
  // get_default_user_instance_profile_policies.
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
             "to it. Returns (the CloudUser or None, OPResult).\n"
             "Example:\n"
             "    user, r = AccountManager().create_mvl_user(region, auth, \"bob\", \"bob@example.com\")\n"
             "    r.success, user.username  # (True, 'bob')\n"
             "    iam = AWSIAMManager(region, auth)\n"
             "    iam.get_groups_for_user(\"bob\")  # ['moravel-user-group']"},
            {"create_user_auth",
             "New credentials for user_name. Returns (the AWSCloudAuth or None, OPResult); a failure is "
             "an\n"
             "error result.\n"
             "Example:\n"
             "    new, r = AccountManager().create_user_auth(region, auth, \"ann\")\n"
             "    r.success, new.is_ready  # (True, True)"},
            {"who_am_i",
             "(the CloudUser the credentials auth belong to, or None, OPResult).\n"
             "Example:\n"
             "    user, r = AccountManager().who_am_i(region, auth)\n"
             "    r.success, user.username  # (True, 'ann')"},
            {"get_user_team_config_resource_uri",
             "The S3 address of the user's team configuration, from the policy of the user's group, or "
             "None.\n"
             "Raises EnvironmentError when the user cannot be told.\n"
             "Example:\n"
             "    AccountManager().get_user_team_config_resource_uri(region, auth)  # "
             "'s3://org-bucket/team.conf'"},
            {"get_my_instance_profile",
             "The name of the user's instance profile, made (or given its policies) as needed; None when "
             "the\n"
             "user cannot be told. Raises SystemError \"Could not get instance profile name\" on a "
             "failure.\n"
             "Example:\n"
             "    import boto3\n"
             "    AccountManager().get_my_instance_profile(region, auth)  # 'moravel-ec2-role-ann'\n"
             "    [p[\"PolicyName\"] for p in "
             "boto3.client(\"iam\").list_attached_role_policies(RoleName=\"moravel-ec2-role-ann\")[\"Attach"
             "edPolicies\"]]  # ['AmazonEC2FullAccess', 'AmazonS3FullAccess']"}});
}

}  // namespace mvl::account_manager
