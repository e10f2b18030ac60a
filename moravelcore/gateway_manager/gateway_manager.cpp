// GatewayManager: the constructor, the request channel to one worker of a
// node, and the class table that puts every method in its place.
#include "gateway_common.hpp"

namespace mvl::gateway_manager {

namespace {
Globals* globals = nullptr;
}

const Globals& g() { return *globals; }
void set_globals(py::module_& m) {
  // Lives as long as the process: the module cannot be unloaded.
  globals = new Globals(m);
}

void debug(py::handle self, const std::string& msg) { self.attr("logger").attr("debug")(msg); }
void error_exc(py::handle self, const std::string& msg) {
  self.attr("logger").attr("error")(msg, py::arg("exc_info") = true);
}

py::object now() { return g()("datetime").attr("now")(); }
double elapsed_since(py::handle start) {
  return (now() - py::reinterpret_borrow<py::object>(start)).attr("total_seconds")().cast<double>();
}

void start_thread(py::handle target, py::tuple args) {
  std::string name = "GatewayManager." + py::cast<std::string>(target.attr("__name__"));
  py::object t = g()("threading")
                     .attr("Thread")(py::arg("target") = target, py::arg("args") = args,
                                     py::arg("name") = name, py::arg("daemon") = false);
  t.attr("start")();
}

py::object init(Args& a) {
  py::handle self = a[0];
  self.attr("logger") = g()("log_manager_glbl").attr("get_logger")();
  self.attr("base_conf") = g()("base_conf_glbl");
  self.attr("member_node_conf") = g()("member_node_conf_glbl");
  py::object cm = a.obj(1);
  if (cm.is_none()) cm = g()("CloudManager")();
  self.attr("cloud_manager") = cm;
  self.attr("last_ping_sec") = py::none();
  return py::none();
}

py::object api_get_sock_client(Args& a) { return g()("WebSocketClient")(a[0], a[1], a[2]); }

namespace {

// The caller's client carries the request; otherwise a client made for this
// one call. Self, request, node, worker_id, sock_client at 0..4.
py::object choose_client(py::handle self, py::handle node, py::handle worker_id, py::handle sock_client) {
  if (!sock_client.is_none()) return py::reinterpret_borrow<py::object>(sock_client);
  host_assert(!node.is_none() && !worker_id.is_none(), kNoClient);
  return self.attr("api_get_sock_client")(node, worker_id);
}

py::object forward(Args& a, const char* op) {
  py::object client = choose_client(a[0], a[2], a[3], a[4]);
  return client.attr(op)(a[1], py::arg("reconnect") = a[5], py::arg("auto_shutdown") = a[6],
                         py::arg("compress") = a[7]);
}

}  // namespace

py::object get_str(Args& a) { return forward(a, "api_get_str"); }
py::object get_response(Args& a) { return forward(a, "api_get_response"); }
py::object get_df(Args& a) { return forward(a, "api_get_df"); }
py::object get_op_result(Args& a) { return forward(a, "api_get_op_result"); }

// self, request, handler, node, worker_id, sock_client, reconnect, compress
py::object start_multipart_node_to_app(Args& a) {
  host_assert(!a.is_none(2),
              "Message receiving handler is required for a multi part Worker Node to app api call");
  py::object client = choose_client(a[0], a[3], a[4], a[5]);
  client.attr("multi_part_node_to_app_receive_handler") = a[2];
  return client.attr("api_start_multipart_node_to_app")(a[1], a[6], a[7]);
}

py::object is_webs_error(Args& a) {
  py::handle r = a[0];
  if (success(r)) return py::bool_(false);
  py::object details = r.attr("details");
  if (details.is_none()) return py::bool_(false);
  py::object low = py::str(details).attr("lower")();
  return py::bool_(PySequence_Contains(low.ptr(), py::str("websocket").ptr()) == 1);
}

// ---- the class ----

py::object build_gateway_manager() {
  const py::object F = py::bool_(false), Y = py::bool_(true);
  auto none = [](const char* n) { return Param(n).none(); };
  auto yes = [&](const char* n) { return Param(n).def(Y); };
  auto no = [&](const char* n) { return Param(n).def(F); };
  const std::vector<Param> channel = {"self",
                                      "request",
                                      none("node"),
                                      none("worker_id"),
                                      none("sock_client"),
                                      yes("reconnect"),
                                      yes("auto_shutdown"),
                                      yes("compress")};

  ClassBuilder b("GatewayManager", kModule);
  b.method("__init__", {"self", none("cloud_manager")}, init);
  b.static_method("api_get_sock_client", {"node", none("worker_id"), none("client_timeout_sec")},
                  api_get_sock_client);
  b.method("get_str", channel, get_str);
  b.method("get_response", channel, get_response);
  b.method(
      "ping",
      {"self", none("node"), none("worker_id"), none("sock_client"), yes("reconnect"), yes("auto_shutdown")},
      ping);
  b.method("view_logs",
           {"self", yes("view_moravel_log"), yes("view_moravel_audit_log"),
            Param("log_size_mb").def(py::int_(10)), none("node"), none("worker_id"), none("sock_client")},
           view_logs);
  b.static_method("is_webs_error", {"op_result"}, is_webs_error);
  b.method("get_df", channel, get_df);
  b.method("get_op_result", channel, get_op_result);
  b.method("start_multipart_node_to_app",
           {"self", "request", "node_to_app_receive_handler", none("node"), none("worker_id"),
            none("sock_client"), yes("reconnect"), yes("compress")},
           start_multipart_node_to_app);
  b.method("upload_files",
           {"self", "client_path_list", Param("node_path").str(), none("client_path_to_cut"), no("recursive"),
            yes("skip_unmodified_files"), none("node"), none("sock_client")},
           upload_files);
  b.method("download_files",
           {"self", "node_path_list", Param("client_dir_path").str(), none("node_path_to_cut"),
            no("recursive"), yes("skip_unmodified_files"), none("node"), none("sock_client")},
           download_files);
  b.static_method("clone_logs", {none("sock_client"), none("node"), none("worker_id")}, clone_logs);
  b.method("launch_node",
           {"self", "region", "instance_type_def", "instance_config", none("auth"), none("username"),
            no("wait_until_ready"), no("wait_until_cloud_provider_ready")},
           launch_node);
  b.method("try_launch_node",
           {"self", "region", "auth", "instance_type_def", "instance_config",
            no("wait_until_cloud_provider_ready")},
           try_launch_node);
  b.method("_get_default_instance_template", {"self", "region", "auth", "is_gpu"},
           get_default_instance_template);
  b.method("wait_until_node_to_be_ready",
           {"self", "region", Param("instance_id").str(), none("auth"), none("username"),
            none("initial_wait_secs"), no("wait_until_cloud_provider_ready")},
           wait_until_node_to_be_ready);
  b.method("start_node",
           {"self", "region", "auth", Param("instance_id").str(), no("wait_until_cloud_provider_ready"),
            no("reboot")},
           start_node);
  b.method("stop_node", {"self", "region", "auth", Param("instance_id").str()}, stop_node);
  b.method("terminate_node", {"self", "region", "auth", Param("instance_id").str()}, terminate_node);
  b.method("_add_to_worker_pool", {"self", "node"}, add_to_worker_pool);
  b.method("_add_to_worker_pool_async", {"self", "node"}, add_to_worker_pool_async);
  b.method("_create_worker", {"self", "node", no("auto_ping")}, create_worker_private);
  b.method("create_worker", {"self", "node", no("auto_ping"), yes("pool")}, create_worker);
  b.method("kill_worker", {"self", "node", "worker_id", yes("kill_async"), none("worker_uuid")}, kill_worker);
  b.method("_kill_worker_sync", {"self", "node", "worker_id", none("worker_uuid")}, kill_worker_sync);
  b.method("kill_workers", {"self", "node", "worker_id_list", yes("kill_async")}, kill_workers);
  b.method("_kill_workers_sync", {"self", "node", "worker_id_list"}, kill_workers_sync);
  b.method("restart_node_svc", {"self", "node", none("restart_reason_to_log")}, restart_node_svc);
  b.method("replicate_node", {"self", "source_node", "target_node"}, replicate_node);
  return b.build();
}

}  // namespace mvl::gateway_manager
