// CloudManager: the App's registry of the user's Worker Nodes, the dispatch
// of node operations to a back end, the list refresh, the worker connection
// pool and the launch probe. One family of operations a file; the class
// itself is assembled in cloud_manager.cpp in its definition order.
#pragma once

#include "sky_node_common.hpp"

namespace mvl::sky_node {

void add_cloud_manager(const Globals& g);

// A lock of the host's thread library held for one scope; released on every
// way out. A lock that was not obtained is never released.
class Held {
 public:
  // Waits without a time-out.
  explicit Held(py::object lock);
  // Waits at most `timeout_sec`; `held()` tells whether the lock was had.
  Held(py::object lock, double timeout_sec);
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  bool held() const { return static_cast<bool>(lock_); }
  void release();

 private:
  py::object lock_;
};

// A copy of the list of node records, taken under node_list_lock (the
// records themselves are shared, not copied).
py::list node_list_snapshot(py::handle self);

// Node registry.
py::object cm_init(const Globals& g, Args& a);
py::object cm_has_free_tier(const Globals& g, Args& a);
py::object cm_get_ready_node_next_in_line(Args& a);
py::object cm_find_node_by_instance_id(Args& a);
py::object cm_find_node_by_uuid(Args& a);
py::object cm_change_node_state(Args& a);
py::object cm_set_node_list(Args& a);

// Worker connection pool.
py::object cm_add_to_sock_client_pool(Args& a);
py::object cm_get_from_sock_client_pool(Args& a);

// Node list refresh.
py::object cm_refresh_node_list(const Globals& g, Args& a);

// Back-end dispatch and node operations.
py::object cm_get_node_manager(const Globals& g, Args& a);
py::object cm_launch_node(Args& a);
py::object cm_list_instances(Args& a);
py::object cm_start_node(const Globals& g, Args& a);
py::object cm_stop_node(const Globals& g, Args& a);
py::object cm_terminate_node(const Globals& g, Args& a);
py::object cm_create_key_pair(const Globals& g, Args& a);
py::object cm_delete_key_pair(const Globals& g, Args& a);

// Launch probe and templates.
py::object cm_try_launching_node(const Globals& g, Args& a);
py::object cm_list_current_instance_templates(Args& a);
py::object cm_get_default_instance_template(const Globals& g, Args& a);
py::object cm_extract_instance_template(Args& a);

}  // namespace mvl::sky_node
