/*
 * Keeps three credential strings with their expiry, tells whether the expiry is still ahead, and
 * converts the strings to an AWSCloudAuth.
 */
#include "ct_common.hpp"

namespace mvl::cred_token {

namespace {

void cred_token_init(py::handle self, py::handle access_key_id, py::handle secret_access_key,
                     py::handle session_token, py::handle expiration) {
  self.attr("access_key_id") = access_key_id;
  self.attr("secret_access_key") = secret_access_key;
  self.attr("session_token") = session_token;
  self.attr("expiration") = expiration;
}

py::object is_valid(py::handle self) {
  py::object dt = this_module()("datetime");
  // The clock is read as an aware UTC time; Python refuses to order it against an expiration
  // without a zone, and that TypeError reaches the caller.
  py::object now = dt.attr("now")(mvl::attr("datetime", "timezone").attr("utc"));
  // The test is strict, so a token expiring exactly now is already invalid.
  PyObject* r = PyObject_RichCompare(self.attr("expiration").ptr(), now.ptr(), Py_GT);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

py::object to_cloud_auth(py::handle self) {
  // expiration is left behind: the auth receives the three strings only.
  return this_module()("AWSCloudAuth")(py::arg("aws_access_key_id") = self.attr("access_key_id"),
                                       py::arg("aws_secret_access_key") = self.attr("secret_access_key"),
                                       py::arg("aws_session_token") = self.attr("session_token"));
}

}  // namespace

void add_cred_token(py::module_& m) {
  ClassBuilder b("CredToken", kModule);
  b.method("__init__",
           {"self", Param("access_key_id").str(), Param("secret_access_key").str(),
            Param("session_token").str(), "expiration"},
           impl<&cred_token_init>);
  b.method("is_valid", {"self"}, impl<&is_valid>, mvl::bool_type());
  b.method("to_cloud_auth", {"self"}, impl<&to_cloud_auth>);
  m.attr("CredToken") = b.build();
}

}  // namespace mvl::cred_token
