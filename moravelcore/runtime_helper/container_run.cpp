// The Worker Node image run as the local container "moravel".
#include <mvl/files.hpp>

#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

constexpr const char* kMountDst = "/home/ubuntu/container_shared";

bool nonempty_text(py::handle o) { return mvl::is_str(o) && PyUnicode_GET_LENGTH(o.ptr()) > 0; }

// The engine reads --mount as one CSV record: a field holding a comma or a
// double quote is CSV-quoted.
std::string src_field(const std::string& path) {
  std::string f = "src=" + path;
  if (f.find_first_of(",\"") == std::string::npos) return f;
  std::string q = "\"";
  for (char c : f) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// The texts that would reveal a proxy login: the addresses, their user
// part and the decoded password.
std::vector<std::string> proxy_secrets(const std::vector<std::string>& addresses) {
  std::vector<std::string> out;
  py::object parse = mvl::imp("urllib.parse");
  for (const std::string& addr : addresses) {
    size_t scheme = addr.find("://");
    size_t at = addr.rfind('@');
    if (scheme == std::string::npos || at == std::string::npos || at < scheme) continue;
    out.push_back(addr);
    std::string userinfo = addr.substr(scheme + 3, at - scheme - 3);
    out.push_back(userinfo);
    size_t colon = userinfo.find(':');
    if (colon != std::string::npos && colon + 1 < userinfo.size()) {
      std::string pwd = userinfo.substr(colon + 1);
      out.push_back(pwd);
      out.push_back(parse.attr("unquote")(pwd).cast<std::string>());
    }
  }
  return out;
}

std::string masked(std::string text, const std::vector<std::string>& secrets, bool& hit) {
  for (const std::string& s : secrets) {
    if (s.empty()) continue;
    for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 3)) {
      text.replace(at, s.size(), "***");
      hit = true;
    }
  }
  return text;
}

py::object run_image(py::handle self, py::handle version) {
  if (version.is_none())
    mvl::type_error("Argument 'version' has incorrect type (expected str, got NoneType)");
  std::string full = mvl::str(self.attr("MVL_CONTAINER_IMAGE_NAME")) + ":" + version.cast<std::string>();
  std::vector<std::string> secrets;
  try {
    py::object conf = self.attr("base_conf");
    py::object os = mvl::imp("os");
    py::object path =
        mvl::attr("os.path", "join")(mvl::attr("os.path", "expanduser")("~"), "moravel", "container_shared");
    // Only the last level: a missing ~/moravel means no working folder. The
    // desktop App and a task runner may both start the container first.
    if (!mvl::truthy(mvl::attr("os.path", "lexists")(path))) mvl::make_dir(path);
    std::string mount =
        " --mount " + shell_quote("type=bind," + src_field(path.cast<std::string>()) + ",dst=" + kMountDst) +
        " ";

    py::object workers = mvl::pkg("base_def").attr("BaseDef").attr("DEFAULT_CONTAINER_WORKERS");
    std::string env_opts = " --env MAX_MORAVEL_WORKERS=" + mvl::str(workers) + " ";
    if (mvl::truthy(conf.attr("debug_mode"))) env_opts += " --env DEBUG_MODE=True ";
    // Proxy addresses may hold a login: they reach the engine through its
    // environment, by name, never on the command line.
    py::tuple pair = conf.attr("get_proxy_conf_tuple")();
    py::object env = py::none();
    const char* names[2] = {"HTTP_PROXY", "HTTPS_PROXY"};
    for (int i = 0; i < 2; ++i) {
      if (!nonempty_text(pair[i])) continue;
      if (env.is_none()) env = os.attr("environ").attr("copy")();
      env[py::str(names[i])] = pair[i];
      secrets.push_back(pair[i].cast<std::string>());
      env_opts += std::string(" --env ") + names[i] + " ";
    }
    secrets = proxy_secrets(secrets);

    std::string end = mvl::str(py::int_(50000) + workers - py::int_(1));
    // Published ports bind to loopback: the worker ports speak plain ws and
    // the node runs user code.
    std::string cmd =
        engine(self) +
        " run  -p127.0.0.1:9000:9000 -p127.0.0.1:5500:5500 -p127.0.0.1:8585:8585 -p127.0.0.1:50000-" + end +
        ":50000-" + end + " -d  " + mount + "  " + env_opts + "  --name moravel " + shell_quote(full) + " ";
    // Bounded too: the run may pull the image first, so its limit is long.
    py::object limit = run_limit(self);
    if (env.is_none())
      self.attr("_run_command")(cmd, py::arg("timeout") = limit);
    else
      self.attr("_run_command")(cmd, py::arg("env") = env, py::arg("timeout") = limit);
    py::object node = mvl::pkg("sky_def").attr("LocalTestSkyNode")(
        py::arg("state") = mvl::pkg("sky_def").attr("NodeState").attr("STARTING"),
        py::arg("instance_id") = "localhost");
    return py::make_tuple(node, mvl::pkg("base_def").attr("OPResult")(py::arg("success") = true));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    std::string msg = "Error occurred while running container image : " + full + ".";
    bool hit = false;
    std::string details = masked(mvl::str(e.value()), secrets, hit);
    std::string trace;
    {
      Handling h(e);
      trace = mvl::format_exc();
    }
    masked(trace, secrets, hit);
    if (hit)
      log_to(self.attr("logger"), "error", py::str(msg + " " + mvl::type_name(e.value()) + ": " + details));
    else
      log_exc(self.attr("logger"), "error", py::str(msg), e);
    return py::make_tuple(py::none(), mvl::pkg("base_def")
                                          .attr("OPResult")(py::arg("error") = true, py::arg("msg") = msg,
                                                            py::arg("details") = details));
  }
}

}  // namespace

void add_container_run(ClassBuilder& b) {
  b.method("run_mvl_container_image", {"self", Param("version").str()}, impl<&run_image>);
}

}  // namespace mvl::runtime_helper
