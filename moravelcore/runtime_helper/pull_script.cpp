// The image pull script and the terminal window that runs it.
#include <mvl/files.hpp>

#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

void require_text(py::handle v) {
  if (!mvl::is_exact_str(v))
    mvl::type_error("Argument 'pull_command' has incorrect type (expected str, got " + mvl::type_name(v) +
                    ")");
}

py::object save_pull_cmd(py::handle self, py::handle pull_command) {
  require_text(pull_command);
  bool windows = is_windows();
  std::string name = windows ? "pull_image.cmd" : "pull_image.command";
  py::object command = py::reinterpret_borrow<py::object>(pull_command);
  py::object content = windows ? command : py::object(py::str("#!/bin/bash\n") + command);
  py::object folder = self.attr("base_conf").attr("get_config_dir")();
  py::object path = mvl::attr("os.path", "join")(folder, name);
  // A pull command may carry a registry login: the folder is closed to
  // others, and the script replaced whole.
  mvl::private_dir(folder);
  mvl::write_private(path, content);
  return path;
}

void run_pull_cmd(py::handle self, py::handle pull_command) {
  require_text(pull_command);
  py::object path = self.attr("_save_pull_cmd")(pull_command);
  std::string p = path.cast<std::string>();
  py::object os_helper = mvl::pkg("util").attr("OSHelper");
  std::vector<std::string> lines;
  if (mvl::truthy(os_helper.attr("is_windows")())) {
    lines.push_back("start cmd /k " + shell_quote(p));
  } else if (mvl::truthy(os_helper.attr("is_mac")())) {
    lines.push_back("chmod +x " + shell_quote(p));
    lines.push_back("open -a Terminal " + shell_quote(p));
  } else if (mvl::truthy(os_helper.attr("is_linux")())) {
    lines.push_back("chmod +x " + shell_quote(p));
    // The script path is quoted inside the bash argument, which is quoted in
    // turn for the shell that runs the line.
    lines.push_back("gnome-terminal -- bash -c " + shell_quote(shell_quote(p) + ";exec bash") + " ");
  } else {
    mvl::system_error("Don't know how to open ssh terminal for your OS");
  }
  // The window lives on its own; its launcher's status is not the pull's.
  py::object call = mvl::attr("subprocess", "call");
  for (const std::string& line : lines) call(line, py::arg("shell") = true);
}

void pull_image(py::handle self, py::handle pull_command) {
  require_text(pull_command);
  std::string cmd = pull_command.cast<std::string>();
  try {
    log_to(self.attr("logger"), "debug", py::str("Pulling image using command: " + cmd));
    self.attr("_run_pull_cmd")(pull_command);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);  // an interrupt or exit passes unlogged
    log_exc(self.attr("logger"), "error", py::str("Could not start pulling image using command: " + cmd), e);
    throw;
  }
}

}  // namespace

void add_pull_script(ClassBuilder& b) {
  b.method("_save_pull_cmd", {"self", "pull_command"}, impl<&save_pull_cmd>);
  b.method("_run_pull_cmd", {"self", "pull_command"}, impl<&run_pull_cmd>);
  b.method("pull_image", {"self", "pull_command"}, impl<&pull_image>);
}

}  // namespace mvl::runtime_helper
