#include "ct_common.hpp"

namespace mvl::cred_token {

namespace {

py::object init(Args& a) {
  py::handle self = a[0];
  own("CredTokenService").attr("__init__")(self, a[1], a[2]);
  if (!is_instance(self.attr("auth"), own("AWSCloudAuth"))) assertion_error();
  self.attr("base_conf") = own("base_conf_glbl");
  self.attr("client") = self.attr("_get_sts_client")();
  return py::none();
}

py::object get_cred_token(Args& a) {
  py::handle self = a[0];
  py::object op_result = own("OPResult");
  try {
    py::object answer = self.attr("client").attr("get_session_token")(
        py::arg("SerialNumber") = a[1], py::arg("TokenCode") = a[2], py::arg("DurationSeconds") = a[3]);
    py::object creds = mvl::item(answer, "Credentials");
    py::object key_id = mvl::item(creds, "AccessKeyId");
    py::object secret = mvl::item(creds, "SecretAccessKey");
    py::object token = mvl::item(creds, "SessionToken");
    py::object expiration = mvl::item(creds, "Expiration");
    py::object record = own("CredToken")(key_id, secret, token, expiration);
    return py::make_tuple(op_result(py::arg("success") = true), record);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    Handling h(e);
    self.attr("logger").attr("error")("Couldn't get cred token", py::arg("exc_info") = true);
    return py::make_tuple(op_result(py::arg("error") = true, py::arg("msg") = mvl::str(e.value())),
                          py::none());
  }
}

py::object get_sts_client(Args& a) {
  py::handle self = a[0];
  return mvl::aws::client(self.attr("base_conf"), self.attr("logger"), "sts", self.attr("region"),
                          self.attr("_create_session"));
}

py::object create_session(Args& a) { return mvl::aws::session(a[0].attr("auth")); }

}  // namespace

void add_aws_cred_token_service(py::module_& m) {
  ClassBuilder b("AWSCredTokenService", kModule);
  b.base(m.attr("CredTokenService"));
  b.method("__init__", {"self", "region", "auth"}, init);
  b.method("get_cred_token",
           {"self", Param("serial").str(), Param("token_code").str(), Param("duration_secs").hint("int")},
           get_cred_token);
  b.method("_get_sts_client", {"self"}, get_sts_client);
  b.method("_create_session", {"self"}, create_session);
  m.attr("AWSCredTokenService") = b.build();
}

}  // namespace mvl::cred_token
