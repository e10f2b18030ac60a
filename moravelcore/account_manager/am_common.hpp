// What the account classes share: call-time lookups of the module's classes
// and of their neighbours, and the host's error kinds they tell apart.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::account_manager {

inline constexpr const char* kModule = "moravelcore.account_manager";

// A class of this module, looked up at call time so a test's replacement is seen.
inline py::object own(const char* name) { return mvl::loaded(kModule).attr(name); }

// Errors a guard may turn into a result; interrupts and exhaustion pass on.
inline bool ordinary(py::error_already_set& e) {
  return e.matches(PyExc_Exception) && !e.matches(PyExc_MemoryError);
}

inline bool is_instance(py::handle o, py::handle cls) {
  int r = PyObject_IsInstance(o.ptr(), cls.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

inline bool truthy(py::handle o) {
  int t = PyObject_IsTrue(o.ptr());
  if (t < 0) throw py::error_already_set();
  return t == 1;
}

inline py::object named_logger(py::handle name) { return mvl::attr("logging", "getLogger")(name); }

// An error the AWS client models for its service (client.exceptions.<name>).
inline bool is_client_error(py::error_already_set& e, py::handle client, const char* name) {
  return e.matches(client.attr("exceptions").attr(name));
}

// d[key] as the host reads it.
inline py::object item(py::handle d, const char* key) {
  PyObject* v = PyObject_GetItem(d.ptr(), py::str(key).ptr());
  if (!v) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(v);
}

// The failure result of a guard: its message and trace, no status flag.
inline py::object unknown_result(const char* text) {
  py::object r = mvl::pkg("base_def").attr("OPResult")(py::arg("msg") = text, py::arg("exc_info") = true);
  r.attr("status") = py::str("unknown");
  return r;
}

constexpr const char* kCheckCredentials = "An error occurred. Please check your credentials and try again";

void add_cloud_user(py::module_& m);
void add_iam_manager(py::module_& m);
void add_aws_iam_manager(py::module_& m);
void add_account_manager(py::module_& m);

}  // namespace mvl::account_manager
