// What the tunnel and the manager share: the module's namespace, read at call
// time (a test that replaces sleep, the clock or a neighbour on the module is
// seen at the next call), and a few small helpers.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::port_tunnel {

inline constexpr const char* kModule = "moravelcore.port_tunnel";

// Set once by the module's init; the module cannot be unloaded.
void set_namespace(py::module_& m);
// A name of the module's namespace, as a function's globals would give it.
py::object ns(const char* name);

inline py::object base_def(const char* name) { return ns("BaseDef").attr(name); }

// Host errors a catch may handle; interrupts, exits and memory errors pass.
inline bool ordinary(py::error_already_set& e) {
  return e.matches(PyExc_Exception) && !e.matches(PyExc_MemoryError);
}
inline bool truthy(py::handle o) {
  int t = PyObject_IsTrue(o.ptr());
  if (t < 0) throw py::error_already_set();
  return t == 1;
}

void debug(py::handle self, const std::string& msg);
void debug_exc(py::handle self, const std::string& msg);  // with the exception in hand

// A detached (daemon) thread running target(*args).
void start_thread(py::handle target, py::tuple args, const std::string& name);

// Seconds since `start`, a datetime of the module's clock.
py::object now();
double elapsed_since(py::handle start);

py::object build_port_tunnel();
py::object build_port_tunnel_manager();
// Private thread targets of the tunnel; the module keeps them.
py::object build_worker_target();
py::object build_keep_alive_target();

}  // namespace mvl::port_tunnel
