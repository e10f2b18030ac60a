// Attribute lookups in place of the host's hasattr(o, name) and
// getattr(o, name, default): an ordinary failure of the lookup answers
// "absent"; interrupts, exits and memory errors reach the caller.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::base_def {

inline py::object attr_or(py::handle o, const char* name, py::handle absent) {
  PyObject* v = PyObject_GetAttrString(o.ptr(), name);
  if (v) return py::reinterpret_steal<py::object>(v);
  clear_only();
  return py::reinterpret_borrow<py::object>(absent);
}

inline bool has_attr(py::handle o, const char* name) {
  py::object v = py::reinterpret_steal<py::object>(PyObject_GetAttrString(o.ptr(), name));
  return v || !clear_only();
}

}  // namespace mvl::base_def
