// The module's own namespace, read by member bodies at call time.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::sky_def {

// Member bodies reach the module's other classes (and the names it imported)
// through its namespace at the moment of the call, as a function's globals
// would: a class the load is still building is found, and a name a test
// replaces on the module is seen at once. The module's namespace lives as long
// as the module itself.
class Globals {
 public:
  explicit Globals(py::module_& m) : ns_(py::reinterpret_borrow<py::dict>(PyModule_GetDict(m.ptr()))) {}

  // The global `name`; NameError as the host words it when it is unbound.
  py::object operator()(const char* name) const {
    PyObject* v = PyDict_GetItemString(ns_.ptr(), name);  // borrowed
    if (!v) name_error(std::string("name '") + name + "' is not defined");
    return py::reinterpret_borrow<py::object>(v);
  }

  void bind(const char* name, py::object value) const { ns_[name] = std::move(value); }

  const std::string& module_name() const { return module_; }

 private:
  py::dict ns_;
  std::string module_ = "moravelcore.sky_def";
};

// Annotation helpers: the typing names the module imported at load.
inline py::object optional_of(const Globals& g, py::handle t) { return g("Optional")[t]; }
inline py::object list_of(const Globals& g, py::handle t) { return g("List")[t]; }
inline py::object type_obj(PyTypeObject* t) { return py::reinterpret_borrow<py::object>((PyObject*)t); }

}  // namespace mvl::sky_def
