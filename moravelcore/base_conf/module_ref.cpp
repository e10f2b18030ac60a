#include "module_ref.hpp"

namespace mvl::base_conf {

namespace {
PyObject* g_module = nullptr;  // strong reference, kept for the process
}

void set_module(py::module_ m) {
  Py_XDECREF(g_module);
  g_module = m.inc_ref().ptr();
}

py::module_ module() {
  if (!g_module) mvl::system_error("moravelcore.base_conf is not initialised");
  return py::reinterpret_borrow<py::module_>(g_module);
}

}  // namespace mvl::base_conf
