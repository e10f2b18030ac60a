// Start, restart, stop and removal of the container "moravel".
#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

template <typename Fn>
py::object guarded(py::handle self, const char* failure_text, Fn&& fn) {
  try {
    fn();
  } catch (py::error_already_set& e) {
    if (ordinary(e)) log_exc(self, "error", failure_text, e);
    throw;
  }
  return py::none();
}

}  // namespace

void add_container_control(ClassBuilder& b) {
  b.method(
      "start_moravel_container", {"self", Param("reboot").def(py::bool_(false))}, [](Args& a) -> py::object {
        py::handle self = a[0];
        int truth = PyObject_IsTrue(a[1].ptr());
        if (truth < 0) throw py::error_already_set();
        bool reboot = truth == 1;
        return guarded(self, "Error occurred while start/restart moravel container", [&] {
          self.attr("_run_command_async")(engine(self) + (reboot ? " restart moravel" : " start moravel"));
          log(self, "info", "Started/Restarted moravel container.");
        });
      });
  b.method("stop_moravel_container", {"self"}, [](Args& a) -> py::object {
    py::handle self = a[0];
    return guarded(self, "Error occurred while stopping moravel container", [&] {
      self.attr("_run_command_async")(engine(self) + " stop moravel");
      log(self, "info", "Stopped moravel container.");
    });
  });
  b.method("delete_moravel_container", {"self"}, [](Args& a) -> py::object {
    py::handle self = a[0];
    return guarded(self, "Error occurred while deleting moravel container", [&] {
      self.attr("_run_command")(engine(self) + " rm -f moravel");
      log(self, "info", "Deleted moravel container.");
    });
  });
}

}  // namespace mvl::runtime_helper
