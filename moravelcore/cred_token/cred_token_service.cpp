/*
 * Defines the abstract base of the token services, whose constructor stores the region, auth and
 * logger that derived services use.
 */
#include "ct_common.hpp"

namespace mvl::cred_token {

namespace {

void cred_token_service_init(py::handle self, py::handle region, py::handle auth) {
  // Always checked, also under -O: a service without a region cannot ask.
  if (region.is_none()) assertion_error("Region must not be None for CredTokenService");
  self.attr("region") = region;
  self.attr("auth") = auth;
  self.attr("logger") = this_module()("log_manager_glbl").attr("get_logger")();
}

}  // namespace

void add_cred_token_service(py::module_& m) {
  ClassBuilder b("CredTokenService", kModule);
  b.base(mvl::attr("abc", "ABC"));
  b.method("__init__", {"self", "region", "auth"}, impl<&cred_token_service_init>);
  // A derived class must supply this method before it can be instantiated; the body here just
  // returns None.
  b.abstract_method(
      "get_cred_token",
      {"self", Param("serial").str(), Param("token_code").str(), Param("duration_secs").hint("int")},
      returns_none);
  m.attr("CredTokenService") = b.build();
}

}  // namespace mvl::cred_token
