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
void cm_init(py::handle self, py::handle sdk_interaction);
py::object cm_has_free_tier(py::handle self);
py::object cm_get_ready_node_next_in_line(py::handle self);
py::object cm_find_node_by_instance_id(py::handle self, py::handle instance_id);
py::object cm_find_node_by_uuid(py::handle self, py::handle uuid);
void cm_change_node_state(py::handle self, py::handle instance_id, py::handle node_state);
void cm_set_node_list(py::handle self, py::handle node_list);

// Worker connection pool.
py::object cm_add_to_sock_client_pool(py::handle self, py::handle sock_client);
py::object cm_get_from_sock_client_pool(py::handle self, py::handle node_uuid);

// Node list refresh.
void cm_refresh_node_list(py::handle self, py::handle region, py::handle auth, py::handle username);

// Back-end dispatch and node operations.
py::object cm_get_node_manager(py::handle region);
py::object cm_launch_node(py::handle self, py::handle region, py::handle auth, py::handle instance_type_def,
                          py::handle instance_config, py::handle username, py::handle wait_until_ready);
py::object cm_list_instances(py::handle self, py::handle region, py::handle auth, py::handle username);
void cm_start_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id,
                   py::handle wait_until_ready, py::handle reboot);
void cm_stop_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id);
void cm_terminate_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id);
py::object cm_create_key_pair(py::handle self, py::handle region, py::handle auth, py::handle key_pair_name,
                              py::handle username);
py::object cm_delete_key_pair(py::handle self, py::handle region, py::handle auth, py::handle key_pair_name);

// Launch probe and templates.
py::object cm_try_launching_node(py::handle self, py::handle region, py::handle auth,
                                 py::handle instance_type_def, py::handle instance_config,
                                 py::handle wait_until_ready);
py::object cm_list_current_instance_templates(py::handle self, py::handle region, py::handle auth,
                                              py::handle is_public);
py::object cm_get_default_instance_template(py::handle self, py::handle region, py::handle auth,
                                            py::handle mp_subscription);
py::object cm_extract_instance_template(py::handle instance_templates, py::handle pay_type,
                                        py::handle is_gpu);

}  // namespace mvl::sky_node
