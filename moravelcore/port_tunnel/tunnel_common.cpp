/*
 * Thin wrappers over Python's logging, threading and datetime for the tunnel code. start_thread
 * hands each thread it starts to note_thread, and join_threads later waits on that shared list
 * until one common deadline.
 */
#include "tunnel_common.hpp"

namespace mvl::port_tunnel {

void debug(py::handle self, const std::string& msg) { self.attr("logger").attr("debug")(msg); }
void debug_exc(py::handle self, const std::string& msg) {
  self.attr("logger").attr("debug")(msg, py::arg("exc_info") = true);
}

void start_thread(py::handle target, py::tuple args, const std::string& name) {
  py::object t = this_module()("threading")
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
  // Rebuilding the list drops finished threads each time a new one is noted.
  py::list live;
  for (py::handle x : *threads)
    if (truthy(x.attr("is_alive")())) live.append(x);
  live.append(t);
  *threads = live;
}

void join_threads(double until) {
  if (threads == nullptr) return;
  py::object clock = mvl::attr("time", "monotonic");
  // The temporary keeps its own reference, so a note_thread during a join can swap the list
  // without ending this walk.
  for (py::handle x : py::list(*threads)) {
    // With until at 105 and the clock at 103, this join gets at most 2 seconds.
    double left = until - as_double(clock());
    if (left <= 0) return;
    x.attr("join")(left);
  }
}

py::object now() { return this_module()("datetime").attr("now")(); }
double elapsed_since(py::handle start) {
  return as_double((now() - py::reinterpret_borrow<py::object>(start)).attr("total_seconds")());
}

}  // namespace mvl::port_tunnel
