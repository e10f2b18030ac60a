#include "xfer_common.hpp"

namespace mvl::xfer_mgr {

namespace {
PyObject* g_ns = nullptr;  // the module's dict; the module lives as long as the process
}

void bind_module(py::module_& m) {
  g_ns = PyModule_GetDict(m.ptr());
  Py_INCREF(g_ns);
}

py::object own(const char* name) {
  PyObject* v = PyDict_GetItemString(g_ns, name);  // borrowed
  if (!v) name_error(std::string("name '") + name + "' is not defined");
  return py::reinterpret_borrow<py::object>(v);
}

bool conf_is(py::handle obj, const char* cls) {
  int r = PyObject_IsInstance(obj.ptr(), attr("moravelcore.req_base", cls).ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

py::object transfer_type(const char* member) { return own("FileTransferType").attr(member); }
py::object transfer_status(const char* member) { return own("FileTransferStatus").attr(member); }

}  // namespace mvl::xfer_mgr
