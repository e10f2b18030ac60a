#include "static_init.hpp"

namespace mvl::sky_def {

namespace {

// The decorator: runs cls.static_init() when the class has a true one, and
// gives the class back.
py::object static_init(py::handle cls) {
  // getattr(cls, "static_init", None): only a missing attribute counts as None.
  PyObject* hook = PyObject_GetAttrString(cls.ptr(), "static_init");
  if (!hook) {
    clear_only(PyExc_AttributeError);
    return py::reinterpret_borrow<py::object>(cls);
  }
  if (truthy(steal(hook))) cls.attr("static_init")();
  return py::reinterpret_borrow<py::object>(cls);
}

}  // namespace

void add_static_init(const Globals& g) {
  FuncDef d;
  d.name = "static_init";
  d.module = g.module_name();
  d.params = {"cls"};
  d.body = impl<&static_init>;
  g.bind("static_init", make_func(std::move(d)));
}

}  // namespace mvl::sky_def
