// What the gateway's method families share: small helpers over the host
// objects they pass around. The module's own names (sleep, the clock,
// WebSocketClient) are read through this_module() at call time, so a name a
// test replaces on the module is seen at the next call.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::gateway_manager {

inline constexpr const char* kModule = "moravelcore.gateway_manager";
inline constexpr const char* kNoClient =
    "If no sock_client is provided Worker Node and worker_id must be provided";

// `part in text`, an error raised by the text's own __contains__ kept.
inline bool contains(py::handle text, const char* part) {
  int r = PySequence_Contains(text.ptr(), py::str(part).ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}
inline bool success(py::handle op_result) { return truthy(op_result.attr("success")); }
inline py::object op_success() { return this_module()("OPResult")(py::arg("success") = true); }
inline py::object op_error(py::handle msg) {
  return this_module()("OPResult")(py::arg("error") = true, py::arg("msg") = msg);
}
inline py::object base_def(const char* name) { return this_module()("BaseDef").attr(name); }

// Closing a client's connection; a close that fails leaves nothing to free.
void close_quietly(py::handle client);

void debug(py::handle self, const std::string& msg);
void error_exc(py::handle self, const std::string& msg);  // with the exception in hand

// Seconds since `start` (a datetime from the module's clock), with fraction.
py::object now();
double elapsed_since(py::handle start);

// A plain (non-daemon) thread running `target(*args)`, started and let go.
void start_thread(py::handle target, py::tuple args);

// The member bodies, one family a file; the class table is in gateway_manager.cpp.
void init(py::handle self, py::object cloud_manager);
py::object api_get_sock_client(py::handle node, py::handle worker_id, py::handle client_timeout_sec);
py::object get_str(py::handle self, py::handle request, py::handle node, py::handle worker_id,
                   py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                   py::handle compress);
py::object get_response(py::handle self, py::handle request, py::handle node, py::handle worker_id,
                        py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                        py::handle compress);
py::object get_df(py::handle self, py::handle request, py::handle node, py::handle worker_id,
                  py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                  py::handle compress);
py::object get_op_result(py::handle self, py::handle request, py::handle node, py::handle worker_id,
                         py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                         py::handle compress);
py::object start_multipart_node_to_app(py::handle self, py::handle request, py::handle handler,
                                       py::handle node, py::handle worker_id, py::handle sock_client,
                                       py::handle reconnect, py::handle compress);
py::object is_webs_error(py::handle op_result);

py::object ping(py::handle self, py::handle node, py::handle worker_id, py::handle sock_client,
                py::handle reconnect, py::handle auto_shutdown);
void add_to_worker_pool(py::handle self, py::handle node);
void add_to_worker_pool_async(py::handle self, py::handle node);
py::object create_worker_private(py::handle self, py::handle node, py::handle auto_ping);
py::object create_worker(py::handle self, py::handle node, py::handle auto_ping, py::handle pool);
py::object kill_worker(py::handle self, py::handle node, py::handle worker_id, bool kill_async,
                       py::handle worker_uuid);
py::object kill_worker_sync(py::handle self, py::handle node, py::handle worker_id, py::handle worker_uuid);
py::object kill_workers(py::handle self, py::handle node, py::handle worker_id_list, bool kill_async);
py::object kill_workers_sync(py::handle self, py::handle node, py::handle worker_id_list);

py::object try_launch_node(py::handle self, py::handle region, py::handle auth, py::handle instance_type_def,
                           py::handle instance_config, py::handle wait_until_cloud_provider_ready);
py::object get_default_instance_template(py::handle self, py::handle region, py::handle auth,
                                         py::handle is_gpu);
void start_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id,
                py::handle wait_until_cloud_provider_ready, py::handle reboot);
void stop_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id);
py::object restart_node_svc(py::handle self, py::handle node, py::handle restart_reason_to_log);
py::object replicate_node(py::handle self, py::handle source_node, py::handle target_node);

py::object launch_node(py::handle self, py::handle region, py::handle instance_type_def,
                       py::handle instance_config, py::handle auth, py::handle username,
                       py::handle wait_until_ready, py::handle wait_until_cloud_provider_ready);
py::object wait_until_node_to_be_ready(py::handle self, py::handle region, py::handle instance_id,
                                       py::handle auth, py::handle username, py::object initial_wait_secs,
                                       py::handle wait_until_cloud_provider_ready);
void terminate_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id);

// The end of the workers parked in pools (parked_workers.cpp): each client a
// gateway parks is noted; those still parked are ended when their cloud
// manager is collected, and by the exit hook at exit.
void note_parked(py::handle cloud_manager, py::handle client);
py::object build_exit_hook();

py::object view_logs(py::handle self, py::handle view_moravel_log, py::handle view_moravel_audit_log,
                     py::handle log_size_mb, py::handle node, py::handle worker_id, py::handle sock_client);
py::object clone_logs(py::object sock_client, py::handle node, py::handle worker_id);
void upload_files(py::handle self, py::handle client_path_list, py::handle node_path,
                  py::handle client_path_to_cut, py::handle recursive, py::handle skip_unmodified_files,
                  py::handle node, py::handle sock_client);
void download_files(py::handle self, py::handle node_path_list, py::handle client_dir_path,
                    py::handle node_path_to_cut, py::handle recursive, py::handle skip_unmodified_files,
                    py::handle node, py::handle sock_client);

}  // namespace mvl::gateway_manager
