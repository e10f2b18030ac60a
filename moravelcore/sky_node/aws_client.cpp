// A new SDK session and EC2 client for every EC2 step.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

py::object create_session(py::handle auth) { return mvl::aws::session(auth); }

py::object get_client(py::handle self, py::handle region, py::handle auth) {
  py::dict retries;
  retries["max_attempts"] = 1;
  retries["mode"] = "standard";
  py::dict extra;
  extra["retries"] = retries;
  mvl::aws::ClientOptions o =
      mvl::aws::client_options(self.attr("base_conf"), self.attr("logger"), "ec2", extra);
  // One module-wide lock, so a single thread at a time builds a session and client, whichever
  // manager it calls through. Requests made later with the client run outside it.
  py::object lock = this_module()("aws_node_manager_client_lock");
  lock.attr("acquire")();
  py::object client;
  try {
    // Called through self, so a subclass can supply its own session.
    py::object session = self.attr("_create_session")(auth);
    client = mvl::aws::client_of(session, "ec2", region.attr("name"), o);
  } catch (...) {
    // Without this release, one failed client creation would block the next caller at acquire.
    lock.attr("release")();
    throw;
  }
  lock.attr("release")();
  return client;
}

}  // namespace

void add_aws_client(ClassBuilder& b) {
  b.static_method("_create_session", {"auth"}, impl<&create_session>);
  b.method("_get_client", {"self", "region", "auth"}, impl<&get_client>);
}

}  // namespace mvl::sky_node
