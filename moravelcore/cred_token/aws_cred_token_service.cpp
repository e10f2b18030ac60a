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
    py::object creds = item(answer, "Credentials");
    py::object key_id = item(creds, "AccessKeyId");
    py::object secret = item(creds, "SecretAccessKey");
    py::object token = item(creds, "SessionToken");
    py::object expiration = item(creds, "Expiration");
    py::object record = own("CredToken")(key_id, secret, token, expiration);
    return py::make_tuple(op_result(py::arg("success") = true), record);
  } catch (py::error_already_set& e) {
    if (!ordinary(e)) throw;
    Handling h(e);
    self.attr("logger").attr("error")("Couldn't get cred token", py::arg("exc_info") = true);
    return py::make_tuple(op_result(py::arg("error") = true, py::arg("msg") = mvl::str(e.value())),
                          py::none());
  }
}

py::object get_sts_client(Args& a) {
  py::handle self = a[0];
  py::object config = py::none();
  bool verify = true;
  py::object bc = self.attr("base_conf");
  if (truthy(bc.attr("proxy_enabled"))) {
    py::tuple pair = bc.attr("get_proxy_conf_tuple")();
    py::dict proxies;
    proxies["http"] = pair[0];
    proxies["https"] = pair[1];
    config = mvl::attr("botocore.config", "Config")(py::arg("proxies") = proxies);
    verify = !truthy(bc.attr("network__disable_ssl_check"));
    if (!verify)
      self.attr("logger").attr("warning")(
          "Certificate checks are off for the sts client: a proxy is enabled and disable_ssl_check is set");
  }
  py::object session = self.attr("_create_session")();
  return session.attr("client")("sts", py::arg("region_name") = self.attr("region").attr("name"),
                                py::arg("config") = config, py::arg("verify") = verify);
}

py::object create_session(Args& a) {
  py::object auth = a[0].attr("auth");
  py::object profile = auth.attr("aws_profile");
  py::object session_cls = mvl::attr("boto3.session", "Session");
  if (!profile.is_none() && truthy(profile)) return session_cls(py::arg("profile_name") = profile);
  py::object key_id = auth.attr("aws_access_key_id");
  py::object secret = auth.attr("aws_secret_access_key");
  py::object token = auth.attr("aws_session_token");
  return session_cls(py::arg("aws_access_key_id") = key_id, py::arg("aws_secret_access_key") = secret,
                     py::arg("aws_session_token") = token);
}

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
