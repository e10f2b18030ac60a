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

void close_quietly(py::handle client) {
  try {
    client.attr("disconnect")();
  } catch (py::error_already_set& e) {
    catch_only(e);
  }
}

void debug(py::handle self, const std::string& msg) { self.attr("logger").attr("debug")(msg); }
void error_exc(py::handle self, const std::string& msg) {
  self.attr("logger").attr("error")(msg, py::arg("exc_info") = true);
}

py::object now() { return g()("datetime").attr("now")(); }
double elapsed_since(py::handle start) {
  return as_double((now() - py::reinterpret_borrow<py::object>(start)).attr("total_seconds")());
}

void start_thread(py::handle target, py::tuple args) {
  std::string name = "GatewayManager." + mvl::str(target.attr("__name__"));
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
  return py::bool_(contains(low, "websocket"));
}

// ---- the class ----

py::object build_gateway_manager() {
  const py::object F = py::bool_(false), Y = py::bool_(true);
  py::module_ typing = mvl::imp("typing");
  auto optional = [&](py::handle t) -> py::object { return typing.attr("Optional")[t]; };
  auto list_of = [&](py::handle t) -> py::object { return typing.attr("List")[t]; };
  auto tuple_of = [&](std::initializer_list<py::object> ts) -> py::object {
    py::list l;
    for (auto& t : ts) l.append(t);
    return typing.attr("Tuple")[py::tuple(l)];
  };
  const py::object str_t = str_type(), int_t = int_type(), bool_t = bool_type(), float_t = float_type();
  const py::object nothing = py::none();
  const py::object node_t = g()("SkyNode"), client_t = g()("WebSocketClient"), result_t = g()("OPResult");
  const py::object region_t = g()("CloudRegionDef"), auth_t = g()("CloudAuth");

  auto yes = [&](const char* n) { return Param(n).def(Y); };
  auto no = [&](const char* n) { return Param(n).def(F); };
  auto node = [&]() { return Param("node").hint(node_t); };
  auto node_or_none = [&]() { return Param("node").none().hint(optional(node_t)); };
  auto worker_or_none = [&]() { return Param("worker_id").none().hint(optional(int_t)); };
  auto client_or_none = [&]() { return Param("sock_client").none().hint(optional(client_t)); };
  auto region = [&]() { return Param("region").hint(region_t); };
  auto auth = [&]() { return Param("auth").hint(auth_t); };
  auto auth_or_none = [&]() { return Param("auth").none().hint(optional(auth_t)); };
  auto username_or_none = [&]() { return Param("username").none().hint(optional(str_t)); };
  auto instance_id = [&]() { return Param("instance_id").str(); };
  const std::vector<Param> channel = {"self",
                                      Param("request").hint(g()("MVLRequest")),
                                      node_or_none(),
                                      worker_or_none(),
                                      client_or_none(),
                                      yes("reconnect"),
                                      yes("auto_shutdown"),
                                      yes("compress")};
  const py::object triple = tuple_of({optional(client_t), optional(int_t), result_t});

  ClassBuilder b("GatewayManager", kModule);
  b.method("__init__", {"self", Param("cloud_manager").none().hint(optional(g()("CloudManager")))}, init,
           nothing);
  b.static_method("api_get_sock_client",
                  {node(), worker_or_none(), Param("client_timeout_sec").none().hint(optional(int_t))},
                  api_get_sock_client, client_t);
  b.method("get_str", channel, get_str, tuple_of({optional(str_t), result_t}));
  b.method("get_response", channel, get_response, g()("MVLResponse"));
  b.method(
      "ping",
      {"self", node_or_none(), worker_or_none(), client_or_none(), yes("reconnect"), yes("auto_shutdown")},
      ping, tuple_of({optional(float_t), result_t}));
  b.method("view_logs",
           {"self", yes("view_moravel_log"), yes("view_moravel_audit_log"),
            Param("log_size_mb").def(py::int_(10)), node_or_none(), worker_or_none(), client_or_none()},
           view_logs, tuple_of({optional(str_t), optional(str_t), result_t}));
  b.static_method("is_webs_error", {Param("op_result").hint(result_t)}, is_webs_error, bool_t);
  b.method("get_df", channel, get_df, tuple_of({optional(g()("pd").attr("DataFrame")), result_t}));
  b.method("get_op_result", channel, get_op_result, result_t);
  b.method("start_multipart_node_to_app",
           {"self", Param("request").hint(g()("MVLRequest")),
            Param("node_to_app_receive_handler").hint(typing.attr("Callable")), node_or_none(),
            worker_or_none(), client_or_none(), yes("reconnect"), yes("compress")},
           start_multipart_node_to_app, result_t);
  b.method("upload_files",
           {"self", Param("client_path_list").hint(list_of(str_t)), Param("node_path").str(),
            Param("client_path_to_cut").none().hint(optional(str_t)), no("recursive"),
            yes("skip_unmodified_files"), node_or_none(), client_or_none()},
           upload_files, nothing);
  b.method("download_files",
           {"self", Param("node_path_list").hint(list_of(str_t)), Param("client_dir_path").str(),
            Param("node_path_to_cut").none().hint(optional(str_t)), no("recursive"),
            yes("skip_unmodified_files"), node_or_none(), client_or_none()},
           download_files, nothing);
  b.static_method("clone_logs", {client_or_none(), node_or_none(), worker_or_none()}, clone_logs,
                  optional(str_t));
  b.method("launch_node",
           {"self", region(), Param("instance_type_def").hint(g()("CloudInstanceTypeDef")),
            Param("instance_config").hint(g()("CloudInstanceConfig")), auth_or_none(), username_or_none(),
            no("wait_until_ready"), no("wait_until_cloud_provider_ready")},
           launch_node, tuple_of({optional(node_t), result_t}));
  b.method("try_launch_node",
           {"self", region(), auth(), Param("instance_type_def").hint(g()("CloudInstanceTypeDef")),
            Param("instance_config").hint(g()("CloudInstanceConfig")), no("wait_until_cloud_provider_ready")},
           try_launch_node, result_t);
  b.method("_get_default_instance_template", {"self", region(), auth(), Param("is_gpu").hint(bool_t)},
           get_default_instance_template, g()("InstanceTemplate"));
  b.method("wait_until_node_to_be_ready",
           {"self", region(), instance_id(), auth_or_none(), username_or_none(),
            Param("initial_wait_secs").none().hint(optional(int_t)), no("wait_until_cloud_provider_ready")},
           wait_until_node_to_be_ready, bool_t);
  b.method("start_node",
           {"self", region(), auth(), instance_id(), no("wait_until_cloud_provider_ready"), no("reboot")},
           start_node, nothing);
  b.method("stop_node", {"self", region(), auth(), instance_id()}, stop_node, nothing);
  b.method("terminate_node", {"self", region(), auth(), instance_id()}, terminate_node);
  b.method("_add_to_worker_pool", {"self", node()}, add_to_worker_pool, nothing);
  b.method("_add_to_worker_pool_async", {"self", node()}, add_to_worker_pool_async);
  b.method("_create_worker", {"self", node(), no("auto_ping")}, create_worker_private, triple);
  b.method("create_worker", {"self", node(), no("auto_ping"), yes("pool")}, create_worker, triple);
  b.method("kill_worker",
           {"self", node(), Param("worker_id").hint(int_t), yes("kill_async"),
            Param("worker_uuid").none().hint(optional(str_t))},
           kill_worker, result_t);
  b.method(
      "_kill_worker_sync",
      {"self", node(), Param("worker_id").hint(int_t), Param("worker_uuid").none().hint(optional(str_t))},
      kill_worker_sync, result_t);
  b.method("kill_workers", {"self", node(), Param("worker_id_list").hint(list_of(int_t)), yes("kill_async")},
           kill_workers, result_t);
  b.method("_kill_workers_sync", {"self", node(), Param("worker_id_list").hint(list_of(int_t))},
           kill_workers_sync, result_t);
  b.method("restart_node_svc", {"self", node(), Param("restart_reason_to_log").none().hint(optional(str_t))},
           restart_node_svc, result_t);
  b.method("replicate_node", {"self", Param("source_node").hint(node_t), Param("target_node").hint(node_t)},
           replicate_node, result_t);
  return b.build();
}

}  // namespace mvl::gateway_manager
