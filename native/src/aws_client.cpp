/*
 * Makes boto3 sessions and service clients from connection settings, and masks secret values in
 * the log records of three botocore loggers. Both client() and keyed_client() take proxy and
 * certificate options from client_options(), which asks network(), and end in client_of(), which
 * puts the log filter in place before it creates the client. The filter is kept on Python's own
 * loggers rather than in C++ state, so each call looks there for one already installed.
 * error_record() works apart from this, on exceptions that were caught.
 */
#include "mvl/aws_client.hpp"

#include <string>
#include <vector>

#include "mvl/cls.hpp"
#include "mvl/host.hpp"

namespace mvl::aws {

namespace {

// The filter is recognised by these two names, not by its type object, because make_guard() builds
// a new class at each call.
constexpr const char* kGuardName = "AWSSecretLogFilter";
constexpr const char* kGuardModule = "moravelcore._mvl";
// The loggers that write request and response contents.
constexpr const char* kSdkLoggers[] = {"botocore.parsers", "botocore.auth", "botocore.endpoint"};

// Pasted into each pattern below as a literal. Its inner group does not capture, so the group
// numbers used in the replacements stay right.
#define MVL_SECRET_NAMES "SecretAccessKey|SessionToken|X-Amz-Security-Token|KeyMaterial|(?:Old|New)?Password"

struct Rule {
  const char* pattern;
  const char* repl;
  // Adds MULTILINE, with which ^ matches at the start of every line and not only at the start of
  // the text.
  bool by_line;
};
// Each form in which botocore's records show a field, matched whatever the
// letter case (EC2 answers "keyMaterial", the canonical request
// "x-amz-security-token").
constexpr Rule kRules[] = {
    // an XML answer: <SecretAccessKey>...</SecretAccessKey>
    {"(<(" MVL_SECRET_NAMES ")>).*?(</\\2>)", "\\1(not shown)\\3", false},
    // a dict's repr or JSON: 'X-Amz-Security-Token': b'...', "SessionToken": "..."
    {"(['\"](?:" MVL_SECRET_NAMES ")['\"]\\s*:\\s*b?)(['\"])(?:\\\\.|(?!\\2).)*\\2",
     "\\1\\2(not shown)\\2", false},
    // a canonical request's header line: x-amz-security-token:...
    {"^(" MVL_SECRET_NAMES "):[^\\r\\n]*", "\\1:(not shown)", true},
    // a query string: X-Amz-Security-Token=...&
    {"(^|[?&\\s])(" MVL_SECRET_NAMES ")=[^&\\s'\"]*", "\\1\\2=(not shown)", true},
};

#undef MVL_SECRET_NAMES

// `text` (str or bytes) with the secret values replaced.
py::object redact(py::handle text) {
  // Python's re refuses to mix str and bytes, so pattern and replacement are made in the type of
  // the text.
  bool bytes = PyBytes_Check(text.ptr());
  py::object sub = attr("re", "sub");
  // DOTALL lets a value in markup or quotes run over several lines.
  long long flags = as_index(attr("re", "IGNORECASE")) | as_index(attr("re", "DOTALL"));
  long long by_line = as_index(attr("re", "MULTILINE"));
  py::object out = py::reinterpret_borrow<py::object>(text);
  for (const Rule& r : kRules) {
    py::object pattern = bytes ? py::object(py::bytes(r.pattern)) : py::object(py::str(r.pattern));
    py::object repl = bytes ? py::object(py::bytes(r.repl)) : py::object(py::str(r.repl));
    // Each rule works on the result of the one before. The second turns 'SessionToken': 'abc' into
    // 'SessionToken': '(not shown)', keeping the key and the kind of quote.
    out = sub(pattern, repl, out, py::arg("flags") = flags | (r.by_line ? by_line : 0));
  }
  return out;
}

// A record whose arguments do not format is reported by the handler with its
// msg and args as they are: those are redacted one by one.
void redact_parts(py::handle record) {
  py::object msg = record.attr("msg");
  if (is_str(msg) || PyBytes_Check(msg.ptr())) record.attr("msg") = redact(msg);
  py::object args = record.attr("args");
  if (!PyTuple_Check(args.ptr())) return;
  py::list out;
  for (py::handle v : args) {
    // Values of other types pass unchanged, in their places, so the arguments still line up with
    // the message's placeholders.
    if (is_str(v) || PyBytes_Check(v.ptr()))
      out.append(redact(v));
    else
      out.append(v);
  }
  record.attr("args") = py::tuple(out);
}

// The filter's one method. The formatted message is redacted, so a secret
// is found whichever argument, repr or format carries it; the record then
// holds that text and no arguments.
py::object filter_record(Args& a) {
  // a[0] is the filter itself.
  py::handle record = a[1];
  try {
    py::object text = record.attr("getMessage")();
    py::object clean = redact(text);
    // A record without a match keeps its own msg and args for the handlers that follow.
    if (!eq(clean, text)) {
      record.attr("msg") = clean;
      // The text is already formatted. With arguments left, logging would apply % to it again and
      // trip over any percent sign; with an empty tuple it takes msg as it stands.
      record.attr("args") = py::tuple();
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
    redact_parts(record);
  }
  // A true result keeps the record: the filter rewrites and does not drop.
  return py::bool_(true);
}

bool is_guard(py::handle f) {
  py::handle t((PyObject*)Py_TYPE(f.ptr()));
  return str(t.attr("__qualname__")) == kGuardName && str(t.attr("__module__")) == kGuardModule;
}

py::object make_guard() {
  ClassBuilder b(kGuardName, kGuardModule);
  b.base(attr("logging", "Filter"));
  // logging calls filter(record) on each filter of a logger, so the method must have exactly this
  // name.
  b.method("filter", {"self", "record"}, filter_record);
  return b.build()();
}

}  // namespace

void guard_sdk_log() {
  py::object get_logger = attr("logging", "getLogger");
  py::object guard;
  std::vector<py::object> unguarded;
  // A logger's filters see only what is logged on that very logger, not on its children, so each
  // name needs the filter itself.
  for (const char* name : kSdkLoggers) {
    py::object logger = get_logger(name);
    py::object found;
    for (py::handle f : logger.attr("filters"))
      if (is_guard(f)) {
        found = py::reinterpret_borrow<py::object>(f);
        break;
      }
    if (!found)
      unguarded.push_back(logger);
    else if (!guard)
      guard = found;
  }
  // Repeated calls normally end here, without building a class or adding a second filter.
  if (unguarded.empty()) return;
  if (!guard) guard = make_guard();
  for (py::object& logger : unguarded) logger.attr("addFilter")(guard);
}

py::object session(py::handle auth) {
  py::object profile = auth.attr("aws_profile");
  py::object session_cls = attr("boto3.session", "Session");
  // A profile that is set wins and the keys are not read; None or an empty name falls through to
  // them.
  if (!profile.is_none() && truthy(profile)) return session_cls(py::arg("profile_name") = profile);
  py::object key_id = auth.attr("aws_access_key_id");
  py::object secret = auth.attr("aws_secret_access_key");
  py::object token = auth.attr("aws_session_token");
  // Keys that are None leave boto3 to its usual search for credentials.
  return session_cls(py::arg("aws_access_key_id") = key_id, py::arg("aws_secret_access_key") = secret,
                     py::arg("aws_session_token") = token);
}

Network network(py::handle base_conf) {
  Network n;
  // Without a proxy the certificate setting is not even read, so disable_ssl_check has an effect
  // only together with a proxy.
  if (!truthy(base_conf.attr("proxy_enabled"))) return n;
  py::object pair = base_conf.attr("get_proxy_conf_tuple")();
  // Checked first because PyTuple_GET_ITEM tests neither type nor bounds.
  if (!PyTuple_Check(pair.ptr()) || PyTuple_GET_SIZE(pair.ptr()) != 2)
    value_error("proxy settings must be a pair, not " + mvl::repr(pair));
  n.proxied = true;
  // The tuple's items are borrowed references; the dict takes its own, so they outlive `pair`.
  n.proxies["http"] = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(pair.ptr(), 0));
  n.proxies["https"] = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(pair.ptr(), 1));
  n.verify = !truthy(base_conf.attr("network__disable_ssl_check"));
  return n;
}

ClientOptions client_options(py::handle base_conf, py::handle logger, const char* service,
                             const py::dict& extra) {
  ClientOptions o{py::none(), true};
  Network n = network(base_conf);
  // With nothing to set, config stays None and verify stays true.
  if (!n.proxied && extra.empty()) return o;
  py::dict settings;
  // Copied so that the caller's dict is not changed. The proxies are written afterwards and
  // replace an entry of that name in `extra`.
  for (auto kv : extra) settings[kv.first] = kv.second;
  settings["proxies"] = n.proxies;
  o.config = attr("botocore.config", "Config")(**settings);
  o.verify = n.verify;
  if (!o.verify)
    logger.attr("warning")(std::string("Certificate checks are off for the ") + service +
                           " client: a proxy is enabled and disable_ssl_check is set");
  return o;
}

py::object client_of(py::handle session, const char* service, py::handle region_name, const ClientOptions& o,
                     const py::dict& keys) {
  // Done before the client exists, so its first request is already logged through the filter.
  guard_sdk_log();
  py::dict kw;
  kw["region_name"] = region_name;
  // The order decides who wins: `keys` may replace region_name, but config and verify are set
  // later and cannot be overridden by it.
  for (auto kv : keys) kw[kv.first] = kv.second;
  kw["config"] = o.config;
  kw["verify"] = py::bool_(o.verify);
  return session.attr("client")(service, **kw);
}

py::object client(py::handle base_conf, py::handle logger, const char* service, py::handle region,
                  py::handle make_session) {
  // Read before the session is made, so bad proxy settings raise without make_session being
  // called.
  ClientOptions o = client_options(base_conf, logger, service);
  py::object s = make_session();
  return client_of(s, service, region.attr("name"), o);
}

py::object keyed_client(py::handle base_conf, py::handle logger, const char* service, py::handle region_name,
                        const py::dict& keys) {
  // The session gets no credentials; those in `keys` go to this one client only.
  py::object s = attr("boto3.session", "Session")();
  return client_of(s, service, region_name, client_options(base_conf, logger, service), keys);
}

// Returns the "Error" dict that botocore's ClientError carries in its response, or None when the
// exception has no such attribute or either level is not a dict.
py::object error_record(py::handle exc) {
  PyObject* r = PyObject_GetAttrString(exc.ptr(), "response");
  if (!r) {
    clear_only(PyExc_AttributeError);
    return py::none();
  }
  py::object response = py::reinterpret_steal<py::object>(r);
  if (!PyDict_Check(response.ptr())) return py::none();
  // A missing key gives None, which the dict test below turns away.
  py::object err = response.attr("get")("Error");
  if (!PyDict_Check(err.ptr())) return py::none();
  return err;
}

}  // namespace mvl::aws
