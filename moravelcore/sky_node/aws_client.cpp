// A new SDK session and EC2 client for every EC2 step.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

py::object create_session(Args& a) {
  py::handle auth = a[0];
  py::object session = mvl::attr("boto3.session", "Session");
  py::object profile = auth.attr("aws_profile");
  if (nonempty_text(profile)) return session(py::arg("profile_name") = profile);
  py::object key_id = auth.attr("aws_access_key_id");
  py::object secret = auth.attr("aws_secret_access_key");
  py::object token = auth.attr("aws_session_token");
  return session(py::arg("aws_access_key_id") = key_id, py::arg("aws_secret_access_key") = secret,
                 py::arg("aws_session_token") = token);
}

py::object get_client(const Globals& g, Args& a) {
  py::handle self = a[0], region = a[1], auth = a[2];
  mvl::aws::Network net = mvl::aws::network(self.attr("base_conf"));
  py::dict retries;
  retries["max_attempts"] = 1;
  retries["mode"] = "standard";
  py::object config =
      mvl::attr("botocore.config", "Config")(py::arg("retries") = retries, py::arg("proxies") = net.proxies);
  if (!net.verify)
    log(self, "warning",
        py::str("EC2 server certificates are not checked: [network] disable_ssl_check is set with a proxy"));
  py::object lock = g("aws_node_manager_client_lock");
  lock.attr("acquire")();
  py::object client;
  try {
    py::object session = self.attr("_create_session")(auth);
    client = session.attr("client")("ec2", py::arg("region_name") = region.attr("name"),
                                    py::arg("config") = config, py::arg("verify") = net.verify);
  } catch (...) {
    lock.attr("release")();
    throw;
  }
  lock.attr("release")();
  return client;
}

}  // namespace

void add_aws_client(const Globals& g, ClassBuilder& b) {
  b.static_method("_create_session", {"auth"}, create_session);
  b.method("_get_client", {"self", "region", "auth"}, [g](Args& a) { return get_client(g, a); });
}

}  // namespace mvl::sky_node
