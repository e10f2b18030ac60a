// A new SDK session and EC2 client for every EC2 step.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

py::object create_session(Args& a) { return mvl::aws::session(a[0]); }

py::object get_client(const Globals& g, Args& a) {
  py::handle self = a[0], region = a[1], auth = a[2];
  py::dict retries;
  retries["max_attempts"] = 1;
  retries["mode"] = "standard";
  py::dict extra;
  extra["retries"] = retries;
  mvl::aws::ClientOptions o =
      mvl::aws::client_options(self.attr("base_conf"), self.attr("logger"), "ec2", extra);
  py::object lock = g("aws_node_manager_client_lock");
  lock.attr("acquire")();
  py::object client;
  try {
    py::object session = self.attr("_create_session")(auth);
    client = mvl::aws::client_of(session, "ec2", region.attr("name"), o);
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
