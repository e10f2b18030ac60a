// GatewayManager: the constructor, the request channel to one worker of a
// node, and the class table that puts every method in its place.
#include "gateway_common.hpp"
#include "gateway_docs.hpp"

namespace mvl::gateway_manager {

// Builds the Python class GatewayManager and carries requests to one worker of a node. A request
// call picks a client, either the caller's or a new one made from node and worker_id, and invokes
// the client method of the matching name, whose result goes back unchanged. The constructor puts
// the logger, the configurations and the cloud manager on the Python object, and the helpers for
// logging, time, threads and closing connections work from there or from the module's names. The
// class table at the end binds Python names, defaults and type hints to the C++ functions, then
// adds the docstrings and builds the class.
void close_quietly(py::handle client) {
  try {
    // Only a Python error raised by disconnect reaches the handler below; a C++ exception of
    // another type would pass through to the caller.
    client.attr("disconnect")();
  } catch (py::error_already_set& e) {
    catch_only(e);
  }
}

// Reads the logger from the object at each call, so it can be used only once init has set it.
void debug(py::handle self, const std::string& msg) { self.attr("logger").attr("debug")(msg); }
void error_exc(py::handle self, const std::string& msg) {
  // With exc_info the traceback of the exception being handled goes into the log beside the
  // message, so call this while handling one.
  self.attr("logger").attr("error")(msg, py::arg("exc_info") = true);
}

// Called without a time zone, so with the standard datetime the result is naive local time. Any
// start time compared with it must be naive too, since Python refuses to subtract an aware
// datetime from a naive one.
py::object now() { return this_module()("datetime").attr("now")(); }
double elapsed_since(py::handle start) {
  // total_seconds covers the whole difference, days and microseconds included: a start at
  // 12:00:00.0 read at 12:00:01.5 gives 1.5. The borrow takes a reference of its own and leaves
  // the caller's untouched.
  return as_double((now() - py::reinterpret_borrow<py::object>(start)).attr("total_seconds")());
}

void start_thread(py::handle target, py::tuple args) {
  // The target must have a __name__, as functions and bound methods do; a functools.partial has
  // none and would raise here. A target named ping runs in a thread called GatewayManager.ping.
  std::string name = "GatewayManager." + mvl::str(target.attr("__name__"));
  // daemon is given explicitly because a thread otherwise inherits it from the one that creates
  // it. As a non-daemon thread it is waited for when the interpreter exits, so background work is
  // not cut off halfway. Nobody joins it here, and an error in the target does not reach the
  // caller.
  py::object t = this_module()("threading")
                     .attr("Thread")(py::arg("target") = target, py::arg("args") = args,
                                     py::arg("name") = name, py::arg("daemon") = false);
  t.attr("start")();
}

// Module globals are read once, at construction: replacing base_conf_glbl on the module later does
// not change a gateway that already exists.
void init(py::handle self, py::object cm) {
  self.attr("logger") = this_module()("log_manager_glbl").attr("get_logger")();
  self.attr("base_conf") = this_module()("base_conf_glbl");
  self.attr("member_node_conf") = this_module()("member_node_conf_glbl");
  // Each gateway made without a cloud manager gets its own; pass one in to share it between
  // gateways. CloudManager is looked up only in this case.
  if (cm.is_none()) cm = this_module()("CloudManager")();
  self.attr("cloud_manager") = cm;
  self.attr("last_ping_sec") = py::none();
}

// Static in the class table, hence no self. A None for worker_id or client_timeout_sec is handed
// on as it is, which leaves the defaults to the client class.
py::object api_get_sock_client(py::handle node, py::handle worker_id, py::handle client_timeout_sec) {
  return this_module()("WebSocketClient")(node, worker_id, client_timeout_sec);
}

namespace {

// The caller's client carries the request; otherwise a client made for this
// one call.
py::object choose_client(py::handle self, py::handle node, py::handle worker_id, py::handle sock_client) {
  // A given client wins even when node and worker_id are given too; they are then ignored.
  // Borrowing adds a reference, so both paths return an object the caller owns.
  if (!sock_client.is_none()) return py::reinterpret_borrow<py::object>(sock_client);
  // Tests for None and not for truth, because 0 is a valid worker_id: node with worker 0 passes,
  // node with None fails.
  host_assert(!node.is_none() && !worker_id.is_none(), kNoClient);
  // Goes through the Python attribute instead of the C++ function, so an override in a subclass or
  // on the object takes effect. No time-out is passed, which leaves it at None.
  return self.attr("api_get_sock_client")(node, worker_id);
}

// The shared path of the four request calls; op names the client method, so get_df arrives here
// with "api_get_df". The local reference keeps a client made for this call alive until the reply
// is in. auto_shutdown is True by default and applies to a caller's own client as well: pass False
// to keep that connection open for further requests.
py::object forward(const char* op, py::handle self, py::handle request, py::handle node, py::handle worker_id,
                   py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                   py::handle compress) {
  py::object client = choose_client(self, node, worker_id, sock_client);
  return client.attr(op)(request, py::arg("reconnect") = reconnect, py::arg("auto_shutdown") = auto_shutdown,
                         py::arg("compress") = compress);
}

}  // namespace

// Differs from the next three only in the client method it names; all four take the same
// parameters in the same order, because the class table gives them one shared list.
py::object get_str(py::handle self, py::handle request, py::handle node, py::handle worker_id,
                   py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                   py::handle compress) {
  return forward("api_get_str", self, request, node, worker_id, sock_client, reconnect, auto_shutdown,
                 compress);
}
py::object get_response(py::handle self, py::handle request, py::handle node, py::handle worker_id,
                        py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                        py::handle compress) {
  return forward("api_get_response", self, request, node, worker_id, sock_client, reconnect, auto_shutdown,
                 compress);
}
py::object get_df(py::handle self, py::handle request, py::handle node, py::handle worker_id,
                  py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                  py::handle compress) {
  return forward("api_get_df", self, request, node, worker_id, sock_client, reconnect, auto_shutdown,
                 compress);
}
py::object get_op_result(py::handle self, py::handle request, py::handle node, py::handle worker_id,
                         py::handle sock_client, py::handle reconnect, py::handle auto_shutdown,
                         py::handle compress) {
  return forward("api_get_op_result", self, request, node, worker_id, sock_client, reconnect, auto_shutdown,
                 compress);
}

py::object start_multipart_node_to_app(py::handle self, py::handle request, py::handle handler,
                                       py::handle node, py::handle worker_id, py::handle sock_client,
                                       py::handle reconnect, py::handle compress) {
  // Checked before a client is chosen, so a call without a handler neither creates a client nor
  // touches the caller's.
  host_assert(!handler.is_none(),
              "Message receiving handler is required for a multi part Worker Node to app api call");
  py::object client = choose_client(self, node, worker_id, sock_client);
  // The handler is not an argument of the call below; the client gets it only through this
  // attribute, so it must be set first. It stays on the client afterwards, and a later stream over
  // the same client replaces it.
  client.attr("multi_part_node_to_app_receive_handler") = handler;
  return client.attr("api_start_multipart_node_to_app")(request, reconnect, compress);
}

// Looks at details alone, never at msg: a failure with details "WebSocket connection is closed"
// gives True, while one with details None gives False whatever its msg says. Lower-casing first
// makes the search ignore case, and str() lets details be something other than text.
py::object is_webs_error(py::handle r) {
  if (success(r)) return py::bool_(false);
  py::object details = r.attr("details");
  if (details.is_none()) return py::bool_(false);
  py::object low = py::str(details).attr("lower")();
  return py::bool_(contains(low, "websocket"));
}

// ---- the class ----

py::object build_gateway_manager() {
  const Globals& g = this_module();
  const py::object F = py::bool_(false), Y = py::bool_(true);
  py::module_ typing = mvl::imp("typing");
  // Subscripting typing.Tuple with a Python tuple is the same as listing the types, so {str_t,
  // result_t} becomes Tuple[str, OPResult].
  auto tuple_of = [&](std::initializer_list<py::object> ts) -> py::object {
    py::list l;
    for (auto& t : ts) l.append(t);
    return typing.attr("Tuple")[py::tuple(l)];
  };
  const py::object str_t = str_type(), int_t = int_type(), bool_t = bool_type(), float_t = float_type();
  const py::object nothing = py::none();
  const py::object node_t = g("SkyNode"), client_t = g("WebSocketClient"), result_t = g("OPResult");
  const py::object region_t = g("CloudRegionDef"), auth_t = g("CloudAuth");

  // These small lambdas make a new Param at each use, so the parameters that many methods share
  // keep the same name, default and hint throughout the table.
  auto yes = [&](const char* n) { return Param(n).def(Y); };
  auto no = [&](const char* n) { return Param(n).def(F); };
  auto node = [&]() { return Param("node").hint(node_t); };
  auto node_or_none = [&]() { return Param("node").none().hint(optional_of(node_t)); };
  auto worker_or_none = [&]() { return Param("worker_id").none().hint(optional_of(int_t)); };
  auto client_or_none = [&]() { return Param("sock_client").none().hint(optional_of(client_t)); };
  auto region = [&]() { return Param("region").hint(region_t); };
  auto auth = [&]() { return Param("auth").hint(auth_t); };
  auto auth_or_none = [&]() { return Param("auth").none().hint(optional_of(auth_t)); };
  auto username_or_none = [&]() { return Param("username").none().hint(optional_of(str_t)); };
  auto instance_id = [&]() { return Param("instance_id").str(); };
  // The parameter list of the four request calls. Its order must stay that of the C++ signatures,
  // self, request, node, worker_id, sock_client, reconnect, auto_shutdown, compress: the last
  // three are all plain flags, so a swap would still compile.
  const std::vector<Param> channel = {"self",
                                      Param("request").hint(g("MVLRequest")),
                                      node_or_none(),
                                      worker_or_none(),
                                      client_or_none(),
                                      yes("reconnect"),
                                      yes("auto_shutdown"),
                                      yes("compress")};
  const py::object triple = tuple_of({optional_of(client_t), optional_of(int_t), result_t});

  ClassBuilder b("GatewayManager", kModule);
  b.method("__init__", {"self", Param("cloud_manager").none().hint(optional_of(g("CloudManager")))},
           impl<&init>, nothing);
  b.static_method("api_get_sock_client",
                  {node(), worker_or_none(), Param("client_timeout_sec").none().hint(optional_of(int_t))},
                  impl<&api_get_sock_client>, client_t);
  b.method("get_str", channel, impl<&get_str>, tuple_of({optional_of(str_t), result_t}));
  b.method("get_response", channel, impl<&get_response>, g("MVLResponse"));
  b.method(
      "ping",
      {"self", node_or_none(), worker_or_none(), client_or_none(), yes("reconnect"), yes("auto_shutdown")},
      impl<&ping>, tuple_of({optional_of(float_t), result_t}));
  b.method("view_logs",
           {"self", yes("view_moravel_log"), yes("view_moravel_audit_log"),
            Param("log_size_mb").def(py::int_(10)), node_or_none(), worker_or_none(), client_or_none()},
           impl<&view_logs>, tuple_of({optional_of(str_t), optional_of(str_t), result_t}));
  b.static_method("is_webs_error", {Param("op_result").hint(result_t)}, impl<&is_webs_error>, bool_t);
  b.method("get_df", channel, impl<&get_df>, tuple_of({optional_of(g("pd").attr("DataFrame")), result_t}));
  b.method("get_op_result", channel, impl<&get_op_result>, result_t);
  // Here the Python name and the C++ name of the handler parameter differ, so it is the position
  // that ties them together.
  b.method("start_multipart_node_to_app",
           {"self", Param("request").hint(g("MVLRequest")),
            Param("node_to_app_receive_handler").hint(typing.attr("Callable")), node_or_none(),
            worker_or_none(), client_or_none(), yes("reconnect"), yes("compress")},
           impl<&start_multipart_node_to_app>, result_t);
  b.method("upload_files",
           {"self", Param("client_path_list").hint(list_of(str_t)), Param("node_path").str(),
            Param("client_path_to_cut").none().hint(optional_of(str_t)), no("recursive"),
            yes("skip_unmodified_files"), node_or_none(), client_or_none()},
           impl<&upload_files>, nothing);
  b.method("download_files",
           {"self", Param("node_path_list").hint(list_of(str_t)), Param("client_dir_path").str(),
            Param("node_path_to_cut").none().hint(optional_of(str_t)), no("recursive"),
            yes("skip_unmodified_files"), node_or_none(), client_or_none()},
           impl<&download_files>, nothing);
  // The client comes first here, before node and worker_id, unlike in the request calls;
  // positional callers depend on that order.
  b.static_method("clone_logs", {client_or_none(), node_or_none(), worker_or_none()}, impl<&clone_logs>,
                  optional_of(str_t));
  b.method("launch_node",
           {"self", region(), Param("instance_type_def").hint(g("CloudInstanceTypeDef")),
            Param("instance_config").hint(g("CloudInstanceConfig")), auth_or_none(), username_or_none(),
            no("wait_until_ready"), no("wait_until_cloud_provider_ready")},
           impl<&launch_node>, tuple_of({optional_of(node_t), result_t}));
  // auth is required and stands right after region, while launch_node takes it, as optional, after
  // instance_config. Arguments passed by position cannot be moved from one call to the other.
  b.method("try_launch_node",
           {"self", region(), auth(), Param("instance_type_def").hint(g("CloudInstanceTypeDef")),
            Param("instance_config").hint(g("CloudInstanceConfig")), no("wait_until_cloud_provider_ready")},
           impl<&try_launch_node>, result_t);
  b.method("_get_default_instance_template", {"self", region(), auth(), Param("is_gpu").hint(bool_t)},
           impl<&get_default_instance_template>, g("InstanceTemplate"));
  b.method(
      "wait_until_node_to_be_ready",
      {"self", region(), instance_id(), auth_or_none(), username_or_none(),
       Param("initial_wait_secs").none().hint(optional_of(int_t)), no("wait_until_cloud_provider_ready")},
      impl<&wait_until_node_to_be_ready>, bool_t);
  b.method("start_node",
           {"self", region(), auth(), instance_id(), no("wait_until_cloud_provider_ready"), no("reboot")},
           impl<&start_node>, nothing);
  b.method("stop_node", {"self", region(), auth(), instance_id()}, impl<&stop_node>, nothing);
  b.method("terminate_node", {"self", region(), auth(), instance_id()}, impl<&terminate_node>);
  b.method("_add_to_worker_pool", {"self", node()}, impl<&add_to_worker_pool>, nothing);
  b.method("_add_to_worker_pool_async", {"self", node()}, impl<&add_to_worker_pool_async>);
  b.method("_create_worker", {"self", node(), no("auto_ping")}, impl<&create_worker_private>, triple);
  b.method("create_worker", {"self", node(), no("auto_ping"), yes("pool")}, impl<&create_worker>, triple);
  // kill_async is True by default, so a plain call works in the background; the two underscore
  // forms below take the same arguments without that flag.
  b.method("kill_worker",
           {"self", node(), Param("worker_id").hint(int_t), yes("kill_async"),
            Param("worker_uuid").none().hint(optional_of(str_t))},
           impl<&kill_worker>, result_t);
  b.method(
      "_kill_worker_sync",
      {"self", node(), Param("worker_id").hint(int_t), Param("worker_uuid").none().hint(optional_of(str_t))},
      impl<&kill_worker_sync>, result_t);
  b.method("kill_workers", {"self", node(), Param("worker_id_list").hint(list_of(int_t)), yes("kill_async")},
           impl<&kill_workers>, result_t);
  b.method("_kill_workers_sync", {"self", node(), Param("worker_id_list").hint(list_of(int_t))},
           impl<&kill_workers_sync>, result_t);
  b.method("restart_node_svc",
           {"self", node(), Param("restart_reason_to_log").none().hint(optional_of(str_t))},
           impl<&restart_node_svc>, result_t);
  b.method("replicate_node", {"self", Param("source_node").hint(node_t), Param("target_node").hint(node_t)},
           impl<&replicate_node>, result_t);
  // Comes after the last registration and before build, so the finished class already carries its
  // help text.
  add_gateway_manager_docs(b);
  return b.build();
}

}  // namespace mvl::gateway_manager
