/*
 * Asks AWS STS for a session token for an MFA device and wraps the answer as a CredToken.
 * Construction runs the base constructor, checks the kind of auth and then creates the client,
 * which later requests reuse. get_cred_token reports a failed request as an error result paired
 * with None.
 */
#include "ct_common.hpp"

namespace mvl::cred_token {

namespace {

void init(py::handle self, py::handle region, py::handle auth) {
  const Globals& g = this_module();
  // This sets region, auth and logger, which the check and the client creation below read.
  g("CredTokenService").attr("__init__")(self, region, auth);
  if (!is_instance(self.attr("auth"), g("AWSCloudAuth"))) assertion_error();
  // Must be set before the client is made, because _get_sts_client reads it.
  self.attr("base_conf") = g("base_conf_glbl");
  self.attr("client") = self.attr("_get_sts_client")();
}

py::object get_cred_token(py::handle self, py::handle serial, py::handle token_code,
                          py::handle duration_secs) {
  py::object op_result = this_module()("OPResult");
  try {
    py::object answer = self.attr("client").attr("get_session_token")(
        py::arg("SerialNumber") = serial, py::arg("TokenCode") = token_code,
        py::arg("DurationSeconds") = duration_secs);
    // These lookups sit inside the try, so an answer lacking a field gives an error result just as
    // a refused call does.
    py::object creds = mvl::item(answer, "Credentials");
    py::object key_id = mvl::item(creds, "AccessKeyId");
    py::object secret = mvl::item(creds, "SecretAccessKey");
    py::object token = mvl::item(creds, "SessionToken");
    py::object expiration = mvl::item(creds, "Expiration");
    py::object record = this_module()("CredToken")(key_id, secret, token, expiration);
    return py::make_tuple(op_result(py::arg("success") = true), record);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    // Makes e the exception being handled, which the logger's exc_info=True needs to find it.
    Handling h(e);
    self.attr("logger").attr("error")("Couldn't get cred token", py::arg("exc_info") = true);
    return py::make_tuple(op_result(py::arg("error") = true, py::arg("msg") = mvl::str(e.value())),
                          py::none());
  }
}

py::object get_sts_client(py::handle self) {
  // _create_session is looked up on self, so a subclass's replacement is the one passed.
  return mvl::aws::client(self.attr("base_conf"), self.attr("logger"), "sts", self.attr("region"),
                          self.attr("_create_session"));
}

py::object create_session(py::handle self) { return mvl::aws::session(self.attr("auth")); }

}  // namespace

void add_aws_cred_token_service(py::module_& m) {
  ClassBuilder b("AWSCredTokenService", kModule);
  b.base(m.attr("CredTokenService"));
  b.method("__init__", {"self", "region", "auth"}, impl<&init>);
  b.method("get_cred_token",
           {"self", Param("serial").str(), Param("token_code").str(), Param("duration_secs").hint("int")},
           impl<&get_cred_token>);
  b.method("_get_sts_client", {"self"}, impl<&get_sts_client>);
  b.method("_create_session", {"self"}, impl<&create_session>);
  m.attr("AWSCredTokenService") = b.build();
}

}  // namespace mvl::cred_token
