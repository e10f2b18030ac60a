// PortTunnelManager: the App's register of tunnels, its local-port tools and
// the start, health check and wait of the known node services.
#include <string>

#include "tunnel_common.hpp"

namespace mvl::port_tunnel {

namespace {

// Keeps a list of tunnels on each manager object and uses it to tell which local port leads to a
// service on a node. The full path enters at get_or_start_known_service: it asks
// is_svc_connection_healthy and, on a no, lets start_known_service pick a port, send the start
// request through the gateway and open the tunnel, then polls until the service answers. AWS nodes
// are reached through a tunnel found by instance_id and svc_name; local test nodes need none and
// are probed on the service's default port.
constexpr long kPortSearchLength = 100;
constexpr double kServicePollSec = 3.0;

// Hands back the very list stored on the manager, so an append or a delete through it changes the
// register. That holds while the attribute is a real Python list: pybind11 would convert another
// sequence into a new list and the change would be lost.
py::list tunnels(py::handle self) { return self.attr("port_tunnel_list"); }

bool is_aws(py::handle node) { return is_instance(node, this_module()("AWSSkyNode")); }
bool is_local(py::handle node) { return is_instance(node, this_module()("LocalTestSkyNode")); }

// The service's default port; a name the table lacks raises KeyError.
py::object default_port(py::handle svc_name) { return base_def("EXT_SVC_DEFAULT_PORTS")[svc_name]; }

// ---- register ----

void port_tunnel_manager_init(py::handle self, py::handle dark_mode) {
  self.attr("logger") = this_module()("log_manager_glbl").attr("get_logger")();
  self.attr("port_tunnel_list") = py::list();
  self.attr("dark_mode") = dark_mode;
}

// The new tunnel is listed last: if its constructor or connect raises, the register stays as it
// was.
void add_port_tunnel(py::handle self, py::handle svc_name, py::handle instance_id, py::handle host_dns,
                     py::handle key_path, py::handle remote_port, py::handle local_port,
                     py::handle keep_alive, py::handle open_browser, py::handle compress) {
  py::object t = this_module()("PortTunnel")(
      py::arg("svc_name") = svc_name, py::arg("instance_id") = instance_id, py::arg("host_dns") = host_dns,
      py::arg("key_path") = key_path, py::arg("remote_port") = remote_port,
      py::arg("local_port") = local_port, py::arg("keep_alive") = keep_alive,
      py::arg("open_browser") = open_browser, py::arg("compress") = compress);
  t.attr("connect")();
  tunnels(self).append(t);
}

// Stops at the first match, so further tunnels of the same instance and service stay up and
// listed. Returning right after the delete also keeps the index loop valid, since the later items
// have moved down by one.
void remove_port_tunnel(py::handle self, py::handle instance_id, py::handle svc_name) {
  py::list list = tunnels(self);
  for (Py_ssize_t i = 0; i < (Py_ssize_t)py::len(list); ++i) {
    py::object t = list[i];
    if (mvl::eq(t.attr("instance_id"), instance_id) && mvl::eq(t.attr("svc_name"), svc_name)) {
      t.attr("disconnect")();
      // That very object: tunnels have no equality of their own.
      if (PySequence_DelItem(list.ptr(), i) < 0) throw py::error_already_set();
      debug(self, "Removed port tunnel for instance id: " + text_or_none(instance_id));
      return;
    }
  }
}

// None as instance_id matches every tunnel. Entries are kept, so a disconnected tunnel can still
// be found by the lookups below.
void disconnect_all_port_tunnels(py::handle self, py::handle instance_id) {
  for (py::handle t : py::list(tunnels(self))) {
    if (!instance_id.is_none() && !mvl::eq(t.attr("instance_id"), instance_id)) continue;
    debug(self, "Disconnecting port tunnel for " + text_or_none(t.attr("svc_name")));
    t.attr("disconnect")();
  }
}

py::object port_already_used(py::handle port) {
  return py::bool_(socket_probe([&](py::handle s) {
    // connect_ex reports a refused connection as an error number where connect would raise; 0
    // means that something accepted on the port. A port on which nothing listens therefore counts
    // as free.
    return mvl::eq(s.attr("connect_ex")(py::make_tuple("127.0.0.1", port)), py::int_(0));
  }));
}

// Disconnects every matching tunnel and returns the local port of the last one, or -1 when there
// was none. The caller reuses that port, so the service keeps its local address over a restart.
py::object kill_existing_tunnel_for_singleton_svc(py::handle self, py::handle svc_name, py::handle node) {
  py::object port = py::int_(-1);
  py::object instance_id = node.attr("instance_id");
  for (py::handle t : py::list(tunnels(self))) {
    if (mvl::eq(t.attr("instance_id"), instance_id) && mvl::eq(t.attr("svc_name"), svc_name)) {
      port = t.attr("local_port");
      t.attr("disconnect")();
    }
  }
  return port;
}

// Walks upwards from the service's default port and returns the first one on which nothing
// answers. With a default of 5000, ports 5000 to 5099 are tried; the error text then reads 5000 -
// 5100, its upper end being one past the last port tried.
py::object find_port(py::handle svc_name) {
  py::object start = default_port(svc_name);
  // Fetched from the class at each call, so a replaced _port_already_used is the one that runs.
  py::object probe = this_module()("PortTunnelManager").attr("_port_already_used");
  py::object port = start;
  for (long i = 0; i < kPortSearchLength; ++i) {
    if (!truthy(probe(port))) return port;
    port = port + py::int_(1);
  }
  mvl::raise(PyExc_ConnectionError, "Could not find a suitable local port in range " + mvl::str(start) +
                                        " - " + mvl::str(start + py::int_(kPortSearchLength)));
}

// ---- known services ----

py::object start_known_service(py::handle self, py::handle svc_name, py::handle node, py::handle gateway,
                               py::handle auto_start_after_failure, py::handle singleton_service_per_node,
                               py::handle additional_start_args) {
  // An unknown name is refused before any tunnel is touched or anything sent.
  py::object table_port = default_port(svc_name);
  py::object port;
  const bool aws = is_aws(node);
  if (aws) {
    // -1 means that no port is chosen yet; it survives when the service is not a singleton or had
    // no tunnel, and the search below then runs.
    port = py::int_(-1);
    if (truthy(singleton_service_per_node))
      port = self.attr("_kill_existing_tunnel_for_singleton_svc")(py::arg("svc_name") = svc_name,
                                                                  py::arg("node") = node);
    if (!(port > py::int_(0))) port = self.attr("_find_port")(svc_name);
  } else if (is_local(node)) {
    // No tunnel is opened for this kind of node, so the port requested from the service is also
    // the one the caller connects to.
    port = table_port;
  } else {
    mvl::not_implemented("Using external service on this type of Worker Node is not supported yet");
  }

  // The node is sent the port chosen on this side, but the port in its response is what the tunnel
  // uses as its remote end. The two may differ, so neither can stand in for the other.
  py::object request = mvl::pkg("req_def").attr("StartExtSvcRequest")(
      py::arg("svc_name") = svc_name, py::arg("port") = port, py::arg("dark_mode") = self.attr("dark_mode"),
      py::arg("auto_start_after_failure") = auto_start_after_failure,
      py::arg("singleton_service_per_node") = singleton_service_per_node,
      py::arg("additional_start_args") = additional_start_args);
  py::object response = gateway.attr("get_response")(py::arg("node") = node, py::arg("worker_id") = 0,
                                                     py::arg("request") = request);
  py::object result = response.attr("op_result");
  // Raised before a new tunnel is opened. An earlier singleton tunnel has already been
  // disconnected by then.
  if (!truthy(result.attr("success")))
    mvl::raise(PyExc_ConnectionError, "Could not connect Worker Node web.\n" +
                                          text_or_none(result.attr("msg")) + "\n" +
                                          text_or_none(result.attr("details")));

  if (aws) {
    py::tuple paths = mvl::pkg("host_files_mgr")
                          .attr("InstanceFilesManager")()
                          .attr("get_certificate_full_paths")(node.attr("uuid"));
    // keep_alive, open_browser and compress are left to add_port_tunnel's defaults: watched, no
    // browser, compressed. The call returns while ssh is still connecting, so the port returned
    // below may not carry traffic yet.
    self.attr("add_port_tunnel")(
        py::arg("svc_name") = svc_name, py::arg("instance_id") = node.attr("instance_id"),
        py::arg("host_dns") = node.attr("dns_address"), py::arg("key_path") = paths[2],
        py::arg("remote_port") = response.attr("port"), py::arg("local_port") = port);
  }
  return port;
}

// Returns a pair of health and local port. A missing tunnel, another node type or an error while
// probing gives (False, -1), so a caller can poll this without handling such errors itself.
py::object is_svc_connection_healthy(py::handle self, py::handle svc_name, py::handle node, bool http) {
  try {
    if (is_aws(node)) {
      py::object instance_id = node.attr("instance_id");
      for (py::handle t : py::list(tunnels(self))) {
        if (mvl::eq(t.attr("instance_id"), instance_id) && mvl::eq(t.attr("svc_name"), svc_name)) {
          // The result is also stored on the tunnel, in the field its keep-alive loop writes. The
          // first matching tunnel decides; later ones are not probed.
          t.attr("healthy_connection") = t.attr(http ? "test_http_connection" : "test_tcp_connection")();
          return py::make_tuple(t.attr("healthy_connection"), t.attr("local_port"));
        }
      }
      return py::make_tuple(false, -1);
    }
    if (is_local(node)) {
      py::object port = default_port(svc_name);
      py::object t = this_module()("PortTunnel");
      return py::make_tuple(
          t.attr(http ? "test_http_connection_on_port" : "test_tcp_connection_on_port")(port), port);
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
  }
  return py::make_tuple(false, -1);
}

py::object get_or_start_known_service(py::handle self, py::handle svc_name, py::handle node,
                                      py::handle gateway_manager, py::handle auto_start_after_failure,
                                      py::handle singleton_service_per_node,
                                      py::handle additional_start_args) {
  // need_http_connection is not passed, so its default applies and a service counts as ready once
  // it answers over HTTP, not merely when its port accepts a connection.
  auto check = [&]() -> py::tuple {
    return self.attr("is_svc_connection_healthy")(py::arg("svc_name") = svc_name, py::arg("node") = node);
  };
  py::tuple h = check();
  if (truthy(h[0])) return h[1];
  self.attr("start_known_service")(py::arg("svc_name") = svc_name, py::arg("node") = node,
                                   py::arg("gateway_manager") = gateway_manager,
                                   py::arg("auto_start_after_failure") = auto_start_after_failure,
                                   py::arg("singleton_service_per_node") = singleton_service_per_node,
                                   py::arg("additional_start_args") = additional_start_args);
  // The clock starts after the start request has returned, so the time that took is not part of
  // the limit.
  py::object started = now();
  for (;;) {
    h = check();
    if (truthy(h[0])) return h[1];
    this_module()("sleep")(kServicePollSec);
    // Tested after the sleep, so the wait can overrun the limit by a poll. With a limit of 10
    // seconds and instant probes, checks run at 0, 3, 6 and 9, and the call returns at 12 with the
    // port from the check at 9.
    if (elapsed_since(started) > as_double(base_def("PORT_TUNNEL_WAIT_FOR_REMOTE_SVC_TO_RESPOND_SEC")))
      return h[1];
  }
}

// Matches the beginning of the lowercased name, so "JupyterLab" gives 8888. These numbers are
// separate from the EXT_SVC_DEFAULT_PORTS table used when a service is started; changing one does
// not change the other.
py::object get_default_port(py::handle svc_name) {
  py::object name = svc_name.attr("lower")();
  const std::string n = mvl::str(name);
  if (n.rfind("jupyter", 0) == 0) return py::int_(8888);
  if (n.rfind("mlflow", 0) == 0) return py::int_(5000);
  if (n.rfind("airflow", 0) == 0) return py::int_(8585);
  mvl::not_implemented("Unknown service " + n);
}

void stop_known_service(py::handle /*self*/, py::handle /*svc_name*/, py::handle /*node*/,
                        py::handle /*gateway_manager*/) {
  // Sets the Python error without a message; error_already_set then picks up that pending error,
  // so it has to be set before the throw.
  PyErr_SetNone(PyExc_NotImplementedError);
  throw py::error_already_set();
}

}  // namespace

py::object build_port_tunnel_manager() {
  const py::object F = py::bool_(false), Y = py::bool_(true);
  // Shared by start_known_service and get_or_start_known_service, since the second passes its
  // arguments on to the first by these names. The order has to match the parameters of both C++
  // functions.
  const std::vector<Param> start = {"self",
                                    Param("svc_name").str(),
                                    "node",
                                    "gateway_manager",
                                    Param("auto_start_after_failure").def(F),
                                    Param("singleton_service_per_node").def(Y),
                                    Param("additional_start_args").none()};
  ClassBuilder b("PortTunnelManager", kModule);
  b.method("__init__", {"self", Param("dark_mode").def(Y)}, impl<&port_tunnel_manager_init>);
  b.method("add_port_tunnel",
           {"self", Param("svc_name").str(), Param("instance_id").str(), Param("host_dns").str(),
            Param("key_path").str(), "remote_port", "local_port", Param("keep_alive").def(Y),
            Param("open_browser").def(F), Param("compress").def(Y)},
           impl<&add_port_tunnel>);
  b.method("remove_port_tunnel", {"self", Param("instance_id").str(), Param("svc_name").str()},
           impl<&remove_port_tunnel>);
  b.static_method("_port_already_used", {"port"}, impl<&port_already_used>);
  b.method("_kill_existing_tunnel_for_singleton_svc", {"self", Param("svc_name").str(), "node"},
           impl<&kill_existing_tunnel_for_singleton_svc>);
  b.static_method("_find_port", {Param("svc_name").str()}, impl<&find_port>);
  b.method("disconnect_all_port_tunnels", {"self", Param("instance_id").str().none()},
           impl<&disconnect_all_port_tunnels>);
  b.method("start_known_service", start, impl<&start_known_service>);
  b.method("is_svc_connection_healthy",
           {"self", Param("svc_name").str(), "node", Param("need_http_connection").def(Y)},
           impl<&is_svc_connection_healthy>);
  b.method("get_or_start_known_service", start, impl<&get_or_start_known_service>);
  b.static_method("get_default_port", {Param("svc_name").str()}, impl<&get_default_port>);
  b.method("stop_known_service", {"self", Param("svc_name").str(), "node", "gateway_manager"},
           impl<&stop_known_service>);
  return b.build();
}

}  // namespace mvl::port_tunnel
