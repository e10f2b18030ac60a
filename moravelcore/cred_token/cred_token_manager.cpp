#include "ct_common.hpp"

namespace mvl::cred_token {

namespace {

py::object get_token_service(Args& a) {
  if (is_instance(a[2], own("AWSCloudAuth"))) return own("AWSCredTokenService")(a[1], a[2]);
  not_implemented("Cloud auth type: " + mvl::str(py::type::of(a[2])) +
                  " is not supported for CredTokenManager");
}

py::object get_cred_token(Args& a) {
  py::object service = a[0].attr("_get_token_service")(a[1], a[2]);
  // The lifetime is the product's, read at every call.
  py::object duration = own("BaseDef").attr("CLOUD_CRED_TOKEN_VALID_DURATION_SECS");
  return service.attr("get_cred_token")(a[3], a[4], duration);
}

}  // namespace

void add_cred_token_manager(py::module_& m) {
  ClassBuilder b("CredTokenManager", kModule);
  b.method("get_cred_token", {"self", "region", "auth", Param("serial").str(), Param("token_code").str()},
           get_cred_token);
  b.method("_get_token_service", {"self", "region", "auth"}, get_token_service);
  m.attr("CredTokenManager") = b.build();
}

}  // namespace mvl::cred_token
