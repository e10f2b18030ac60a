// The node list refresh: list, ping the running nodes one after another,
// carry the worker ids over, then put the new list in place in one step.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

namespace {

constexpr int kPingTimeoutSec = 2;

void ping(const Globals& g, py::handle node) {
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
py::object cm_refresh_node_list(const Globals& g, Args& a) {
  py::handle self = a[0];
  try {
    py::list previous = node_list_snapshot(self);
    py::object listed = self.attr("list_instances")(py::arg("region") = a[1], py::arg("auth") = a[2],
                                                    py::arg("username") = a[3]);
    if (listed.is_none()) {
      self.attr("_set_node_list")(py::list());
      return py::none();
    }
    py::object running = g("NodeState").attr("RUNNING");
    for (py::handle node : listed)
      if (mvl::eq(node.attr("state"), running)) ping(g, node);
    carry_worker_ids(previous, listed);
    self.attr("_set_node_list")(listed);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
    log_exc(self, "debug", py::str("Error occurred while refreshing Worker Node list"), e);
  }
  return py::none();
}

}  // namespace mvl::sky_node
