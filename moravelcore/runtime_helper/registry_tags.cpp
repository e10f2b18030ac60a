// Worker Node image tags from the container registry, and the version choice.
#include "runtime_helper.hpp"

namespace mvl::runtime_helper {

namespace {

constexpr const char* kVersionsPath = "/users/moravelai/packages/container/moravel/versions";
// Given to requests, which applies it to connecting and to each wait for data, not to the download
// as a whole.
constexpr int kTimeoutSec = 3;

// Returns the pair (proxies, verify) that get_all_images_tags hands to requests. Without a proxy
// it is (None, True): network__disable_ssl_check is read only when the proxy is enabled, so it has
// no effect on a direct connection.
py::object get_proxy_settings(py::handle self) {
  py::object conf = self.attr("base_conf");
  py::object proxies = py::none();
  bool verify = true;
  if (mvl::truthy(conf.attr("proxy_enabled"))) {
    py::object pair = conf.attr("get_proxy_conf_tuple")();
    py::dict d;
    d["http"] = pair[py::int_(0)];
    d["https"] = pair[py::int_(1)];
    proxies = d;
    verify = !mvl::truthy(conf.attr("network__disable_ssl_check"));
  }
  return py::make_tuple(proxies, py::bool_(verify));
}

// The header value travels base64-encoded in the settings. Its text is a
// secret: no error below quotes it.
std::string authorization_value(py::handle conf) {
  py::object token = conf.attr("container__registry_read_token");
  if (!mvl::is_str(token) || PyUnicode_GET_LENGTH(token.ptr()) == 0)
    mvl::value_error("No container registry token is set ([container] registry_read_token)");
  py::object raw = mvl::attr("base64", "b64decode")(token.attr("encode")("utf-8"));
  std::string value = raw.attr("decode")("utf-8").cast<std::string>();
  // The emptiness test must come first, since front() and back() are undefined on an empty string.
  // A blank at either end is refused.
  bool ok = !value.empty() && value.front() != ' ' && value.front() != '\t' && value.back() != ' ' &&
            value.back() != '\t';
  // Control characters are refused too: a decoded value ending in a line feed fails because 0x0a
  // is below 0x20. Bytes from 0x80 up pass this test.
  for (unsigned char c : value) ok = ok && c >= 0x20 && c != 0x7f;
  if (!ok)
    mvl::value_error(
        "The container registry token ([container] registry_read_token) does not decode to a valid "
        "Authorization header value (not shown)");
  return value;
}

bool mentions(const std::string& text, const std::string& secret) {
  // An empty string is found in every text. Without the first test, a failure that comes before
  // the token is decoded would be reported as one that holds the token.
  return !secret.empty() && text.find(secret) != std::string::npos;
}

// Asks the registry for the package versions and returns one tag list for each version that has
// tags. A caught Python error is logged, not raised, and the lists gathered before it are still
// returned, so a result may be empty or partial.
py::object get_all_images_tags(py::handle self) {
  py::list tag_lists;
  // Declared outside the try so that the handler can search the error text for it. It stays empty
  // until authorization_value succeeds.
  std::string secret;
  try {
    py::tuple ps = self.attr("_get_proxy_settings")();
    py::object proxies = ps[0];
    bool verify = mvl::truthy(ps[1]);
    secret = authorization_value(self.attr("base_conf"));
    if (!verify)
      log_to(self.attr("logger"), "warning",
             py::str("The container registry's certificate is not checked: [network] disable_ssl_check is "
                     "set with a proxy"));
    py::dict headers;
    headers["Accept"] = "application/vnd.github+json";
    headers["Authorization"] = secret;
    std::string url = mvl::str(self.attr("MVL_REGISTRY_API_URL")) + kVersionsPath;
    py::object r =
        mvl::attr("requests", "get")(url, py::arg("headers") = headers, py::arg("proxies") = proxies,
                                     py::arg("verify") = verify, py::arg("timeout") = kTimeoutSec);
    py::object code = r.attr("status_code");
    // Any other status becomes an exception that the handler below logs, so a refused request ends
    // in an empty list.
    if (!mvl::eq(code, py::int_(200))) mvl::raise(PyExc_Exception, "Api status_code: " + mvl::str(code));
    py::object body = r.attr("json")();
    if (!PyList_Check(body.ptr())) mvl::type_error("The registry's answer is not a list of package versions");
    for (py::handle element : body) {
      py::object tags = element[py::str("metadata")][py::str("container")][py::str("tags")];
      if (!PyList_Check(tags.ptr()))
        mvl::type_error("The registry's tags of a package version are not a list");
      if (py::len(tags) > 0) tag_lists.append(tags);
    }
    log_to(self.attr("logger"), "debug",
           py::str("Available container images and their tags: " + mvl::str(tag_lists)));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    std::string trace;
    {
      // Makes the caught error the one being handled while the traceback is formatted, since
      // format_exc describes the current exception. The text is then searched for the token both
      // as it stands and in its repr form, where quotes or backslashes may be escaped.
      Handling h(e);
      trace = mvl::format_exc();
    }
    // requests quotes a header value it refuses.
    if (mentions(trace, secret) || mentions(trace, mvl::str(py::repr(py::str(secret)))))
      log_to(self.attr("logger"), "error",
             py::str("Could not load container image versions: " + mvl::type_name(e.value()) +
                     " (its text holds the registry token and is not shown)"));
    else
      log_exc(self.attr("logger"), "error", py::str("Could not load container image versions"), e);
  }
  return tag_lists;
}

std::string version_text(const py::object& t) {
  return mvl::str(t[py::int_(0)]) + "." + mvl::str(t[py::int_(1)]) + "." + mvl::str(t[py::int_(2)]);
}

bool gt(py::handle a, py::handle b) {
  // The comparison gives -1 with a Python error set when it fails. That error has to be thrown
  // here, or it would stay pending and surface in a later, unrelated call.
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_GT);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}
// Each number at least the kept one: not an ordering of versions.
bool each_at_least(const py::tuple& c, const py::tuple& kept) {
  // For candidates that share the app's major and minor numbers, only the third decides: with (23,
  // 4, 2) kept, (23, 4, 3) replaces it and (23, 4, 1) does not.
  for (int i = 0; i < 3; ++i) {
    int r = PyObject_RichCompareBool(c[i].ptr(), kept[i].ptr(), Py_GE);
    if (r < 0) throw py::error_already_set();
    if (r == 0) return false;
  }
  return true;
}

// Turns a parsed version into a tuple of exactly three items, which the fixed indexes 0 to 2 in
// the comparisons and in version_text rely on.
py::tuple triple(py::handle parsed) {
  py::tuple t = py::tuple(py::reinterpret_borrow<py::object>(parsed));
  if (t.size() != 3) mvl::value_error("A version must have three numbers");
  return t;
}

// Returns (suitable, possible): a version with the app's major and minor numbers, and a newer one
// whose image also carries "latest". For app 23.4.2 and the lists [23.5.0, latest] and [23.4.3], s
// becomes (23, 4, 3) and p (23, 5, 0), giving ("23.4.3", "23.5.0"). For app 23.6.1 neither
// matches, and the defaults ("latest", None) stand.
py::object get_image_tags(py::handle self, py::handle app_version) {
  py::object suitable = py::str("latest");
  py::object possible = py::none();
  try {
    py::object parse = mvl::pkg("util").attr("VersionUtil").attr("parse_version");
    // Parsed before the registry is asked, so an app version that cannot be parsed costs no
    // request and leaves the defaults.
    py::tuple app = triple(parse(app_version));
    py::object tag_lists = self.attr("get_all_images_tags")();
    py::int_ zero(0);
    // Three zeros mean that nothing has been found yet. The tests after the loop look at the first
    // number alone, so a match with major 0 also counts as nothing found.
    py::tuple s = py::make_tuple(zero, zero, zero), p = py::make_tuple(zero, zero, zero);
    py::str latest("latest");
    for (py::handle list : tag_lists) {
      if (!PyList_Check(list.ptr())) mvl::type_error("A tag list is not a list");
      // Tells whether this image carries "latest". Only then can its numbered tags become the
      // possible upgrade; the suitable version may come from any list.
      int has = PySequence_Contains(list.ptr(), latest.ptr());
      if (has < 0) throw py::error_already_set();
      py::list tags = py::reinterpret_borrow<py::list>(list);
      for (size_t i = 0; i < tags.size(); ++i) {
        py::object tag = tags[i];
        // Passes over tags that do not start with a digit, "latest" among them, before they reach
        // the parser and fill the log with errors.
        if (!mvl::truthy(tag[py::int_(0)].attr("isdigit")())) continue;
        py::tuple v;
        try {
          v = triple(parse(tag));
        } catch (py::error_already_set& e) {
          mvl::catch_only(e);
          log_exc(self.attr("logger"), "error", py::str("Could not parse image version " + mvl::str(tag)), e);
          // One tag that cannot be parsed is logged and skipped; the remaining tags still count.
          continue;
        }
        if (mvl::eq(app[0], v[0]) && mvl::eq(app[1], v[1]) && each_at_least(v, s)) s = v;
        if (has == 1 && (gt(v[0], app[0]) || (mvl::eq(v[0], app[0]) && gt(v[1], app[1]))) &&
            each_at_least(v, p))
          p = v;
      }
    }
    // The text is rebuilt from the three numbers and is not the registry's own tag string.
    if (gt(s[0], zero)) suitable = py::str(version_text(s));
    if (gt(p[0], zero)) possible = py::str(version_text(p));
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_exc(self.attr("logger"), "error",
            py::str("Could not find the latest compatible image. Will recommend image with the tag 'latest'"),
            e);
  }
  return py::make_tuple(suitable, possible);
}

}  // namespace

void add_registry_tags(ClassBuilder& b) {
  // get_all_images_tags and get_image_tags reach their helpers by these names on self, so a
  // renamed method must be renamed at its caller too.
  b.method("_get_proxy_settings", {"self"}, impl<&get_proxy_settings>);
  b.method("get_all_images_tags", {"self"}, impl<&get_all_images_tags>);
  b.method("get_image_tags", {"self", "app_version"}, impl<&get_image_tags>);
}

}  // namespace mvl::runtime_helper
