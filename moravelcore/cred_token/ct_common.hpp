// What the temporary-credential classes share.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::cred_token {

inline constexpr const char* kModule = "moravelcore.cred_token";

// A name of this module's namespace (its classes and what it imported),
// looked up at call time so a test's replacement is seen.
inline py::object own(const char* name) { return mvl::loaded(kModule).attr(name); }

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

inline py::object item(py::handle d, const char* key) {
  PyObject* v = PyObject_GetItem(d.ptr(), py::str(key).ptr());
  if (!v) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(v);
}

void add_cred_token(py::module_& m);
void add_cred_token_service(py::module_& m);
void add_aws_cred_token_service(py::module_& m);
void add_cred_token_manager(py::module_& m);

}  // namespace mvl::cred_token
