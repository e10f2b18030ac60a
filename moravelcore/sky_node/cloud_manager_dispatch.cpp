// Node operations through a back end of the region's cloud. A back end lives
// for one call; no lock is held while it works.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

// The back-end classes are read from the module when the call runs, so a
// scripted back end put in their place is used.
py::object cm_get_node_manager(py::handle region) {
  // The cloud's name is compared exactly, case included: "AWS" and "local" match, "aws" does not.
  // Each call constructs a new back end, and any other cloud ends in the error below, not in None.
  const Globals& g = this_module();
  py::object cloud = region.attr("cloud");
  if (mvl::eq(cloud, py::str("AWS"))) return g("AWSNodeManager")();
  if (mvl::eq(cloud, py::str("local"))) return g("LocalContainerNodeManager")();
  not_implemented("Cloud Region " + mvl::str(cloud) + " is not supported");
}

namespace {

// Goes through the Python attribute and not straight to the C++ function, so an override on the
// class or the instance takes effect for all operations below.
py::object node_manager(py::handle self, py::handle region) { return self.attr("_get_node_manager")(region); }

// The mark follows the back end's return; a raising back end leaves it.
void mark(py::handle self, py::handle instance_id, const char* state) {
  // The state change takes node_list_lock itself, and that lock is not reentrant, so this must not
  // be called while holding it. An id that is not in the list marks nothing and raises nothing.
  self.attr("_change_node_state")(instance_id, this_module()("NodeState").attr(state));
}

void require_sky_node_manager(py::handle nm, const char* msg) {
  // AWSNodeManager passes because SkyNodeManager is its base class.
  mvl::host_assert(mvl::is_instance(nm, this_module()("SkyNodeManager")), msg);
}

}  // namespace

py::object cm_launch_node(py::handle self, py::handle region, py::handle auth, py::handle instance_type_def,
                          py::handle instance_config, py::handle username, py::handle wait_until_ready) {
  py::object nm = node_manager(self, region);
  // The back end's pair of node and result is handed on unchanged. The new node is not added to
  // the node list here; it gets there when a refresh lists it.
  return nm.attr("launch_node")(py::arg("region") = region, py::arg("auth") = auth,
                                py::arg("instance_type_def") = instance_type_def,
                                py::arg("instance_config") = instance_config, py::arg("username") = username,
                                py::arg("wait_until_cloud_provider_ready") = wait_until_ready);
}

py::object cm_list_instances(py::handle self, py::handle region, py::handle auth, py::handle username) {
  py::object nm = node_manager(self, region);
  return nm.attr("list_instances")(py::arg("region") = region, py::arg("auth") = auth,
                                   py::arg("username") = username);
}

void cm_start_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id,
                   py::handle wait_until_ready, py::handle reboot) {
  py::object nm = node_manager(self, region);
  nm.attr("start_node")(
      py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_id") = instance_id,
      py::arg("wait_until_cloud_provider_ready") = wait_until_ready, py::arg("reboot") = reboot);
  // STARTING is set even after a wait or a reboot, and it stays until another mark or a refreshed
  // list replaces it.
  mark(self, instance_id, "STARTING");
}

void cm_stop_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id) {
  py::object nm = node_manager(self, region);
  nm.attr("stop_node")(py::arg("region") = region, py::arg("auth") = auth,
                       py::arg("instance_id") = instance_id);
  // Marks the transition, not its end: a later refresh brings the state that the back end lists.
  mark(self, instance_id, "STOPPING");
}

void cm_terminate_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id) {
  py::object nm = node_manager(self, region);
  nm.attr("terminate_node")(py::arg("region") = region, py::arg("auth") = auth,
                            py::arg("instance_id") = instance_id);
  // This mark has an effect at once: has_free_tier skips nodes that are SHUTTING_DOWN, so a
  // terminated free-tier node stops counting without waiting for a refresh.
  mark(self, instance_id, "SHUTTING_DOWN");
}

py::object cm_create_key_pair(py::handle self, py::handle region, py::handle auth, py::handle key_pair_name,
                              py::handle username) {
  py::object nm = node_manager(self, region);
  // Checked before the call, so a region of the wrong kind fails with this message before any key
  // pair work begins.
  require_sky_node_manager(nm, "Creating key pair is only supported for Cloud regions");
  // The arguments go by position here, unlike in the node operations above, so their order must
  // match the back end's signature.
  return nm.attr("create_key_pair")(region, auth, key_pair_name, username);
}

py::object cm_delete_key_pair(py::handle self, py::handle region, py::handle auth, py::handle key_pair_name) {
  py::object nm = node_manager(self, region);
  require_sky_node_manager(nm, "Deleting key pair is only supported for Cloud regions");
  return nm.attr("delete_key_pair")(region, auth, key_pair_name);
}

}  // namespace mvl::sky_node
