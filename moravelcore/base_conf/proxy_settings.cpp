/*
 * Derives proxy URLs, an ssh option and environment variables from the network__proxy_* settings.
 * _get_proxy_setup reads and splits the settings, get_proxy_conf_tuple and get_proxy_conf_for_ssh
 * build their texts from its result, and apply_proxy_settings puts the URLs into the process
 * environment. The two builders log a failed setup and answer as if no proxy were set. The only
 * state kept on the object is the cached answer of proxy_enabled.
 */
#include "proxy_settings.hpp"

#include "conf_base.hpp"
#include "section_lists.hpp"

#include <string>

namespace mvl::base_conf {

namespace {

// None and other non-text values give -1, which is below every limit used here, so they count as
// not set.
Py_ssize_t text_len(py::handle o) { return mvl::is_str(o) ? py::len(o) : -1; }

// Returns (prefix, host, port), or three None values without a proxy. User "ann", password "p@ss",
// host "proxyhost" and port "8080" give ("ann:p%40ss@", "proxyhost", "8080").
py::object proxy_setup(py::handle self) {
  py::object host = self.attr("network__proxy_host");
  if (text_len(host) < 2) return py::make_tuple(py::none(), py::none(), py::none());
  if (py::bool_(host.attr("__contains__")("http"))) host = host.attr("replace")("http://", "");
  if (py::bool_(host.attr("__contains__")("https"))) host = host.attr("replace")("https://", "");
  py::object port = self.attr("network__proxy_port");
  // The port must be non-empty text. The error reaches a direct caller of _get_proxy_setup, while
  // the two builders log it.
  if (text_len(port) < 1)
    mvl::value_error("No proxy port defined. Please update in settings or enter using base.conf file");
  py::object prefix = py::str("");
  py::object user = self.attr("network__proxy_user");
  if (text_len(user) >= 2) {
    py::object pwd = self.attr("network__proxy_pwd");
    if (text_len(pwd) >= 2) {
      // Percent-encoded so that ":", "@" or "/" in them cannot change the URL.
      py::object quote = mvl::attr("urllib.parse", "quote");
      // quote leaves "/" as it is by default; the empty safe list makes it encode that too.
      prefix = quote(user, py::arg("safe") = "") + py::str(":") + quote(pwd, py::arg("safe") = "") + py::str("@");
    } else {
      self.attr("logger").attr("warning")("Proxy user defined without password. User will be ignored");
    }
  }
  return py::make_tuple(prefix, host, port);
}

void log_proxy_error(py::handle self, py::error_already_set& e) {
  mvl::Handling h(e);
  // exc_info = true makes logging take the exception currently being handled, so h has to stay
  // alive during this call.
  self.attr("logger").attr("error")("Could not get proxy info", py::arg("exc_info") = true);
}

py::object conf_tuple(py::handle self) {
  try {
    // Called through the object, so an override in a subclass takes effect.
    py::tuple t = self.attr("_get_proxy_setup")();
    py::object prefix = t[0], host = t[1], port = t[2];
    if (host.is_none() || !py::bool_(host)) return py::make_tuple(py::none(), py::none());
    py::object body = prefix + host + py::str(":") + port;
    std::string h = mvl::str(host);
    const char* scheme = (h[0] >= '0' && h[0] <= '9') ? "http://" : "https://";
    return py::make_tuple(py::str("http://") + body, py::str(scheme) + body);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_proxy_error(self, e);
    return py::make_tuple(py::none(), py::none());
  }
}

// The option text is run by ssh through the user's shell: a character that
// could end the quoting or start another command is refused.
bool shell_safe(const std::string& s) {
  // Bytes are read as unsigned, so those of non-ASCII text are above 0x7f and do not fall under
  // the control character test. "proxyhost" passes, while "a;b" and "a b" are refused.
  for (unsigned char c : s)
    if (c <= ' ' || c == 0x7f || std::string("\"'`$;&|<>()\\*?!#~{}").find((char)c) != std::string::npos)
      return false;
  return true;
}

py::object conf_for_ssh(py::handle self) {
  try {
    py::object custom = self.attr("network__proxy_custom_ssh");
    // A custom option text takes precedence, and the host and port are then not read at all.
    if (text_len(custom) > 0) return self.attr("network__proxy_custom_ssh");
    py::tuple t = self.attr("_get_proxy_setup")();
    py::object host = t[1], port = t[2];
    if (host.is_none() || !py::bool_(host)) return py::none();
    // The %h and %p in the result stay as they are: ssh replaces them with the target's host and
    // port when it runs the command.
    std::string h = mvl::str(host), p = mvl::str(port);
    if (!shell_safe(h) || !shell_safe(p))
      mvl::value_error("The proxy host or port holds characters that cannot go into an ssh proxy command");
    // No credentials: they would be visible on the command line.
    return py::str("-o \"ProxyCommand=nc -X connect -x " + h + ":" + p + " %h %p\"");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_proxy_error(self, e);
    return py::none();
  }
}

// Local addresses never go to the proxy: the local container node and the
// ssh tunnels listen there.
void ensure_no_proxy_local(const char* var) {
  static const char* const local[] = {"localhost", "127.0.0.1", "::1"};
  py::object cur = mvl::getenv(var);
  std::vector<std::string> entries;
  std::string out;
  if (!cur.is_none()) {
    out = mvl::str(cur);
    // Blanks around entries are trimmed for the comparison only; the user's own text is kept in
    // out.
    for (py::handle e : py::str(cur).attr("split")(","))
      entries.push_back(mvl::str(py::str(e).attr("strip")()));
  }
  for (const char* l : local) {
    bool have = false;
    for (auto& e : entries) have = have || e == l;
    if (have) continue;
    while (!out.empty() && (out.back() == ',' || out.back() == ' ')) out.pop_back();
    out += out.empty() ? l : std::string(",") + l;
  }
  mvl::setenv(var, py::str(out));
}

void apply(py::handle self, py::handle force_overwrite) {
  py::tuple pair = self.attr("get_proxy_conf_tuple")();
  py::object http = pair[0], https = pair[1];
  // Both spellings of each variable are set because programs differ in which one they read. With a
  // proxy configured, force_overwrite makes no difference.
  if (mvl::is_str(http) && py::len(http) > 0) {
    mvl::setenv("HTTP_PROXY", http);
    mvl::setenv("http_proxy", http);
    mvl::setenv("HTTPS_PROXY", https);
    mvl::setenv("https_proxy", https);
    ensure_no_proxy_local("NO_PROXY");
    ensure_no_proxy_local("no_proxy");
  } else if (mvl::truthy(force_overwrite)) {
    // Without a proxy, variables inherited from the shell stay in place unless the caller forces
    // their removal. The no_proxy lists are not touched.
    for (const char* v : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy"}) mvl::unsetenv(v);
  }
}

py::object proxy_enabled(py::handle self) {
  py::object d = self.attr("__dict__");
  // The answer is worked out on first use and kept in the instance's __dict__; a later change of
  // the host is not seen while that entry exists.
  if (d.contains("_proxy_enabled")) return d["_proxy_enabled"];
  self.attr("_proxy_enabled") = py::bool_(host_enables_proxy(self.attr("network__proxy_host")));
  return self.attr("_proxy_enabled");
}

}  // namespace

bool host_enables_proxy(py::handle host) { return text_len(host) > 2; }

void add_proxy_enabled(mvl::ClassBuilder& cb) { add_prop(cb, "proxy_enabled", impl<&proxy_enabled>); }

// The methods call each other through the object by these names, so a renamed binding needs its
// lookups changed too.
void add_proxy_methods(mvl::ClassBuilder& cb) {
  cb.method("apply_proxy_settings", {"self", mvl::Param("force_overwrite").def(py::bool_(false))},
            impl<&apply>);
  cb.method("_get_proxy_setup", {"self"}, impl<&proxy_setup>, py::str("tuple"));
  cb.method("get_proxy_conf_tuple", {"self"}, impl<&conf_tuple>, py::str("tuple"));
  cb.method("get_proxy_conf_for_ssh", {"self"}, impl<&conf_for_ssh>);
}

}  // namespace mvl::base_conf
