// Node operations through a back end of the region's cloud. A back end lives
// for one call; no lock is held while it works.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

// The back-end classes are read from the module when the call runs, so a
// scripted back end put in their place is used.
py::object cm_get_node_manager(const Globals& g, Args& a) {
  py::object cloud = a[0].attr("cloud");
  if (mvl::eq(cloud, py::str("AWS"))) return g("AWSNodeManager")();
  if (mvl::eq(cloud, py::str("local"))) return g("LocalContainerNodeManager")();
  not_implemented("Cloud Region " + mvl::str(cloud) + " is not supported");
}

namespace {

py::object node_manager(py::handle self, py::handle region) { return self.attr("_get_node_manager")(region); }

// The mark follows the back end's return; a raising back end leaves it.
void mark(const Globals& g, py::handle self, py::handle instance_id, const char* state) {
  self.attr("_change_node_state")(instance_id, g("NodeState").attr(state));
}

void require_sky_node_manager(const Globals& g, py::handle nm, const char* msg) {
  mvl::host_assert(mvl::is_instance(nm, g("SkyNodeManager")), msg);
}

}  // namespace

py::object cm_launch_node(Args& a) {
  py::object nm = node_manager(a[0], a[1]);
  return nm.attr("launch_node")(py::arg("region") = a[1], py::arg("auth") = a[2],
                                py::arg("instance_type_def") = a[3], py::arg("instance_config") = a[4],
                                py::arg("username") = a[5],
                                py::arg("wait_until_cloud_provider_ready") = a[6]);
}

py::object cm_list_instances(Args& a) {
  py::object nm = node_manager(a[0], a[1]);
  return nm.attr("list_instances")(py::arg("region") = a[1], py::arg("auth") = a[2],
                                   py::arg("username") = a[3]);
}

py::object cm_start_node(const Globals& g, Args& a) {
  py::object nm = node_manager(a[0], a[1]);
  nm.attr("start_node")(py::arg("region") = a[1], py::arg("auth") = a[2], py::arg("instance_id") = a[3],
                        py::arg("wait_until_cloud_provider_ready") = a[4], py::arg("reboot") = a[5]);
  mark(g, a[0], a[3], "STARTING");
  return py::none();
}

py::object cm_stop_node(const Globals& g, Args& a) {
  py::object nm = node_manager(a[0], a[1]);
  nm.attr("stop_node")(py::arg("region") = a[1], py::arg("auth") = a[2], py::arg("instance_id") = a[3]);
  mark(g, a[0], a[3], "STOPPING");
  return py::none();
}

py::object cm_terminate_node(const Globals& g, Args& a) {
  py::object nm = node_manager(a[0], a[1]);
  nm.attr("terminate_node")(py::arg("region") = a[1], py::arg("auth") = a[2], py::arg("instance_id") = a[3]);
  mark(g, a[0], a[3], "SHUTTING_DOWN");
  return py::none();
}

py::object cm_create_key_pair(const Globals& g, Args& a) {
  py::object nm = node_manager(a[0], a[1]);
  require_sky_node_manager(g, nm, "Creating key pair is only supported for Cloud regions");
  return nm.attr("create_key_pair")(a[1], a[2], a[3], a[4]);
}

py::object cm_delete_key_pair(const Globals& g, Args& a) {
  py::object nm = node_manager(a[0], a[1]);
  require_sky_node_manager(g, nm, "Deleting key pair is only supported for Cloud regions");
  return nm.attr("delete_key_pair")(a[1], a[2], a[3]);
}

}  // namespace mvl::sky_node
