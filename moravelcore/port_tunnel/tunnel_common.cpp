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
  note_thread(t);
}

namespace {
// The tunnels' threads that may still run; never destroyed.
py::list* threads = nullptr;
}  // namespace

void note_thread(py::handle t) {
  if (threads == nullptr) threads = new py::list();
  py::list live;
  for (py::handle x : *threads)
    if (truthy(x.attr("is_alive")())) live.append(x);
  live.append(t);
  *threads = live;
}

void join_threads(double until) {
  if (threads == nullptr) return;
  py::object clock = mvl::attr("time", "monotonic");
  for (py::handle x : py::list(*threads)) {
    double left = until - as_double(clock());
    if (left <= 0) return;
    x.attr("join")(left);
  }
}

py::object now() { return ns("datetime").attr("now")(); }
double elapsed_since(py::handle start) {
  return as_double((now() - py::reinterpret_borrow<py::object>(start)).attr("total_seconds")());
}

}  // namespace mvl::port_tunnel
