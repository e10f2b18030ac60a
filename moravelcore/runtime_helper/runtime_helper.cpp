/*
 * Assembles the RuntimeHelper class and holds the helpers its method families share. Each family
 * registers its methods on one ClassBuilder, and the finished class is returned to the module's
 * setup. The constructor stores the logger and the settings object on the instance; the engine
 * name and the time limits are then read from those settings at each call, so a changed setting
 * takes effect at the next command. Commands are put together as shell text with shell_quote
 * around their values, and output_lines and fields cut escaped output into rows and columns.
 */
#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

std::string engine(py::handle self) { return mvl::str(self.attr("base_conf").attr("cnt_eng")); }

py::object query_limit(py::handle self) {
  return self.attr("base_conf").attr("container__query_timeout_sec");
}
py::object control_limit(py::handle self) {
  return self.attr("base_conf").attr("container__control_timeout_sec");
}
py::object run_limit(py::handle self) { return self.attr("base_conf").attr("container__run_timeout_sec"); }

namespace {

bool cmd_plain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '/' || c == '\\' || c == ':' || c == '=' || c == ',' || c == '+' || c == '@';
}

}  // namespace

std::string shell_quote(const std::string& value) {
  if (!is_windows()) return mvl::attr("shlex", "quote")(value).cast<std::string>();
  // An empty value is not plain: it must come out as a pair of quotes, or the argument would
  // vanish from the command line.
  bool plain = !value.empty();
  for (unsigned char c : value) plain = plain && cmd_plain(c);
  if (plain) return value;
  // cmd has no escape for a double quote inside double quotes.
  if (value.find('"') != std::string::npos)
    mvl::value_error("A value holding a double quote cannot be passed to the Windows command shell");
  return "\"" + value + "\"";
}

std::vector<std::string> output_lines(const std::string& escaped) {
  std::string body = escaped;
  // Takes off two characters in front and one at the end: b'one\ntwo\n' becomes one\ntwo\n, which
  // splits into "one" and "two". The shortest such text, b'', gives no lines.
  if (body.size() >= 3 && body[0] == 'b') body = body.substr(2, body.size() - 3);
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t at = body.find("\\n", start);
    if (at == std::string::npos) {
      lines.push_back(body.substr(start));
      break;
    }
    lines.push_back(body.substr(start, at - start));
    start = at + 2;
  }
  // Removes the one empty piece left by a closing line break. Blank lines elsewhere stay.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    // The test fails only when blanks end the line; without it they would add an empty column.
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

namespace {

// Needs base_conf's two global objects to exist, as both are fetched when an instance is made and
// kept for its lifetime.
void init(py::handle self) {
  py::module_ bc = mvl::pkg("base_conf");
  self.attr("logger") = bc.attr("log_manager_glbl").attr("get_logger")();
  self.attr("base_conf") = bc.attr("base_conf_glbl");
}

}  // namespace

py::object build_runtime_helper(const std::string& module) {
  ClassBuilder b("RuntimeHelper", module);
  // Also the prefix by which list_versions picks its rows, so it must match the name as the engine
  // prints it.
  b.attr("MVL_CONTAINER_IMAGE_NAME", py::str("ghcr.io/moravelai/moravel"));
  // The registry's REST interface (the package-versions query goes there).
  b.attr("MVL_REGISTRY_API_URL", py::str("https://api.github.com"));
  b.method("__init__", {"self"}, impl<&init>);
  add_runner(b);
  add_image_versions(b);
  add_container_run(b);
  add_state_queries(b);
  add_container_control(b);
  add_registry_tags(b);
  add_pull_script(b);
  return b.build();
}

}  // namespace mvl::runtime_helper
