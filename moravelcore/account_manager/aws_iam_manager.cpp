/*
 * Carries out the IAM operations on AWS with two clients, one for IAM and one for STS, that the
 * constructor makes and keeps on the instance. The functions take self and are bound to a Python
 * class at the end; many inner steps go through self, so a subclass can replace them. Lookups of
 * policies and of a user's groups log a warning on an error and answer None or the names found so
 * far. Changes let the error through, except that creating a role or an instance profile accepts
 * one that already exists. User records from both services end up as CloudUser objects.
 */
#include "am_common.hpp"

namespace mvl::account_manager {

namespace {

// The account field of these three ARNs is "aws", which marks policies that AWS itself manages, so
// no account id has to be filled in.
constexpr const char* kEc2 = "arn:aws:iam::aws:policy/AmazonEC2FullAccess";
constexpr const char* kS3 = "arn:aws:iam::aws:policy/AmazonS3FullAccess";
constexpr const char* kIam = "arn:aws:iam::aws:policy/IAMFullAccess";

py::object iam(py::handle self) { return self.attr("iam_client"); }

// Builds a new list on each call, which create_user relies on when it appends its own tag.
py::list product_tag() {
  py::dict t;
  t["Key"] = "Name";
  t["Value"] = "moravel";
  py::list l;
  l.append(t);
  return l;
}

// Every page of an IAM listing: a first page alone hid groups and policies
// from accounts that hold many.
py::object pages(py::handle self, const char* op, py::dict params = py::dict()) {
  py::object paginator = iam(self).attr("get_paginator")(op);
  // The dict becomes keyword arguments: {"GroupName": g} calls paginate(GroupName=g). Pages are
  // requested while the caller iterates, so a request can fail inside the caller's loop, and a try
  // meant to catch that must enclose the loop.
  PyObject* it = PyObject_Call(paginator.attr("paginate").ptr(), py::tuple().ptr(), params.ptr());
  if (!it) throw py::error_already_set();
  // PyObject_Call returns a new reference, so it is taken over without another increment.
  return py::reinterpret_steal<py::object>(it);
}

// --- session and clients ---------------------------------------------------

void aws_iam_manager_init(py::handle self, py::handle region, py::handle auth) {
  // Has to come first: the assertion reads self.auth, and building the clients reads the logger
  // and the region.
  this_module()("IAMManager").attr("__init__")(self, region, auth);
  host_assert(is_instance(self.attr("auth"), mvl::pkg("sky_def").attr("AWSCloudAuth")));
  // Set before the clients are made, because make_client reads it.
  self.attr("base_conf") = mvl::pkg("base_conf").attr("base_conf_glbl");
  self.attr("iam_client") = self.attr("_get_iam_client")();
  self.attr("sts_client") = self.attr("_get_sts_client")();
}

// Hands over _create_session as a bound method without calling it, so a subclass's version is the
// one used.
py::object make_client(py::handle self, const char* service) {
  return mvl::aws::client(self.attr("base_conf"), logger(self), service, self.attr("region"),
                          self.attr("_create_session"));
}

py::object get_iam_client(py::handle self) { return make_client(self, "iam"); }
py::object get_sts_client(py::handle self) { return make_client(self, "sts"); }

py::object create_session(py::handle self) { return mvl::aws::session(self.attr("auth")); }

// --- groups and group policies ---------------------------------------------

void create_group(py::handle self, py::handle group_name) {
  // IAM refuses a name already in use and that error is raised to the caller, which is why
  // create_mvl_user asks has_group first.
  iam(self).attr("create_group")(py::arg("GroupName") = group_name);
  logger(self).attr("debug")("AWS Group Created " + s(group_name));
}

py::object has_group(py::handle self, py::handle group_name) {
  // Goes through the listing and stops at the first match, so later pages are not requested. A
  // failed request is raised and never reads as "no such group".
  for (py::handle page : pages(self, "list_groups")) {
    for (py::handle g : item(page, "Groups")) {
      if (eq(item(g, "GroupName"), group_name)) {
        logger(self).attr("debug")("AWS Group " + s(group_name) + " exists");
        return py::bool_(true);
      }
    }
  }
  logger(self).attr("debug")("AWS Group " + s(group_name) + " not exists");
  return py::bool_(false);
}

void warn_group_policy(py::handle self, py::error_already_set& e, py::handle group, py::handle policy) {
  // Makes the error current again while the warning is logged, so that exc_info=True can print its
  // trace.
  Handling h(e);
  logger(self).attr("warning")(
      "Exception while getting group policy. group_name: " + s(group) + " , policy_name : " + s(policy),
      py::arg("exc_info") = true);
}

py::object get_group_policy_resource_arn(py::handle self, py::handle group_name, py::handle policy_name) {
  try {
    // Asks for an inline policy only; a policy attached to the group is not found this way and
    // ends as None.
    py::object answer = iam(self).attr("get_group_policy")(py::arg("GroupName") = group_name,
                                                           py::arg("PolicyName") = policy_name);
    py::object doc = item(answer, "PolicyDocument");
    // The encoded form is JSON text with URL escapes, so unquote has to run before loads: %7B must
    // become { first.
    if (is_str(doc))  // a client that hands the document over still encoded
      doc = mvl::attr("json", "loads")(mvl::attr("urllib.parse", "unquote")(doc));
    // Works when Statement is a single object. With a list, indexing by "Resource" raises, and the
    // handler below turns that into a warning and None.
    return item(item(doc, "Statement"), "Resource");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    warn_group_policy(self, e, group_name, policy_name);
    return py::none();
  }
}

// Works in two stages: find the ARN of an attached policy, then read the document of its default
// version. Each stage has its own try, and both answer None on a caught error.
py::object get_group_policy_resource_uri(py::handle self, py::handle group, py::handle wanted) {
  py::object arn = py::none();
  try {
    py::dict params;
    params["GroupName"] = group;
    for (py::handle page : pages(self, "list_attached_group_policies", params)) {
      for (py::handle p : item(page, "AttachedPolicies")) {
        py::object p_arn = item(p, "PolicyArn");
        // wanted may be a full ARN or a plain name: moravel-org-config-policy matches by
        // PolicyName, arn:aws:iam::123456789012:policy/moravel-org-config-policy by PolicyArn.
        if (eq(p_arn, wanted) || eq(item(p, "PolicyName"), wanted)) {
          arn = p_arn;
          break;
        }
      }
      // The break above leaves only the inner loop; this one ends the paging, so no further page
      // is requested after a match.
      if (!arn.is_none()) break;
    }
    if (arn.is_none() || !truthy(arn)) {
      logger(self).attr("debug")("AWS Group : " + s(group) + "  Policy: " + s(wanted) + " NOT exists");
      return py::none();
    }
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    warn_group_policy(self, e, group, wanted);
    return py::none();
  }
  logger(self).attr("debug")("AWS Group : " + s(group) + "  Policy: " + s(wanted) + " exists");
  try {
    // The document belongs to a version of the policy, not to the policy itself, so two requests
    // are needed: one for the id of the default version, one for its content.
    py::object policy = iam(self).attr("get_policy")(py::arg("PolicyArn") = arn);
    py::object version_id = item(item(policy, "Policy"), "DefaultVersionId");
    py::object version =
        iam(self).attr("get_policy_version")(py::arg("PolicyArn") = arn, py::arg("VersionId") = version_id);
    py::object statements = item(item(item(version, "PolicyVersion"), "Document"), "Statement");
    // Unlike get_group_policy_resource_arn, this lookup refuses a single statement object and
    // needs a list.
    if (!PyList_Check(statements.ptr()))
      type_error("Policy document Statement must be a list, not " + type_name(statements));
    // Only the first statement counts, so the one that names the configuration must lead the
    // document. An empty list sets an IndexError here, which the handler below logs before it
    // returns None.
    PyObject* first = PySequence_GetItem(statements.ptr(), 0);
    if (!first) throw py::error_already_set();
    py::object resource = item(py::reinterpret_steal<py::object>(first), "Resource");
    if (!resource.is_none() && !is_str(resource))
      type_error("Policy statement Resource must be one text, not " + type_name(resource));
    return mvl::pkg("util").attr("ObjectMetaTextUtil").attr("convert_s3_arn_to_s3_uri")(resource);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    warn_group_policy(self, e, group, wanted);
    return py::none();
  }
}

void attach_group_policy(py::handle self, py::handle group_name, py::handle policy_arn) {
  iam(self).attr("attach_group_policy")(py::arg("GroupName") = group_name, py::arg("PolicyArn") = policy_arn);
  logger(self).attr("debug")("AWS Group policy attached. Group: " + s(group_name) +
                             " - Policy : " + s(policy_arn));
}

// Takes a text or a list for both arguments, as IAM accepts either. A Condition is added by the
// caller to the returned dict.
py::dict statement(py::object actions, py::object resources) {
  py::dict st;
  st["Effect"] = "Allow";
  st["Action"] = std::move(actions);
  st["Resource"] = std::move(resources);
  return st;
}

py::list texts(std::initializer_list<std::string> l) {
  py::list out;
  for (const std::string& t : l) out.append(py::str(t));
  return out;
}

// Only what a product user's own operations need: the user's own EC2 role and
// instance profile (with the two node policies), reading the organisation
// configuration's address, and nothing that could raise the user's rights.
std::string user_group_policy_text(py::handle self, py::handle group_name) {
  // The role format and the policy name come from the facade, so the rights granted here cover the
  // names that it uses later.
  py::object facade = this_module()("AccountManager");
  // The format is filled with an IAM variable and not with a name, giving
  // moravel-ec2-role-${aws:username}. IAM puts in the caller's name when it checks a request, so a
  // single group policy confines each member to their own role.
  const std::string role =
      s(facade.attr("MVL_USER_INSTANCE_PROFILE_NAME_FORMAT").attr("format")("${aws:username}"));
  const std::string role_arn = "arn:aws:iam::*:role/" + role;
  const std::string profile_arn = "arn:aws:iam::*:instance-profile/" + role;
  py::list st;
  // Both ARNs are listed because some of these actions apply to the role and others to the
  // instance profile. Attaching policies and passing the role are kept out, as they need
  // conditions of their own.
  st.append(
      statement(texts({"iam:GetInstanceProfile", "iam:CreateRole", "iam:TagRole", "iam:CreateInstanceProfile",
                       "iam:TagInstanceProfile", "iam:AddRoleToInstanceProfile"}),
                texts({role_arn, profile_arn})));
  py::dict attach = statement(py::str("iam:AttachRolePolicy"), py::str(role_arn));
  py::dict policy_arns, arn_equals;
  // Without this condition a user could attach a stronger policy, such as full IAM access, to
  // their own role and use it from an instance. The list has to cover what node_policies returns,
  // or attaching those policies would be denied to the user.
  policy_arns["iam:PolicyARN"] =
      texts({s(self.attr("EC2_FULL_ACCESS_POLICY_ARN")), s(self.attr("S3_FULL_ACCESS_POLICY_ARN"))});
  arn_equals["ArnEquals"] = policy_arns;
  attach["Condition"] = arn_equals;
  st.append(attach);
  py::dict pass = statement(py::str("iam:PassRole"), py::str(role_arn));
  py::dict service, str_equals;
  // The role may be handed to EC2 only, matching the one service that trust_policy_text lets
  // assume it.
  service["iam:PassedToService"] = "ec2.amazonaws.com";
  str_equals["StringEquals"] = service;
  pass["Condition"] = str_equals;
  st.append(pass);
  // Lets users list their own groups, the request behind get_groups_for_user in the team
  // configuration lookup.
  st.append(statement(py::str("iam:ListGroupsForUser"), py::str("arn:aws:iam::*:user/${aws:username}")));
  st.append(
      statement(py::str("iam:ListAttachedGroupPolicies"), py::str("arn:aws:iam::*:group/" + s(group_name))));
  // The two reads that get_group_policy_resource_uri makes once it has the ARN, limited to the
  // configuration policy.
  st.append(statement(texts({"iam:GetPolicy", "iam:GetPolicyVersion"}),
                      py::str("arn:aws:iam::*:policy/" + s(facade.attr("MVL_GROUP_CONFIG_POLICY")))));
  py::dict doc;
  // IAM replaces variables such as ${aws:username} only under this version of the policy language;
  // under the older one they would be plain text and match no user's role.
  doc["Version"] = "2012-10-17";
  doc["Statement"] = st;
  return s(mvl::attr("json", "dumps")(doc));
}

void put_user_group_policy(py::handle self, py::handle group_name, py::handle policy_name) {
  // Putting a policy under an existing name replaces it, so each non-admin create_mvl_user call
  // rewrites the group's rights from the current code.
  iam(self).attr("put_group_policy")(py::arg("GroupName") = group_name, py::arg("PolicyName") = policy_name,
                                     py::arg("PolicyDocument") = user_group_policy_text(self, group_name));
  logger(self).attr("debug")("AWS Group inline policy put. Group: " + s(group_name) +
                             " - Policy : " + s(policy_name));
}

// --- users, identity and access keys ----------------------------------------

py::object user_from_record(py::handle self, py::handle answer) {
  return self.attr("_get_user_from_aws_user_dict")(item(answer, "User"));
}

py::object create_user(py::handle self, py::handle user_name, py::handle email) {
  py::list tags = product_tag();
  py::dict email_tag;
  email_tag["Key"] = "Email";
  email_tag["Value"] = email;
  // The user ends up with two tags: Name with the value moravel, and Email with the given address.
  tags.append(email_tag);
  py::object answer = iam(self).attr("create_user")(py::arg("UserName") = user_name, py::arg("Tags") = tags);
  logger(self).attr("debug")("AWS user " + s(user_name) + " created");
  return user_from_record(self, answer);
}

// The "Message" of an AWS error answer whose "Error" holds a "Code" (and, when
// `code` is given, that code); None otherwise.
py::object error_message(py::handle exc, const char* code) {
  // With code "AccessDenied", a record whose Code is AccessDenied yields its Message, while one
  // with ExpiredToken yields None and the caller uses its own text. A null code accepts whatever
  // Code is there. The result is also None when the record has no Message.
  py::object err = mvl::aws::error_record(exc);
  if (err.is_none() || !truthy(err.attr("__contains__")("Code"))) return py::none();
  if (code && !eq(err.attr("get")("Code"), py::str(code))) return py::none();
  return err.attr("get")("Message");
}

py::object aws_iam_manager_who_am_i(py::handle self) {
  py::object op_result = mvl::pkg("base_def").attr("OPResult");
  py::object codes = mvl::pkg("base_def").attr("OPResultErrorCode");
  try {
    py::object answer = self.attr("sts_client").attr("get_caller_identity")();
    // Can be None although the query succeeded, namely for the root identity, so callers have to
    // test the result and the user separately.
    py::object user = self.attr("_get_user_from_aws_sts_response_dict")(answer);
    return py::make_tuple(user, op_result(py::arg("success") = true));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    Handling h(e);
    py::object exceptions = mvl::imp("botocore.exceptions");
    // Has its own error code so that a caller can tell a failed SSO login from keys that AWS
    // turned down.
    if (e.matches(exceptions.attr("SSOTokenLoadError")) ||
        e.matches(exceptions.attr("UnauthorizedSSOTokenError"))) {
      const char* text = "UnauthorizedSSOTokenError occurred.";
      logger(self).attr("error")(text, py::arg("exc_info") = true);
      py::object msg = error_message(e.value(), nullptr);
      if (msg.is_none()) msg = py::str(text);
      return py::make_tuple(py::none(), op_result(py::arg("error") = true, py::arg("msg") = msg,
                                                  py::arg("error_code") = codes.attr("SSO_ERROR")));
    }
    // Any service error gets the code ACCESS_DENIED; only the message depends on AWS's own code,
    // being taken from the answer for AccessDenied and from the fixed text otherwise.
    if (e.matches(exceptions.attr("ClientError"))) {
      const char* text = "Provided security credentials did not work";
      logger(self).attr("error")(text, py::arg("exc_info") = true);
      py::object msg = error_message(e.value(), "AccessDenied");
      if (msg.is_none()) msg = py::str(text);
      return py::make_tuple(py::none(), op_result(py::arg("error") = true, py::arg("msg") = msg,
                                                  py::arg("error_code") = codes.attr("ACCESS_DENIED")));
    }
    logger(self).attr("error")(kCheckCredentials, py::arg("exc_info") = true);
    return py::make_tuple(py::none(), unknown_result(kCheckCredentials));
  }
}

py::object get_user(py::handle self, py::handle user_name) {
  py::object client = iam(self);
  try {
    py::object answer = client.attr("get_user")(py::arg("UserName") = user_name);
    logger(self).attr("debug")("AWS user " + s(user_name) + " exists");
    return user_from_record(self, answer);
  } catch (py::error_already_set& e) {
    // Only "no such entity" means that the user is missing. Were a denied request treated alike,
    // create_mvl_user would go on to create a user that may already exist.
    mvl::catch_only(e, client_error(client, "NoSuchEntityException"));
    Handling h(e);
    logger(self).attr("error")("AWS user " + s(user_name) + " not exists", py::arg("exc_info") = true);
    return py::none();
  }
}

void add_user_to_group(py::handle self, py::handle user_name, py::handle group_name) {
  // IAM accepts adding a user who is already a member, so create_mvl_user can be repeated for the
  // same name.
  iam(self).attr("add_user_to_group")(py::arg("UserName") = user_name, py::arg("GroupName") = group_name);
  logger(self).attr("debug")("AWS user " + s(user_name) + " added to group : " + s(group_name));
}

py::object get_groups_for_user(py::handle self, py::handle user_name) {
  // Declared outside the try so that names read before a failure are still returned: if the first
  // page gives a and b and the second request fails, the answer is [a, b]. An empty list may thus
  // mean no groups or a failed request.
  py::list names;
  try {
    py::dict params;
    params["UserName"] = user_name;
    for (py::handle page : pages(self, "list_groups_for_user", params))
      for (py::handle g : item(page, "Groups")) names.append(item(g, "GroupName"));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    Handling h(e);
    logger(self).attr("warning")("Exception occurred while getting groups of user : " + s(user_name),
                                 py::arg("exc_info") = true);
  }
  return names;
}

py::object create_auth(py::handle self, py::handle user_name) {
  logger(self).attr("debug")("Creating AWS Access key ID for user : " + s(user_name));
  py::object answer = iam(self).attr("create_access_key")(py::arg("UserName") = user_name);
  logger(self).attr("debug")("AWS Access key ID created for user : " + s(user_name));
  // IAM shows the secret key in this answer only and cannot return it later, so the caller must
  // keep the object returned here. The log lines name the user and leave the key out.
  py::object key = item(answer, "AccessKey");
  return mvl::pkg("sky_def").attr("AWSCloudAuth")(
      py::arg("aws_access_key_id") = item(key, "AccessKeyId"),
      py::arg("aws_secret_access_key") = item(key, "SecretAccessKey"));
}

// --- default policies, EC2 role and instance profile -------------------------

py::object admin_policies(py::handle self) {
  py::list l;
  // Read through self, so a subclass that overrides one of these attributes changes the list.
  for (const char* c :
       {"EC2_FULL_ACCESS_POLICY_ARN", "S3_FULL_ACCESS_POLICY_ARN", "IAM_FULL_ACCESS_POLICY_ARN"})
    l.append(self.attr(c));
  return l;
}

// Product users do not get IAM full access: with it any of them could make
// himself an administrator. Their group's inline policy grants the rest.
py::object node_policies(py::handle self) {
  // Serves both the users' group and the instance profile, since it is bound under two names
  // below; a policy added here reaches both and must also be allowed in the inline policy's
  // ArnEquals list.
  py::list l;
  for (const char* c : {"EC2_FULL_ACCESS_POLICY_ARN", "S3_FULL_ACCESS_POLICY_ARN"}) l.append(self.attr(c));
  return l;
}

py::object instance_profile_exists(py::handle self, py::handle name) {
  py::object client = iam(self);
  try {
    client.attr("get_instance_profile")(py::arg("InstanceProfileName") = name);
  } catch (py::error_already_set& e) {
    // Narrowed to the missing entity, so that a denied request does not pass for a missing profile
    // and lead get_my_instance_profile to create one.
    mvl::catch_only(e, client_error(client, "NoSuchEntityException"));
    logger(self).attr("debug")("Instance Profile name : " + s(name) + " not exists");
    return py::bool_(false);
  }
  logger(self).attr("debug")("Instance Profile name : " + s(name) + " already exists");
  return py::bool_(true);
}

// Runs one creation step; an entity left by an earlier, interrupted creation
// counts as made (it failed every later call before). True when it was new.
bool created(py::handle self, py::handle name, const char* step, const char* what) {
  try {
    // The step is looked up by name on self, so an override of _create_role or
    // _create_instance_profile is used here.
    self.attr(step)(name);
    return true;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, client_error(iam(self), "EntityAlreadyExistsException"));
    logger(self).attr("debug")(std::string(what) + " : " + s(name) + " already exists");
    return false;
  }
}

bool profile_holds_role(py::handle self, py::handle name) {
  // Role and profile carry the same name, so one argument identifies both.
  py::object answer = iam(self).attr("get_instance_profile")(py::arg("InstanceProfileName") = name);
  for (py::handle r : item(item(answer, "InstanceProfile"), "Roles"))
    if (eq(item(r, "RoleName"), name)) return true;
  return false;
}

void create_instance_profile(py::handle self, py::handle name, py::handle policy_arn_list) {
  // The result is not needed: whether the role is new or left over, the steps below are the same.
  // Role and profile must both exist before they are joined, and the policies go on the role last.
  created(self, name, "_create_role", "Role name");
  bool new_profile = created(self, name, "_create_instance_profile", "Instance Profile name");
  // A new profile is empty, so the role is added without asking. An existing one is asked first,
  // because a profile holds at most one role and adding again would fail. If an earlier run
  // stopped right after making the profile, new_profile is false, the role is not found, and it is
  // added now.
  if (new_profile || !profile_holds_role(self, name)) self.attr("_add_role_to_instance_profile")(name, name);
  self.attr("attach_policy_to_instance_profile")(name, policy_arn_list);
}

void attach_policy_to_instance_profile(py::handle self, py::handle name, py::handle policy_arn_list) {
  // Policies cannot be attached to an instance profile, only to its role, so the profile's name is
  // used as the role's name here. Attaching one that is already there changes nothing, which
  // allows repeated calls.
  for (py::handle arn : policy_arn_list) self.attr("_attach_role_policy")(name, arn);
}

std::string trust_policy_text() {
  py::dict principal;
  // Says who may take on the role: the EC2 service, on behalf of an instance started with the
  // profile. What the role may do comes from the attached policies.
  principal["Service"] = "ec2.amazonaws.com";
  py::dict st;
  st["Effect"] = "Allow";
  st["Principal"] = principal;
  st["Action"] = "sts:AssumeRole";
  py::list l;
  l.append(st);
  py::dict doc;
  doc["Version"] = "2012-10-17";
  doc["Statement"] = l;
  return s(mvl::attr("json", "dumps")(doc));
}

void create_role(py::handle self, py::handle name) {
  iam(self).attr("create_role")(py::arg("RoleName") = name,
                                py::arg("AssumeRolePolicyDocument") = trust_policy_text(),
                                py::arg("Tags") = product_tag());
}

void create_instance_profile_only(py::handle self, py::handle name) {
  // Makes the bare profile; create_instance_profile adds the role and the policies around this
  // step.
  iam(self).attr("create_instance_profile")(py::arg("InstanceProfileName") = name,
                                            py::arg("Tags") = product_tag());
}

void add_role_to_instance_profile(py::handle self, py::handle role_name, py::handle instance_profile_name) {
  iam(self).attr("add_role_to_instance_profile")(py::arg("InstanceProfileName") = instance_profile_name,
                                                 py::arg("RoleName") = role_name);
}

void attach_role_policy(py::handle self, py::handle role_name, py::handle policy_arn) {
  iam(self).attr("attach_role_policy")(py::arg("RoleName") = role_name, py::arg("PolicyArn") = policy_arn);
}

// --- records from AWS answers -------------------------------------------------

void text_or_none(py::handle v) {
  // Refuses other types before the value reaches the regular expression, the slicing or CloudUser.
  if (!v.is_none() && !is_str(v)) type_error("expected str or None, got " + type_name(v));
}

py::object user_from_user_dict(py::handle user_dict) {
  py::object username = item(user_dict, "UserName");
  text_or_none(username);
  py::object account_id = py::none();
  py::object arn = item(user_dict, "Arn");
  text_or_none(arn);
  // From arn:aws:iam::123456789012:user/ann this takes 123456789012. An ARN of another partition,
  // such as one starting with arn:aws-cn, does not match and leaves the account id as None.
  py::object m = mvl::attr("re", "search")("arn:aws:iam::(\\d+):", arn);
  if (!m.is_none()) account_id = m.attr("group")(1);
  return this_module()("CloudUser")(username, account_id);
}

py::object user_from_sts_dict(py::handle response_dict) {
  py::object account = item(response_dict, "Account");
  text_or_none(account);
  py::object arn = item(response_dict, "Arn");
  text_or_none(arn);
  // The name is what follows the last slash, so a path is dropped: user/team/ann gives ann. The
  // root identity's ARN ends in :root and has no slash, hence None.
  py::object at = mvl::pkg("util").attr("CoreTextUtil").attr("get_last_index_of")(arn, "/");
  if (at.is_none()) return py::none();
  // In arn:aws:iam::123456789012:user/ann the slash is at index 30, so the slice starts at 31 and
  // gives ann.
  py::object name = arn[py::slice(py::int_(at) + py::int_(1), py::none(), py::none())];
  return this_module()("CloudUser")(name, account);
}

}  // namespace

void add_aws_iam_manager(py::module_& m) {
  ClassBuilder b("AWSIAMManager", kModule);
  // Taken from the module, so add_iam_manager must have run before this function.
  b.base(m.attr("IAMManager"));
  b.attr("EC2_FULL_ACCESS_POLICY_ARN", py::str(kEc2));
  b.attr("S3_FULL_ACCESS_POLICY_ARN", py::str(kS3));
  b.attr("IAM_FULL_ACCESS_POLICY_ARN", py::str(kIam));
  Param group = Param("group_name").str(), user = Param("user_name").str(), name = Param("name").str();
  b.method("__init__", {"self", "region", "auth"}, impl<&aws_iam_manager_init>);
  b.method("_get_iam_client", {"self"}, impl<&get_iam_client>);
  b.method("_get_sts_client", {"self"}, impl<&get_sts_client>);
  b.method("_create_session", {"self"}, impl<&create_session>);
  b.method("create_group", {"self", group}, impl<&create_group>);
  b.method("has_group", {"self", group}, impl<&has_group>);
  b.method("get_group_policy_resource_arn", {"self", group, Param("policy_name").str()},
           impl<&get_group_policy_resource_arn>);
  b.method("get_group_policy_resource_uri", {"self", group, Param("policy_name_or_arn").str()},
           impl<&get_group_policy_resource_uri>);
  b.method("attach_group_policy", {"self", group, Param("policy_arn").str()}, impl<&attach_group_policy>);
  b.method("put_user_group_policy", {"self", group, Param("policy_name").str()},
           impl<&put_user_group_policy>);
  b.method("create_user", {"self", user, Param("email").str()}, impl<&create_user>);
  b.method("who_am_i", {"self"}, impl<&aws_iam_manager_who_am_i>);
  b.method("get_user", {"self", "user_name"}, impl<&get_user>);
  b.method("add_user_to_group", {"self", user, group}, impl<&add_user_to_group>);
  b.method("get_groups_for_user", {"self", user}, impl<&get_groups_for_user>);
  b.method("create_auth", {"self", user}, impl<&create_auth>);
  b.method("get_default_admin_policies", {"self"}, impl<&admin_policies>);
  // This name and the next share one function; to give users and their instances different
  // policies, the binding has to be split.
  b.method("get_default_user_policies", {"self"}, impl<&node_policies>);
  b.method("get_default_user_instance_profile_policies", {"self"}, impl<&node_policies>);
  b.method("instance_profile_exists", {"self", name}, impl<&instance_profile_exists>);
  b.method("create_instance_profile", {"self", name, "policy_arn_list"}, impl<&create_instance_profile>);
  b.method("attach_policy_to_instance_profile", {"self", name, "policy_arn_list"},
           impl<&attach_policy_to_instance_profile>);
  b.method("_create_role", {"self", name}, impl<&create_role>);
  b.method("_create_instance_profile", {"self", name}, impl<&create_instance_profile_only>);
  b.method("_add_role_to_instance_profile",
           {"self", Param("role_name").str(), Param("instance_profile_name").str()},
           impl<&add_role_to_instance_profile>);
  b.method("_attach_role_policy", {"self", Param("role_name").str(), Param("policy_arn").str()},
           impl<&attach_role_policy>);
  // Static, so the two converters take only the AWS record; they are still called through self
  // above, which lets a subclass replace them.
  b.static_method("_get_user_from_aws_user_dict", {Param("user_dict").dict()}, impl<&user_from_user_dict>);
  b.static_method("_get_user_from_aws_sts_response_dict", {Param("response_dict").dict()},
                  impl<&user_from_sts_dict>);
  m.attr("AWSIAMManager") = b.build();
}

}  // namespace mvl::account_manager
