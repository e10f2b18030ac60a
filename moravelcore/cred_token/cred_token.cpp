#include "ct_common.hpp"

namespace mvl::cred_token {

namespace {

py::object init(Args& a) {
  py::handle self = a[0];
  self.attr("access_key_id") = a[1];
  self.attr("secret_access_key") = a[2];
  self.attr("session_token") = a[3];
  self.attr("expiration") = a[4];
  return py::none();
}

py::object is_valid(Args& a) {
  py::object dt = own("datetime");
  py::object now = dt.attr("now")(mvl::attr("datetime", "timezone").attr("utc"));
  PyObject* r = PyObject_RichCompare(a[0].attr("expiration").ptr(), now.ptr(), Py_GT);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

py::object to_cloud_auth(Args& a) {
  py::handle self = a[0];
  return own("AWSCloudAuth")(py::arg("aws_access_key_id") = self.attr("access_key_id"),
                             py::arg("aws_secret_access_key") = self.attr("secret_access_key"),
                             py::arg("aws_session_token") = self.attr("session_token"));
}

}  // namespace

void add_cred_token(py::module_& m) {
  ClassBuilder b("CredToken", kModule);
  b.method("__init__",
           {"self", Param("access_key_id").str(), Param("secret_access_key").str(),
            Param("session_token").str(), "expiration"},
           init);
  b.method("is_valid", {"self"}, is_valid, mvl::bool_type());
  b.method("to_cloud_auth", {"self"}, to_cloud_auth);
  m.attr("CredToken") = b.build();
}

}  // namespace mvl::cred_token
