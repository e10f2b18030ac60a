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
inline py::object opt_str_hint(const Globals& g) { return optional_of(g, type_obj(&PyUnicode_Type)); }

// The host's truth test of `o`.
inline bool truthy(py::handle o) {
  int t = PyObject_IsTrue(o.ptr());
  if (t < 0) throw py::error_already_set();
  return t == 1;
}

// str(o) as the host converts (a text subclass goes through its __str__).
inline py::str host_str(py::handle o) {
  PyObject* s = PyObject_Str(o.ptr());
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

// isinstance(o, cls), subclasses included.
inline bool is_instance(py::handle o, py::handle cls) {
  int r = PyObject_IsInstance(o.ptr(), cls.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

// d[key] as the host reads it: KeyError naming the key, TypeError for None.
inline py::object item(py::handle d, const char* key) {
  PyObject* v = PyObject_GetItem(d.ptr(), py::str(key).ptr());
  if (!v) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(v);
}

}  // namespace mvl::sky_def
