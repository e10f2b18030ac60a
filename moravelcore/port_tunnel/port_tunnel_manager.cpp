// PortTunnelManager: the App's register of tunnels, its local-port tools and
// the start, health check and wait of the known node services.
#include <string>

#include "tunnel_common.hpp"

namespace mvl::port_tunnel {

namespace {

constexpr long kPortSearchLength = 100;
constexpr double kServicePollSec = 3.0;

py::list tunnels(py::handle self) { return self.attr("port_tunnel_list"); }

bool is_aws(py::handle node) { return is_instance(node, ns("AWSSkyNode")); }
bool is_local(py::handle node) { return is_instance(node, ns("LocalTestSkyNode")); }

// The service's default port; a name the table lacks raises KeyError.
py::object default_port(py::handle svc_name) { return base_def("EXT_SVC_DEFAULT_PORTS")[svc_name]; }

// ---- register ----

py::object init(Args& a) {
  py::handle self = a[0];
  self.attr("logger") = ns("log_manager_glbl").attr("get_logger")();
  self.attr("port_tunnel_list") = py::list();
  self.attr("dark_mode") = a[1];
  return py::none();
}

py::object add_port_tunnel(Args& a) {
  py::object t = ns("PortTunnel")(
      py::arg("svc_name") = a[1], py::arg("instance_id") = a[2], py::arg("host_dns") = a[3],
      py::arg("key_path") = a[4], py::arg("remote_port") = a[5], py::arg("local_port") = a[6],
      py::arg("keep_alive") = a[7], py::arg("open_browser") = a[8], py::arg("compress") = a[9]);
  t.attr("connect")();
  tunnels(a[0]).append(t);
  return py::none();
}

py::object remove_port_tunnel(Args& a) {
  py::handle self = a[0], instance_id = a[1], svc_name = a[2];
  py::list list = tunnels(self);
  for (Py_ssize_t i = 0; i < (Py_ssize_t)py::len(list); ++i) {
    py::object t = list[i];
    if (mvl::eq(t.attr("instance_id"), instance_id) && mvl::eq(t.attr("svc_name"), svc_name)) {
      t.attr("disconnect")();
      // That very object: tunnels have no equality of their own.
      if (PySequence_DelItem(list.ptr(), i) < 0) throw py::error_already_set();
      debug(self, "Removed port tunnel for instance id: " + text_or_none(instance_id));
      return py::none();
    }
  }
  return py::none();
}

py::object disconnect_all_port_tunnels(Args& a) {
  py::handle self = a[0], instance_id = a[1];
  for (py::handle t : py::list(tunnels(self))) {
    if (!instance_id.is_none() && !mvl::eq(t.attr("instance_id"), instance_id)) continue;
    debug(self, "Disconnecting port tunnel for " + text_or_none(t.attr("svc_name")));
    t.attr("disconnect")();
  }
  return py::none();
}

py::object port_already_used(Args& a) {
  return py::bool_(socket_probe([&](py::handle s) {
    return mvl::eq(s.attr("connect_ex")(py::make_tuple("127.0.0.1", a[0])), py::int_(0));
  }));
}

py::object kill_existing_tunnel_for_singleton_svc(Args& a) {
  py::handle svc_name = a[1], node = a[2];
  py::object port = py::int_(-1);
  py::object instance_id = node.attr("instance_id");
  for (py::handle t : py::list(tunnels(a[0]))) {
    if (mvl::eq(t.attr("instance_id"), instance_id) && mvl::eq(t.attr("svc_name"), svc_name)) {
      port = t.attr("local_port");
      t.attr("disconnect")();
    }
  }
  return port;
}

py::object find_port(Args& a) {
  py::object start = default_port(a[0]);
  py::object probe = ns("PortTunnelManager").attr("_port_already_used");
  py::object port = start;
  for (long i = 0; i < kPortSearchLength; ++i) {
    if (!truthy(probe(port))) return port;
    port = port + py::int_(1);
  }
  mvl::raise(PyExc_ConnectionError, "Could not find a suitable local port in range " + mvl::str(start) +
                                        " - " + mvl::str(start + py::int_(kPortSearchLength)));
}

// ---- known services ----

py::object start_known_service(Args& a) {
  py::handle self = a[0], svc_name = a[1], node = a[2], gateway = a[3];
  // An unknown name is refused before any tunnel is touched or anything sent.
  py::object table_port = default_port(svc_name);
  py::object port;
  const bool aws = is_aws(node);
  if (aws) {
    port = py::int_(-1);
    if (truthy(a[5]))
      port = self.attr("_kill_existing_tunnel_for_singleton_svc")(py::arg("svc_name") = svc_name,
                                                                  py::arg("node") = node);
    if (!(port > py::int_(0))) port = self.attr("_find_port")(svc_name);
  } else if (is_local(node)) {
    port = table_port;
  } else {
    mvl::not_implemented("Using external service on this type of Worker Node is not supported yet");
  }

  py::object request = mvl::pkg("req_def").attr("StartExtSvcRequest")(
      py::arg("svc_name") = svc_name, py::arg("port") = port, py::arg("dark_mode") = self.attr("dark_mode"),
      py::arg("auto_start_after_failure") = a[4], py::arg("singleton_service_per_node") = a[5],
      py::arg("additional_start_args") = a[6]);
  py::object response = gateway.attr("get_response")(py::arg("node") = node, py::arg("worker_id") = 0,
                                                     py::arg("request") = request);
  py::object result = response.attr("op_result");
  if (!truthy(result.attr("success")))
    mvl::raise(PyExc_ConnectionError, "Could not connect Worker Node web.\n" +
                                          text_or_none(result.attr("msg")) + "\n" +
                                          text_or_none(result.attr("details")));

  if (aws) {
    py::tuple paths = mvl::pkg("host_files_mgr")
                          .attr("InstanceFilesManager")()
                          .attr("get_certificate_full_paths")(node.attr("uuid"));
    self.attr("add_port_tunnel")(
        py::arg("svc_name") = svc_name, py::arg("instance_id") = node.attr("instance_id"),
        py::arg("host_dns") = node.attr("dns_address"), py::arg("key_path") = paths[2],
        py::arg("remote_port") = response.attr("port"), py::arg("local_port") = port);
  }
  return port;
}

py::object is_svc_connection_healthy(Args& a) {
  py::handle self = a[0], svc_name = a[1], node = a[2];
  const bool http = truthy(a[3]);
  try {
    if (is_aws(node)) {
      py::object instance_id = node.attr("instance_id");
      for (py::handle t : py::list(tunnels(self))) {
        if (mvl::eq(t.attr("instance_id"), instance_id) && mvl::eq(t.attr("svc_name"), svc_name)) {
          t.attr("healthy_connection") = t.attr(http ? "test_http_connection" : "test_tcp_connection")();
          return py::make_tuple(t.attr("healthy_connection"), t.attr("local_port"));
        }
      }
      return py::make_tuple(false, -1);
    }
    if (is_local(node)) {
      py::object port = default_port(svc_name);
      py::object t = ns("PortTunnel");
      return py::make_tuple(
          t.attr(http ? "test_http_connection_on_port" : "test_tcp_connection_on_port")(port), port);
    }
  } catch (py::error_already_set& e) {
    catch_only(e);
  }
  return py::make_tuple(false, -1);
}

py::object get_or_start_known_service(Args& a) {
  py::handle self = a[0], svc_name = a[1], node = a[2];
  auto check = [&]() -> py::tuple {
    return self.attr("is_svc_connection_healthy")(py::arg("svc_name") = svc_name, py::arg("node") = node);
  };
  py::tuple h = check();
  if (truthy(h[0])) return h[1];
  self.attr("start_known_service")(
      py::arg("svc_name") = svc_name, py::arg("node") = node, py::arg("gateway_manager") = a[3],
      py::arg("auto_start_after_failure") = a[4], py::arg("singleton_service_per_node") = a[5],
      py::arg("additional_start_args") = a[6]);
  py::object started = now();
  for (;;) {
    h = check();
    if (truthy(h[0])) return h[1];
    ns("sleep")(kServicePollSec);
    if (elapsed_since(started) > as_double(base_def("PORT_TUNNEL_WAIT_FOR_REMOTE_SVC_TO_RESPOND_SEC")))
      return h[1];
  }
}

py::object get_default_port(Args& a) {
  py::object name = a[0].attr("lower")();
  const std::string n = mvl::str(name);
  if (n.rfind("jupyter", 0) == 0) return py::int_(8888);
  if (n.rfind("mlflow", 0) == 0) return py::int_(5000);
  if (n.rfind("airflow", 0) == 0) return py::int_(8585);
  mvl::not_implemented("Unknown service " + n);
}

py::object stop_known_service(Args&) {
  PyErr_SetNone(PyExc_NotImplementedError);
  throw py::error_already_set();
}

}  // namespace

py::object build_port_tunnel_manager() {
  const py::object F = py::bool_(false), Y = py::bool_(true);
  const std::vector<Param> start = {"self",
                                    Param("svc_name").str(),
                                    "node",
                                    "gateway_manager",
                                    Param("auto_start_after_failure").def(F),
                                    Param("singleton_service_per_node").def(Y),
                                    Param("additional_start_args").none()};
  ClassBuilder b("PortTunnelManager", kModule);
  b.method("__init__", {"self", Param("dark_mode").def(Y)}, init);
  b.method("add_port_tunnel",
           {"self", Param("svc_name").str(), Param("instance_id").str(), Param("host_dns").str(),
            Param("key_path").str(), "remote_port", "local_port", Param("keep_alive").def(Y),
            Param("open_browser").def(F), Param("compress").def(Y)},
           add_port_tunnel);
  b.method("remove_port_tunnel", {"self", Param("instance_id").str(), Param("svc_name").str()},
           remove_port_tunnel);
  b.static_method("_port_already_used", {"port"}, port_already_used);
  b.method("_kill_existing_tunnel_for_singleton_svc", {"self", Param("svc_name").str(), "node"},
           kill_existing_tunnel_for_singleton_svc);
  b.static_method("_find_port", {Param("svc_name").str()}, find_port);
  b.method("disconnect_all_port_tunnels", {"self", Param("instance_id").str().none()},
           disconnect_all_port_tunnels);
  b.method("start_known_service", start, start_known_service);
  b.method("is_svc_connection_healthy",
           {"self", Param("svc_name").str(), "node", Param("need_http_connection").def(Y)},
           is_svc_connection_healthy);
  b.method("get_or_start_known_service", start, get_or_start_known_service);
  b.static_method("get_default_port", {Param("svc_name").str()}, get_default_port);
  b.method("stop_known_service", {"self", Param("svc_name").str(), "node", "gateway_manager"},
           stop_known_service);
  return b.build();
}

}  // namespace mvl::port_tunnel
