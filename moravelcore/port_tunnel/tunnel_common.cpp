#include "tunnel_common.hpp"

namespace mvl::port_tunnel {

namespace {
PyObject* module_dict = nullptr;  // borrowed from the module, which is never unloaded
}

void set_namespace(py::module_& m) {
  module_dict = PyModule_GetDict(m.ptr());
  Py_INCREF(module_dict);
}

py::object ns(const char* name) {
  PyObject* v = PyDict_GetItemString(module_dict, name);  // borrowed
  if (!v) name_error(std::string("name '") + name + "' is not defined");
  return py::reinterpret_borrow<py::object>(v);
}

void debug(py::handle self, const std::string& msg) { self.attr("logger").attr("debug")(msg); }
void debug_exc(py::handle self, const std::string& msg) {
  self.attr("logger").attr("debug")(msg, py::arg("exc_info") = true);
}

void start_thread(py::handle target, py::tuple args, const std::string& name) {
  py::object t = ns("threading")
                     .attr("Thread")(py::arg("target") = target, py::arg("args") = args,
                                     py::arg("name") = name, py::arg("daemon") = true);
  t.attr("start")();
}

py::object now() { return ns("datetime").attr("now")(); }
double elapsed_since(py::handle start) {
  return (now() - py::reinterpret_borrow<py::object>(start)).attr("total_seconds")().cast<double>();
}

}  // namespace mvl::port_tunnel
