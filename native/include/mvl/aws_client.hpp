// AWS clients as the cloud classes build them: a boto3 session from a cloud
// auth, and the proxies and certificate check the settings (base_conf) ask
// for. Everything is looked up at call time, so tests can patch boto3 and
// the settings.
#pragma once

#include <pybind11/pybind11.h>

namespace mvl::aws {
namespace py = pybind11;

// boto3.session.Session for an AWSCloudAuth: its profile when it names one
// (a true value), else its keys, read in the order key id, secret, token.
py::object session(py::handle auth);

// What the settings ask of a client's network.
struct Network {
  bool proxied = false;  // proxy_enabled
  py::dict proxies;      // {"http": ..., "https": ...} when proxied, else empty
  bool verify = true;    // false only with a proxy and network__disable_ssl_check
};
// Reads proxy_enabled, then get_proxy_conf_tuple() (a pair, else ValueError)
// and network__disable_ssl_check when a proxy is enabled.
Network network(py::handle base_conf);

// The config and verify arguments of a client: botocore's Config(proxies=...)
// with a proxy, None without. Settings in `extra` (retries) go into the
// Config too, which is then always made, with empty proxies without a proxy.
// When certificate checks are off, says so on `logger` (a logging.Logger or
// adapter) for `service`.
struct ClientOptions {
  py::object config;
  bool verify = true;
};
ClientOptions client_options(py::handle base_conf, py::handle logger, const char* service,
                             const py::dict& extra = py::dict());

// session.client(service, region_name=..., **keys, config=..., verify=...):
// every AWS client of the package is made here, so that the SDK's debug
// records are guarded (guard_sdk_log) before the client resolves its
// credentials or sends anything.
py::object client_of(py::handle session, const char* service, py::handle region_name, const ClientOptions& o,
                     const py::dict& keys = py::dict());

// client_of(make_session(), service, region.name, client_options(...)); the
// session is made after the settings are read.
py::object client(py::handle base_conf, py::handle logger, const char* service, py::handle region,
                  py::handle make_session);

// A client given its own keys (aws_access_key_id ... in `keys`): its session
// is opened without arguments (no profile, no keys) before the settings are
// read, then client_of(session, service, region_name, client_options(...)).
py::object keyed_client(py::handle base_conf, py::handle logger, const char* service, py::handle region_name,
                        const py::dict& keys);

// botocore writes whole response bodies, canonical requests and request
// headers and parameters at debug level. One filter on the loggers that
// write them replaces the values of secret fields (secret keys, session
// tokens, key material, passwords) in each record's formatted message and
// leaves the rest readable. Installed once per process; found again on the
// loggers, so every module's call finds the same one.
void guard_sdk_log();

// The "Error" record (a dict) of a botocore error's response, or None when
// the error has no response dict or the response no such record. Only an
// AttributeError reading `response` counts as having none.
py::object error_record(py::handle exc);

}  // namespace mvl::aws
