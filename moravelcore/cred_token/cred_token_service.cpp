#include "ct_common.hpp"

namespace mvl::cred_token {

namespace {

py::object init(Args& a) {
  // Always checked, also under -O: a service without a region cannot ask.
  if (a[1].is_none()) assertion_error("Region must not be None for CredTokenService");
  a[0].attr("region") = a[1];
  a[0].attr("auth") = a[2];
  a[0].attr("logger") = own("log_manager_glbl").attr("get_logger")();
  return py::none();
}

}  // namespace

void add_cred_token_service(py::module_& m) {
  ClassBuilder b("CredTokenService", kModule);
  b.base(mvl::attr("abc", "ABC"));
  b.method("__init__", {"self", "region", "auth"}, init);
  b.abstract_method(
      "get_cred_token",
      {"self", Param("serial").str(), Param("token_code").str(), Param("duration_secs").hint("int")},
      [](Args&) -> py::object { return py::none(); });
  m.attr("CredTokenService") = b.build();
}

}  // namespace mvl::cred_token
