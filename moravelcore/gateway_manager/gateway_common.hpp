// What the gateway's method families share: the module's namespace, read at
// call time, and small helpers over the host objects they pass around.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::gateway_manager {

// The module's globals, read at call time: a name a test replaces on the
// module (sleep, the clock, WebSocketClient) is seen at the next call. Set
// once by the module's init; the bodies read the namespace through it.
const Globals& g();
void set_globals(py::module_& m);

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
inline py::object op_success() { return g()("OPResult")(py::arg("success") = true); }
inline py::object op_error(py::handle msg) {
  return g()("OPResult")(py::arg("error") = true, py::arg("msg") = msg);
}
inline py::object base_def(const char* name) { return g()("BaseDef").attr(name); }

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
py::object init(Args& a);
py::object api_get_sock_client(Args& a);
py::object get_str(Args& a);
py::object get_response(Args& a);
py::object get_df(Args& a);
py::object get_op_result(Args& a);
py::object start_multipart_node_to_app(Args& a);
py::object is_webs_error(Args& a);

py::object ping(Args& a);
py::object add_to_worker_pool(Args& a);
py::object add_to_worker_pool_async(Args& a);
py::object create_worker_private(Args& a);
py::object create_worker(Args& a);
py::object kill_worker(Args& a);
py::object kill_worker_sync(Args& a);
py::object kill_workers(Args& a);
py::object kill_workers_sync(Args& a);

py::object try_launch_node(Args& a);
py::object get_default_instance_template(Args& a);
py::object start_node(Args& a);
py::object stop_node(Args& a);
py::object restart_node_svc(Args& a);
py::object replicate_node(Args& a);

py::object launch_node(Args& a);
py::object wait_until_node_to_be_ready(Args& a);
py::object terminate_node(Args& a);

// The exit kill of the workers parked in pools (pool_exit.cpp): each client
// a gateway parks is noted; the hook ends those still parked at exit.
void note_parked(py::handle cloud_manager, py::handle client);
py::object build_exit_hook();

py::object view_logs(Args& a);
py::object clone_logs(Args& a);
py::object upload_files(Args& a);
py::object download_files(Args& a);

}  // namespace mvl::gateway_manager
