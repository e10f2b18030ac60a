// Start, restart, stop and removal of the container "moravel".
#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

// A failure is logged and raised on; an interrupt or an exit passes unlogged.
template <typename Fn>
py::object guarded(py::handle self, const char* failure_text, Fn&& fn) {
  try {
    fn();
  } catch (py::error_already_set& e) {
    // Has to come before the log call: this is where an interrupt leaves the handler.
    mvl::catch_only(e);
    log_exc(self.attr("logger"), "error", py::str(failure_text), e);
    throw;
  }
  return py::none();
}

// With "docker" as the engine text, reboot gives "docker restart moravel", otherwise "docker start
// moravel".
py::object start_container(py::handle self, bool reboot) {
  return guarded(self, "Error occurred while start/restart moravel container", [&] {
    std::string cmd = engine(self) + (reboot ? " restart moravel" : " start moravel");
    // Returns once the background thread has started, so the info line below does not wait for the
    // engine. A command that fails later is logged by that thread and does not reach guarded.
    self.attr("_run_command_async")(cmd);
    log_to(self.attr("logger"), "info", py::str("Started/Restarted moravel container."));
  });
}

py::object stop_container(py::handle self) {
  return guarded(self, "Error occurred while stopping moravel container", [&] {
    std::string cmd = engine(self) + " stop moravel";
    self.attr("_run_command_async")(cmd);
    log_to(self.attr("logger"), "info", py::str("Stopped moravel container."));
  });
}

// Unlike start and stop, this waits for the engine: a non-zero exit or the time limit raises into
// guarded, and the info line is written after success. "rm -f" also removes a running container.
py::object delete_container(py::handle self) {
  return guarded(self, "Error occurred while deleting moravel container", [&] {
    std::string cmd = engine(self) + " rm -f moravel";
    self.attr("_run_command")(cmd, py::arg("timeout") = control_limit(self));
    log_to(self.attr("logger"), "info", py::str("Deleted moravel container."));
  });
}

}  // namespace

void add_container_control(ClassBuilder& b) {
  b.method("start_moravel_container", {"self", Param("reboot").def(py::bool_(false))},
           impl<&start_container>);
  b.method("stop_moravel_container", {"self"}, impl<&stop_container>);
  b.method("delete_moravel_container", {"self"}, impl<&delete_container>);
}

}  // namespace mvl::runtime_helper
