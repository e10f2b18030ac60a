#include "am_common.hpp"

namespace mvl::account_manager {

namespace {

py::object init(Args& a) {
  a[0].attr("username") = a[1];
  a[0].attr("account_id") = a[2];
  return py::none();
}

py::object printed(Args& a) {
  return py::str("User - username: " + mvl::str(a[0].attr("username")) +
                 " , account_id: " + mvl::str(a[0].attr("account_id")));
}

}  // namespace

void add_cloud_user(py::module_& m) {
  ClassBuilder b("CloudUser", kModule);
  b.method("__init__", {"self", Param("username").str(), "account_id"}, init);
  b.method("__str__", {"self"}, printed, mvl::str_type());
  m.attr("CloudUser") = b.build();
}

}  // namespace mvl::account_manager
