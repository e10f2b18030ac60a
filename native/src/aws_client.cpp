#include "mvl/aws_client.hpp"

#include <string>

#include "mvl/host.hpp"

namespace mvl::aws {

py::object session(py::handle auth) {
  py::object profile = auth.attr("aws_profile");
  py::object session_cls = attr("boto3.session", "Session");
  if (!profile.is_none() && truthy(profile)) return session_cls(py::arg("profile_name") = profile);
  py::object key_id = auth.attr("aws_access_key_id");
  py::object secret = auth.attr("aws_secret_access_key");
  py::object token = auth.attr("aws_session_token");
  return session_cls(py::arg("aws_access_key_id") = key_id, py::arg("aws_secret_access_key") = secret,
                     py::arg("aws_session_token") = token);
}

Network network(py::handle base_conf) {
  Network n;
  if (!truthy(base_conf.attr("proxy_enabled"))) return n;
  py::object pair = base_conf.attr("get_proxy_conf_tuple")();
  if (!PyTuple_Check(pair.ptr()) || PyTuple_GET_SIZE(pair.ptr()) != 2)
    value_error("proxy settings must be a pair, not " + mvl::repr(pair));
  n.proxied = true;
  n.proxies["http"] = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(pair.ptr(), 0));
  n.proxies["https"] = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(pair.ptr(), 1));
  n.verify = !truthy(base_conf.attr("network__disable_ssl_check"));
  return n;
}

ClientOptions client_options(py::handle base_conf, py::handle logger, const char* service) {
  ClientOptions o{py::none(), true};
  Network n = network(base_conf);
  if (!n.proxied) return o;
  o.config = attr("botocore.config", "Config")(py::arg("proxies") = n.proxies);
  o.verify = n.verify;
  if (!o.verify)
    logger.attr("warning")(std::string("Certificate checks are off for the ") + service +
                           " client: a proxy is enabled and disable_ssl_check is set");
  return o;
}

py::object client(py::handle base_conf, py::handle logger, const char* service, py::handle region,
                  py::handle make_session) {
  ClientOptions o = client_options(base_conf, logger, service);
  py::object s = make_session();
  return s.attr("client")(service, py::arg("region_name") = region.attr("name"), py::arg("config") = o.config,
                          py::arg("verify") = o.verify);
}

py::object error_record(py::handle exc) {
  PyObject* r = PyObject_GetAttrString(exc.ptr(), "response");
  if (!r) {
    clear_only(PyExc_AttributeError);
    return py::none();
  }
  py::object response = py::reinterpret_steal<py::object>(r);
  if (!PyDict_Check(response.ptr())) return py::none();
  py::object err = response.attr("get")("Error");
  if (!PyDict_Check(err.ptr())) return py::none();
  return err;
}

}  // namespace mvl::aws
