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
    mvl::catch_only(e);
    log_exc(self, "error", failure_text, e);
    throw;
  }
  return py::none();
}

// self, reboot
py::object start_container(Args& a) {
  py::handle self = a[0];
  const bool reboot = mvl::truthy(a[1]);
  return guarded(self, "Error occurred while start/restart moravel container", [&] {
    std::string cmd = engine(self) + (reboot ? " restart moravel" : " start moravel");
    self.attr("_run_command_async")(cmd);
    log(self, "info", "Started/Restarted moravel container.");
  });
}

py::object stop_container(Args& a) {
  py::handle self = a[0];
  return guarded(self, "Error occurred while stopping moravel container", [&] {
    std::string cmd = engine(self) + " stop moravel";
    self.attr("_run_command_async")(cmd);
    log(self, "info", "Stopped moravel container.");
  });
}

py::object delete_container(Args& a) {
  py::handle self = a[0];
  return guarded(self, "Error occurred while deleting moravel container", [&] {
    std::string cmd = engine(self) + " rm -f moravel";
    self.attr("_run_command")(cmd, py::arg("timeout") = control_limit(self));
    log(self, "info", "Deleted moravel container.");
  });
}

}  // namespace

void add_container_control(ClassBuilder& b) {
  b.method("start_moravel_container", {"self", Param("reboot").def(py::bool_(false))}, start_container);
  b.method("stop_moravel_container", {"self"}, stop_container);
  b.method("delete_moravel_container", {"self"}, delete_container);
}

}  // namespace mvl::runtime_helper
