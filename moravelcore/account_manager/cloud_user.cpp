#include "am_common.hpp"

namespace mvl::account_manager {

namespace {

void cloud_user_init(py::handle self, py::handle username, py::handle account_id) {
  self.attr("username") = username;
  self.attr("account_id") = account_id;
}

py::object printed(py::handle self) {
  return py::str("User - username: " + mvl::str(self.attr("username")) +
                 " , account_id: " + mvl::str(self.attr("account_id")));
}

}  // namespace

void add_cloud_user(py::module_& m) {
  ClassBuilder b("CloudUser", kModule);
  b.method("__init__", {"self", Param("username").str(), "account_id"}, impl<&cloud_user_init>);
  b.method("__str__", {"self"}, impl<&printed>, mvl::str_type());
  m.attr("CloudUser") = b.build();
}

}  // namespace mvl::account_manager
