#include "aws_cloud_auth.hpp"

#include <mvl/aws_client.hpp>

namespace mvl::sky_def {

namespace {

// What the printed form shows for a secret that is set.
constexpr const char* kMask = "***";
// After the login program is killed it is reaped within this bound.
constexpr double kReapSec = 10.0;

py::object masked(py::handle secret) { return secret.is_none() ? py::str("None") : py::str(kMask); }

void populate_keys_from_profile(py::handle self) {
  if (!truthy(self.attr("_needs_populating_access_key")())) return;
  // The AWS library is loaded at the first fill, never at import.
  py::object boto3 = imp("boto3");
  py::object credentials_cls = attr("botocore.credentials", "Credentials");
  py::module_ exceptions = imp("botocore.exceptions");
  // A single sign-on profile's credentials arrive in a response botocore
  // records at debug level: its records are guarded before the session asks.
  mvl::aws::guard_sdk_log();
  py::object session = boto3.attr("Session")(py::arg("profile_name") = self.attr("aws_profile"));
  try {
    py::object creds = session.attr("get_credentials")();
    if (assertions_on() && !is_instance(creds, credentials_cls)) assertion_error();
    // One consistent snapshot: refreshable credentials may renew between reads.
    py::object frozen = creds.attr("get_frozen_credentials")();
    self.attr("_aws_access_key_id") = frozen.attr("access_key");
    self.attr("_aws_secret_access_key") = frozen.attr("secret_key");
    self.attr("_aws_session_token") = frozen.attr("token");
  } catch (py::error_already_set& e) {
    catch_only(e, {exceptions.attr("SSOTokenLoadError"), exceptions.attr("UnauthorizedSSOTokenError")});
    Handling h(e);  // the library's error becomes the context of the new one
    raise(this_module()("SSOException"), e.value());
  }
}

// A key read through its property: filled from the profile while unset.
py::object key(py::handle self, const char* field) {
  if (self.attr(field).is_none()) self.attr("_populate_keys_from_profile")();
  return self.attr(field);
}

py::object aws_cloud_auth_to_dict(py::handle self) {
  py::dict d;
  d["cloud"] = self.attr("cloud");
  py::object profile = self.attr("aws_profile");
  if (!profile.is_none()) {
    // The profile is what identifies these credentials: the keys it resolves
    // to are short-lived and are not written out.
    d["aws_access_key_id"] = py::none();
    d["aws_secret_access_key"] = py::none();
    d["aws_session_token"] = py::none();
  } else {
    d["aws_access_key_id"] = self.attr("aws_access_key_id");
    d["aws_secret_access_key"] = self.attr("aws_secret_access_key");
    d["aws_session_token"] = self.attr("aws_session_token");
  }
  d["aws_profile"] = profile;
  return d;
}

py::object printed(py::handle self) {
  // Only what is stored: printing never reaches out for credentials.
  std::string s = "aws_access_key_id: " + str(self.attr("_aws_access_key_id"));
  s += " - aws_secret_access_key: " + str(masked(self.attr("_aws_secret_access_key")));
  s += " - aws_session_token : " + str(masked(self.attr("_aws_session_token")));
  s += " - aws_profile: " + str(self.attr("aws_profile"));
  return py::str(s);
}

std::string last_line(py::handle output) {
  if (output.is_none()) return "";
  py::object text = output.attr("decode")("utf-8", "replace");
  py::list lines = text.attr("strip")().attr("splitlines")();
  return lines.empty() ? std::string() : str(lines[lines.size() - 1]);
}

void log_outcome(py::handle logger, py::handle profile, py::handle code, py::handle output) {
  if (eq(code, py::int_(0))) {
    logger.attr("info")("Single sign-on login for profile %s completed", profile);
    return;
  }
  logger.attr("error")("Single sign-on login for profile %s failed with exit status %s: %s", profile, code,
                       last_line(output));
}

void login_sync(py::handle self) {
  const Globals& g = this_module();
  py::object logger = g("base_conf_glbl").attr("logger");
  py::object profile = self.attr("aws_profile");
  try {
    py::module_ subprocess = imp("subprocess");
    py::object timeout = g("SSO_LOGIN_TIMEOUT_SEC");
    py::list cmd;
    for (const char* a : {"aws", "sso", "login", "--profile"}) cmd.append(a);
    cmd.append(profile);
    py::object proc = subprocess.attr("Popen")(cmd, py::arg("stdout") = subprocess.attr("PIPE"),
                                               py::arg("stderr") = subprocess.attr("STDOUT"));
    try {
      py::tuple out = proc.attr("communicate")(py::arg("timeout") = timeout);
      log_outcome(logger, profile, proc.attr("returncode"), out[0]);
    } catch (py::error_already_set& e) {
      catch_only(e, subprocess.attr("TimeoutExpired"));
      // The program may have ended while something it started still holds
      // the pipe open: then its own status is the outcome.
      py::object code = proc.attr("poll")();
      if (code.is_none()) {
        logger.attr("error")(
            "Single sign-on login for profile %s did not finish within %s seconds and was stopped", profile,
            timeout);
        proc.attr("kill")();
        proc.attr("wait")(py::arg("timeout") = kReapSec);
      } else {
        log_outcome(logger, profile, code, py::none());
      }
      proc.attr("stdout").attr("close")();
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
    Handling h(e);
    logger.attr("error")("Single sign-on login for profile %s could not run", profile,
                         py::arg("exc_info") = true);
  }
}

void auth_init(py::handle self, py::handle aws_access_key_id, py::handle aws_secret_access_key,
               py::handle aws_session_token, py::handle aws_profile) {
  self.attr("cloud") = py::str("AWS");
  self.attr("aws_profile") = aws_profile;
  self.attr("_aws_access_key_id") = aws_access_key_id;
  self.attr("_aws_secret_access_key") = aws_secret_access_key;
  self.attr("_aws_session_token") = aws_session_token;
}

void start_sso_login_process(py::handle self) {
  if (self.attr("aws_profile").is_none()) return;
  // Runs on its own; the caller reads the keys later through get_ready.
  py::object t = this_module()("threading")
                     .attr("Thread")(py::arg("target") = self.attr("_start_sso_login_process_sync"),
                                     py::arg("name") = "sso-login");
  t.attr("start")();
}

void get_ready(py::handle self) { self.attr("_populate_keys_from_profile")(); }

py::object is_ready(py::handle self) {
  return py::bool_(!self.attr("_aws_access_key_id").is_none() &&
                   !self.attr("_aws_secret_access_key").is_none());
}

py::object access_key_id(py::handle self) { return key(self, "_aws_access_key_id"); }
py::object secret_access_key(py::handle self) { return key(self, "_aws_secret_access_key"); }
py::object session_token(py::handle self) { return self.attr("_aws_session_token"); }

py::object needs_populating_access_key(py::handle self) {
  return py::bool_(!self.attr("aws_profile").is_none());
}

}  // namespace

void add_aws_cloud_auth(const Globals& g) {
  py::object opt_str = optional_of(str_type());
  ClassBuilder b("AWSCloudAuth", g.module_name());
  b.base(g("CloudAuth"));
  b.method("__init__",
           {"self", Param("aws_access_key_id").none().hint(opt_str),
            Param("aws_secret_access_key").none().hint(opt_str),
            Param("aws_session_token").none().hint(opt_str), Param("aws_profile").none().hint(opt_str)},
           impl<&auth_init>);
  b.method("get_ready", {"self"}, impl<&get_ready>);
  b.prop("is_ready", impl<&is_ready>);
  b.prop("aws_access_key_id", impl<&access_key_id>);
  b.prop("aws_secret_access_key", impl<&secret_access_key>);
  b.prop("aws_session_token", impl<&session_token>);
  b.method("to_dict", {"self"}, impl<&aws_cloud_auth_to_dict>, dict_type());
  b.method("__str__", {"self"}, impl<&printed>, str_type());
  b.method("_populate_keys_from_profile", {"self"}, impl<&populate_keys_from_profile>);
  b.method("_needs_populating_access_key", {"self"}, impl<&needs_populating_access_key>, bool_type());
  b.method("start_sso_login_process", {"self"}, impl<&start_sso_login_process>);
  b.method("_start_sso_login_process_sync", {"self"}, impl<&login_sync>);
  g.bind("AWSCloudAuth", b.build());
}

}  // namespace mvl::sky_def
