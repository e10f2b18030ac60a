#include "static_init.hpp"

namespace mvl::sky_def {

void add_static_init(const Globals& g) {
  FuncDef d;
  d.name = "static_init";
  d.module = g.module_name();
  d.params = {"cls"};
  d.body = [](Args& a) -> py::object {
    py::handle cls = a[0];
    // getattr(cls, "static_init", None): only a missing attribute counts as None.
    PyObject* hook = PyObject_GetAttrString(cls.ptr(), "static_init");
    if (!hook) {
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
      PyErr_Clear();
      return py::reinterpret_borrow<py::object>(cls);
    }
    py::object h = py::reinterpret_steal<py::object>(hook);
    int truth = PyObject_IsTrue(h.ptr());
    if (truth < 0) throw py::error_already_set();
    if (truth) cls.attr("static_init")();
    return py::reinterpret_borrow<py::object>(cls);
  };
  g.bind("static_init", make_func(std::move(d)));
}

}  // namespace mvl::sky_def
