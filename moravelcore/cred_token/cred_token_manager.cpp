/*
 * Gives callers one entry point for temporary credentials: it picks a token service from the type
 * of auth, adds the configured lifetime and returns the service's answer unchanged.
 */
#include "ct_common.hpp"

namespace mvl::cred_token {

namespace {

py::object get_token_service(py::handle /*self*/, py::handle region, py::handle auth) {
  const Globals& g = this_module();
  // The type of auth alone decides; region is just handed on. Another kind of auth raises instead
  // of yielding an error result.
  if (is_instance(auth, g("AWSCloudAuth"))) return g("AWSCredTokenService")(region, auth);
  not_implemented("Cloud auth type: " + mvl::str(py::type::of(auth)) +
                  " is not supported for CredTokenManager");
}

py::object cred_token_manager_get_cred_token(py::handle self, py::handle region, py::handle auth,
                                             py::handle serial, py::handle token_code) {
  // A new service is built for each call, so its constructor checks run each time.
  py::object service = self.attr("_get_token_service")(region, auth);
  // The lifetime is the product's, read at every call.
  py::object duration = this_module()("BaseDef").attr("CLOUD_CRED_TOKEN_VALID_DURATION_SECS");
  return service.attr("get_cred_token")(serial, token_code, duration);
}

}  // namespace

void add_cred_token_manager(py::module_& m) {
  ClassBuilder b("CredTokenManager", kModule);
  b.method("get_cred_token", {"self", "region", "auth", Param("serial").str(), Param("token_code").str()},
           impl<&cred_token_manager_get_cred_token>);
  b.method("_get_token_service", {"self", "region", "auth"}, impl<&get_token_service>);
  m.attr("CredTokenManager") = b.build();
}

}  // namespace mvl::cred_token
