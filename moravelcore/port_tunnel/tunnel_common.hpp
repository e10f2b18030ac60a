// What the tunnel and the manager share: a few small helpers. The module's
// own names are read through this_module() at call time, so a test that
// replaces sleep, the clock or a neighbour on the module is seen at the next
// call.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::port_tunnel {

inline constexpr const char* kModule = "moravelcore.port_tunnel";

inline py::object base_def(const char* name) { return this_module()("BaseDef").attr(name); }

inline std::string text_or_none(py::handle o) { return o.is_none() ? std::string("None") : mvl::str(o); }

// probe(s) on a fresh TCP socket of the module's socket module, closed
// whatever happens; a probe that fails with an Exception answers false.
template <typename Probe>
bool socket_probe(Probe&& probe) {
  py::object socket = this_module()("socket");
  py::object s = socket.attr("socket")(socket.attr("AF_INET"), socket.attr("SOCK_STREAM"));
  bool answer;
  try {
    answer = try_host([&] { return probe(s); }, [](py::error_already_set&) { return false; });
  } catch (...) {
    s.attr("close")();
    throw;
  }
  s.attr("close")();
  return answer;
}

void debug(py::handle self, const std::string& msg);
void debug_exc(py::handle self, const std::string& msg);  // with the exception in hand

// A detached (daemon) thread running target(*args).
void start_thread(py::handle target, py::tuple args, const std::string& name);
// The threads started so far are noted, so the exit can let them finish:
// a daemon thread still in the package's code when the interpreter ends
// is stopped mid-way. join_threads waits for them until `until` (the
// clock of time.monotonic).
void note_thread(py::handle t);
void join_threads(double until);

// Seconds since `start`, a datetime of the module's clock.
py::object now();
double elapsed_since(py::handle start);

py::object build_port_tunnel();
py::object build_port_tunnel_manager();
// Private thread targets of the tunnel; the module keeps them.
py::object build_worker_target();
py::object build_keep_alive_target();
// The exit hook that ends every tunnel still up.
py::object build_exit_hook();

}  // namespace mvl::port_tunnel
