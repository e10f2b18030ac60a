// The node list refresh: list, ping the running nodes one after another,
// carry the worker ids over, then put the new list in place in one step.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

namespace {

constexpr int kPingTimeoutSec = 2;

void ping(py::handle node) {
  const Globals& g = this_module();
  py::object client = g("WebSocketClient")(node, py::arg("client_timeout_sec") = kPingTimeoutSec);
  py::object request = g("PingRequest")();
  py::object result = client.attr("api_get_op_result")(
      request, py::arg("reconnect") = true, py::arg("auto_shutdown") = true, py::arg("compress") = true);
  if (!truthy(result.attr("success"))) return;
  node.attr("ready") = true;
  client.attr("refresh_system_stat")();
}

// The last earlier record of an instance id with worker ids gives its new
// records a copy of them.
void carry_worker_ids(py::handle previous, py::handle listed) {
  for (py::handle old : previous) {
    py::object ids = old.attr("worker_id_list");
    if (!truthy(ids)) continue;
    py::object instance_id = old.attr("instance_id");
    for (py::handle node : listed) {
      if (!mvl::eq(node.attr("instance_id"), instance_id)) continue;
      PyObject* copy = PySequence_List(ids.ptr());
      if (!copy) throw py::error_already_set();
      node.attr("worker_id_list") = py::reinterpret_steal<py::object>(copy);
    }
  }
}

}  // namespace

// A failed refresh keeps the list it had: emptying it would lose the worker
// ids of every node, whose workers could then never be ended.
void cm_refresh_node_list(py::handle self, py::handle region, py::handle auth, py::handle username) {
  try {
    py::list previous = node_list_snapshot(self);
    py::object listed = self.attr("list_instances")(py::arg("region") = region, py::arg("auth") = auth,
                                                    py::arg("username") = username);
    if (listed.is_none()) {
      self.attr("_set_node_list")(py::list());
      return;
    }
    py::object running = this_module()("NodeState").attr("RUNNING");
    for (py::handle node : listed)
      if (mvl::eq(node.attr("state"), running)) ping(node);
    carry_worker_ids(previous, listed);
    self.attr("_set_node_list")(listed);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_exc(self.attr("logger"), "debug", py::str("Error occurred while refreshing Worker Node list"), e);
  }
}

}  // namespace mvl::sky_node
