// The node registry: construction, the node list and its lock, lookups and
// the state mark. Every reader scans a snapshot, so a refresh that replaces
// the list never disturbs a scan.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

Held::Held(py::object lock) {
  lock.attr("acquire")();
  lock_ = std::move(lock);
}

Held::Held(py::object lock, double timeout_sec) {
  if (truthy(lock.attr("acquire")(py::arg("timeout") = timeout_sec))) lock_ = std::move(lock);
}

Held::~Held() {
  if (!lock_) return;
  // Runs while an error may be on its way out: that error is held by its
  // error_already_set, so the host's error indicator is free here.
  PyObject* r = PyObject_CallMethod(lock_.ptr(), "release", nullptr);
  if (!r) PyErr_WriteUnraisable(lock_.ptr());
  Py_XDECREF(r);
}

void Held::release() {
  if (!lock_) return;
  py::object lock = std::move(lock_);
  lock_ = py::object();
  lock.attr("release")();
}

py::list node_list_snapshot(py::handle self) {
  py::object lock = self.attr("node_list_lock");
  Held h(lock);
  py::object current = self.attr("node_list");
  PyObject* copy = PySequence_List(current.ptr());
  if (!copy) throw py::error_already_set();
  py::list out = py::reinterpret_steal<py::list>(copy);
  h.release();
  return out;
}

void cm_init(py::handle self, py::handle sdk_interaction) {
  const Globals& g = this_module();
  self.attr("base_conf") = g("base_conf_glbl");
  self.attr("sky_conf_manager") = g("SkyConfManager")(sdk_interaction);
  self.attr("node_list") = py::list();
  py::object threading = g("threading");
  self.attr("node_list_lock") = threading.attr("Lock")();
  self.attr("sock_client_pool") = py::list();
  self.attr("sock_client_pool_lock") = threading.attr("Lock")();
  self.attr("logger") = g("logging").attr("getLogger")("CloudManager");
  self.attr("is_cloud_vendor_ready") = false;
}

py::object cm_has_free_tier(py::handle self) {
  const Globals& g = this_module();
  py::object terminated = g("NodeState").attr("TERMINATED");
  py::object shutting_down = g("NodeState").attr("SHUTTING_DOWN");
  for (py::handle node : node_list_snapshot(self)) {
    if (!truthy(node.attr("is_free_tier"))) continue;
    py::object state = node.attr("state");
    if (!mvl::eq(state, terminated) && !mvl::eq(state, shutting_down)) return py::bool_(true);
  }
  return py::bool_(false);
}

py::object cm_get_ready_node_next_in_line(py::handle self) {
  for (py::handle node : node_list_snapshot(self))
    if (truthy(node.attr("ready"))) return py::reinterpret_borrow<py::object>(node);
  return py::none();
}

namespace {

py::object first_with(py::handle self, const char* field, py::handle value) {
  for (py::handle node : node_list_snapshot(self))
    if (mvl::eq(node.attr(field), value)) return py::reinterpret_borrow<py::object>(node);
  return py::none();
}

}  // namespace

py::object cm_find_node_by_instance_id(py::handle self, py::handle instance_id) {
  return first_with(self, "instance_id", instance_id);
}

py::object cm_find_node_by_uuid(py::handle self, py::handle uuid) { return first_with(self, "uuid", uuid); }

// Every record of that id is marked, each under the lock for its one write.
void cm_change_node_state(py::handle self, py::handle instance_id, py::handle node_state) {
  for (py::handle node : node_list_snapshot(self)) {
    if (!mvl::eq(node.attr("instance_id"), instance_id)) continue;
    py::object lock = self.attr("node_list_lock");
    Held h(lock);
    node.attr("state") = node_state;
    h.release();
  }
}

void cm_set_node_list(py::handle self, py::handle node_list) {
  py::object lock = self.attr("node_list_lock");
  Held h(lock);
  self.attr("node_list") = node_list;
  h.release();
}

}  // namespace mvl::sky_node
