#include "tunnel_common.hpp"

namespace mvl::port_tunnel {

namespace {
const Globals* globals = nullptr;  // lives as long as the process: the module cannot be unloaded
}

void set_namespace(py::module_& m) { globals = new Globals(m); }

py::object ns(const char* name) { return (*globals)(name); }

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
  return as_double((now() - py::reinterpret_borrow<py::object>(start)).attr("total_seconds")());
}

}  // namespace mvl::port_tunnel
