/*
 * Puts a facade over the IAM back end of a region's cloud: it prepares groups, users, access keys
 * and instance profiles, and finds the address of the team configuration. Each operation asks
 * _get_iam_manager for a manager and drives it through Python attributes, so this code keeps
 * nothing but the logger on the object between calls. Errors leave in different forms: a failed
 * user or key creation gives a (None, result) pair, a failed identity query makes the team
 * configuration lookup raise OSError, and the instance profile lookup raises SystemError.
 */
#include "am_common.hpp"

namespace mvl::account_manager {

namespace {

py::object ok_result() { return mvl::pkg("base_def").attr("OPResult")(py::arg("success") = true); }

void init(py::handle self) { self.attr("logger") = named_logger(py::str("AccountManager")); }

py::object get_iam_manager(py::handle /*self*/, py::handle region, py::handle auth) {
  py::object cloud = region.attr("cloud");
  if (eq(cloud, py::str("AWS"))) {
    // Checked only while assertions are on, as a Python assert would be; the error carries the
    // class of auth.
    if (!is_instance(auth, mvl::pkg("sky_def").attr("AWSCloudAuth")) && assertions_on())
      raise(PyExc_AssertionError, py::type::of(auth));
    return this_module()("AWSIAMManager")(region, auth);
  }
  not_implemented("Cloud Region " + s(cloud) + " is not supported");
}

py::object create_mvl_user(py::handle self, py::handle region, py::handle auth, py::object username,
                           py::object email, py::handle is_mvl_admin) {
  // Fetched outside the try, so a failure here reaches the caller as an exception, while
  // create_user_auth handles the same failure inside its try.
  py::object mgr = self.attr("_get_iam_manager")(region, auth);
  logger(self).attr("info")("Creating new user started");
  try {
    py::object group = self.attr("MVL_USER_GROUP");
    py::object policies = mgr.attr("get_default_user_policies")();
    bool admin = truthy(is_mvl_admin);
    if (admin) {
      // Group and policies must change together, or the users' group would be given the
      // administrators' policies.
      group = self.attr("MVL_ADMIN_GROUP");
      policies = mgr.attr("get_default_admin_policies")();
    }
    logger(self).attr("debug")("Checking group: " + s(group) + " if exists");
    if (!truthy(mgr.attr("has_group")(group))) {
      logger(self).attr("debug")("group: " + s(group) + " will be created");
      mgr.attr("create_group")(group);
    }
    // Runs for an existing group as well, so a repeated call attaches the current policy list
    // again.
    for (py::handle arn : policies) mgr.attr("attach_group_policy")(group, arn);
    // The AWS back end's admin policies already include full IAM access, so only the users' group
    // needs these inline rights.
    if (!admin) mgr.attr("put_user_group_policy")(group, self.attr("MVL_USER_IAM_POLICY"));
    py::object user = mgr.attr("get_user")(username);
    // An existing user is kept as it is, and email goes unused then.
    if (user.is_none()) {
      logger(self).attr("debug")("Creating user : " + s(username));
      user = mgr.attr("create_user")(username, email);
    }
    // Comes last because both the group and the user must exist by now.
    mgr.attr("add_user_to_group")(username, group);
    logger(self).attr("info")("Creating new user finished");
    return py::make_tuple(user, ok_result());
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    // h keeps the caught error current, which exc_info=True relies on here and in unknown_result.
    // Steps finished before the error are not undone.
    Handling h(e);
    logger(self).attr("error")(kCheckCredentials, py::arg("exc_info") = true);
    return py::make_tuple(py::none(), unknown_result(kCheckCredentials));
  }
}

py::object create_user_auth(py::handle self, py::handle region, py::handle auth, py::handle user_name) {
  try {
    py::object mgr = self.attr("_get_iam_manager")(region, auth);
    return py::make_tuple(mgr.attr("create_auth")(user_name), ok_result());
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    Handling h(e);
    logger(self).attr("error")(kCheckCredentials, py::arg("exc_info") = true);
    return py::make_tuple(py::none(), unknown_result(kCheckCredentials));
  }
}

py::object who_am_i(py::handle self, py::handle region, py::handle auth) {
  return self.attr("_get_iam_manager")(region, auth).attr("who_am_i")();
}

py::object get_user_team_config_resource_uri(py::handle self, py::handle region, py::handle auth) {
  logger(self).attr("debug")("Getting user team config resource address ");
  py::object mgr = self.attr("_get_iam_manager")(region, auth);
  py::tuple pair = mgr.attr("who_am_i")();
  py::object user = pair[0], result = pair[1];
  // Tested before user: on a failed query the AWS back end also gives None as the user, which
  // would pass for the root identity.
  if (!truthy(result.attr("success")))
    raise(PyExc_OSError, "Unable to get user team config.\n" + s(result.attr("msg")));
  if (user.is_none()) {
    // The account's root identity: no IAM user, so no group to read.
    logger(self).attr("warning")(
        "The credentials belong to no IAM user (the account's root identity). No Organization config to use");
    return py::none();
  }
  py::object name = user.attr("username");
  py::list groups = mgr.attr("get_groups_for_user")(name);
  py::object user_group = self.attr("MVL_USER_GROUP"), admin_group = self.attr("MVL_ADMIN_GROUP");
  auto contains = [&groups](py::handle g) {
    for (py::handle x : groups)
      if (eq(x, g)) return true;
    return false;
  };
  // Membership in either group is enough, and the policy is then looked up on the user group. The
  // AWS back end can also return an empty list after a failed listing, which ends here with None.
  if (!contains(user_group) && !contains(admin_group)) {
    logger(self).attr("warning")("User: " + s(name) + " is not included in group : " + s(user_group) +
                                 " or " + s(admin_group) + ". No Organization config to use");
    return py::none();
  }
  return mgr.attr("get_group_policy_resource_uri")(user_group, self.attr("MVL_GROUP_CONFIG_POLICY"));
}

[[noreturn]] void raise_from(py::handle type, const char* msg, py::error_already_set& cause) {
  Handling h(cause);  // the replaced error becomes the new one's context
  PyObject* exc = PyObject_CallOneArg(type.ptr(), py::str(msg).ptr());
  if (!exc) throw py::error_already_set();
  // PyException_SetCause steals the reference it is given, hence inc_ref. PyErr_SetObject takes
  // its own, so exc is released by hand, and error_already_set then picks up the pending error.
  PyException_SetCause(exc, cause.value().inc_ref().ptr());
  PyErr_SetObject(type.ptr(), exc);
  Py_DECREF(exc);
  throw py::error_already_set();
}

py::object get_my_instance_profile(py::handle self, py::handle region, py::handle auth) {
  logger(self).attr("debug")("Getting user instance profile name");
  try {
    py::object mgr = self.attr("_get_iam_manager")(region, auth);
    py::tuple pair = mgr.attr("who_am_i")();
    py::object user = pair[0], result = pair[1];
    if (!truthy(result.attr("success"))) {
      logger(self).attr("warning")("Unable to get user. message : " + s(result.attr("msg")));
      return py::none();
    }
    if (user.is_none()) value_error("The credentials belong to no IAM user (the account's root identity)");
    // For the user ann this gives moravel-ec2-role-ann, the name the users' inline policy allows
    // that user.
    py::object name =
        self.attr("MVL_USER_INSTANCE_PROFILE_NAME_FORMAT").attr("format")(user.attr("username"));
    py::object policies = mgr.attr("get_default_user_instance_profile_policies")();
    if (!truthy(mgr.attr("instance_profile_exists")(name)))
      mgr.attr("create_instance_profile")(name, policies);
    else
      mgr.attr("attach_policy_to_instance_profile")(name, policies);
    return name;
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    raise_from(PyExc_SystemError, "Could not get instance profile name", e);
  }
}

}  // namespace

void add_account_manager(py::module_& m) {
  ClassBuilder b("AccountManager", kModule);
  b.attr("MVL_USER_GROUP", py::str("moravel-user-group"));
  b.attr("MVL_ADMIN_GROUP", py::str("moravel-admin-group"));
  // The AWS back end reads this name and the format below from the AccountManager class itself
  // when it writes the inline policy, so overriding them in a subclass does not change that
  // policy.
  b.attr("MVL_GROUP_CONFIG_POLICY", py::str("moravel-org-config-policy"));
  b.attr("MVL_USER_INSTANCE_PROFILE_NAME_FORMAT", py::str("moravel-ec2-role-{}"));
  // The user group's inline policy: the few IAM rights a product user needs.
  b.attr("MVL_USER_IAM_POLICY", py::str("moravel-user-iam-policy"));
  b.method("__init__", {"self"}, impl<&init>);
  b.method("_get_iam_manager", {"self", "region", "auth"}, impl<&get_iam_manager>);
  b.method("create_mvl_user",
           {"self", "region", "auth", Param("username").str(), Param("email").str(),
            Param("is_mvl_admin").def(py::bool_(false))},
           impl<&create_mvl_user>);
  b.method("create_user_auth", {"self", "region", "auth", Param("user_name").str()}, impl<&create_user_auth>);
  b.method("who_am_i", {"self", "region", "auth"}, impl<&who_am_i>);
  b.method("get_user_team_config_resource_uri", {"self", "region", "auth"},
           impl<&get_user_team_config_resource_uri>);
  b.method("get_my_instance_profile", {"self", "region", "auth"}, impl<&get_my_instance_profile>);
  m.attr("AccountManager") = b.build();
}

}  // namespace mvl::account_manager
