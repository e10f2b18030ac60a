/*
 * Builds the Python class WebSocketClient out of C++ functions and implements its setup,
 * connecting and closing. What a client holds lives in attributes of the Python object, passed in
 * as self. The constructor leaves webs at None, connect puts an open websocket there, and
 * disconnect closes it but leaves it in place for the next connect to drop. The stream and
 * transfer functions bound here reach sending, closing and resetting through attributes of self,
 * so the bound names and parameter names are a contract between them.
 */
#include "web_socket_client.hpp"
#include "web_socket_client_docs.hpp"

namespace mvl::sock_client {

py::object base_def(const char* name) { return loaded("moravelcore.base_def").attr("BaseDef").attr(name); }

void debug(py::handle self, const std::string& text) { self.attr("logger").attr("debug")(text); }

py::object op_result(py::handle kwargs_dict) {
  py::object cls = loaded("moravelcore.base_def").attr("OPResult");
  PyObject* r = PyObject_Call(cls.ptr(), py::tuple().ptr(), kwargs_dict.ptr());
  // A null result means a Python exception is already pending; the throw carries it on unchanged.
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

py::object success_result() {
  py::dict kw;
  kw["success"] = true;
  return op_result(kw);
}

std::string text_of(py::handle o) { return str(o); }

// Returns a null object for a missing key, which callers can tell from a key that holds None. The
// lookup gives null both for a missing key and for a failure, so the pending error is what
// separates the two.
py::object dict_get(py::handle d, const char* key) {
  PyObject* v = PyDict_GetItemWithError(d.ptr(), py::str(key).ptr());  // borrowed
  if (!v && PyErr_Occurred()) throw py::error_already_set();
  return v ? py::reinterpret_borrow<py::object>(v) : py::object();
}

// None and zero length both count as empty; an object that has no length raises instead of passing
// for an empty one.
bool empty_body(py::handle body) {
  if (body.is_none()) return true;
  Py_ssize_t n = PyObject_Length(body.ptr());
  if (n < 0) throw py::error_already_set();
  return n == 0;
}

namespace {

void init(py::handle self, py::handle node, py::handle worker_id, py::handle client_timeout_sec) {
  py::object base_conf_mod = loaded("moravelcore.base_conf");
  self.attr("uuid") = py::str(attr("uuid", "uuid4")());
  self.attr("node") = node;
  self.attr("logger") = base_conf_mod.attr("log_manager_glbl").attr("get_logger")();
  self.attr("ping_last_result_sec") = py::float_(-1.0);
  py::object conf = base_conf_mod.attr("base_conf_glbl");
  self.attr("base_conf") = conf;
  // Read once, so a later change of this setting does not reach an existing client, whereas
  // connect reads the proxy settings from base_conf each time it runs.
  self.attr("log_websocket_traffic_kb") = conf.attr("development_settings__log_websocket_traffic_kb");
  const bool no_worker = worker_id.is_none() || !truthy(worker_id);
  // None, 0 and an empty value all become worker 0, which connect then puts in the URL as "/w0".
  self.attr("worker_id") = no_worker ? py::int_(0) : py::reinterpret_borrow<py::object>(worker_id);
  self.attr("client_timeout_sec") = client_timeout_sec;
  self.attr("webs") = py::none();
  // This also creates the stream attributes, so later reads of them find a value even before the
  // first stream.
  self.attr("reset_multi_part_state")();
}

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The node's certificate was made before its address was known, so its name
// is not checked: the per-node root CA is the only trust anchor and pins it.
py::object tls_context(py::handle node) {
  py::object files = pkg("host_files_mgr").attr("InstanceFilesManager")();
  py::tuple paths = files.attr("get_certificate_full_paths")(node.attr("uuid"));
  py::module_ ssl = imp("ssl");
  py::object ctx = ssl.attr("SSLContext")(ssl.attr("PROTOCOL_TLS_CLIENT"));
  py::object v12 = ssl.attr("TLSVersion").attr("TLSv1_2");
  // With the lower and upper bound equal, TLS 1.2 is the one version that can be negotiated.
  ctx.attr("minimum_version") = v12;
  ctx.attr("maximum_version") = v12;
  ctx.attr("check_hostname") = false;
  // A directly made SSLContext loads no system authorities, so a server is accepted only if its
  // chain leads to the CA file loaded below.
  ctx.attr("verify_mode") = ssl.attr("CERT_REQUIRED");
  ctx.attr("load_verify_locations")(py::arg("cafile") = paths[0]);
  // No key file is named, so the private key has to be in this same file as the certificate.
  ctx.attr("load_cert_chain")(py::arg("certfile") = paths[1]);
  return ctx;
}

}  // namespace

// Forgets the download folder as well as the flags, so a chunk handled after a reset fails the
// download handler's folder check instead of landing in the previous folder. Callers therefore set
// folder, cut and receive handler after any reset and before the stream starts. The connection in
// webs is not touched.
void reset_multi_part_state(py::handle self) {
  self.attr("multi_part_app_to_node") = false;
  self.attr("multi_part_node_to_app") = false;
  self.attr("multi_part_node_to_app_receive_handler") = py::none();
  self.attr("_local_dir_to_download_files") = py::none();
  self.attr("_node_path_to_cut_for_download") = py::none();
}

void connect(py::handle self) {
  py::object old = self.attr("webs");
  // Cleared before anything can fail, so an attempt that raises leaves None here and not the old
  // connection.
  self.attr("webs") = py::none();
  if (!old.is_none()) {
    // Let go without a close frame; the socket itself is closed at once.
    old.attr("shutdown")();
  }
  py::object node = self.attr("node");
  if (node.is_none()) assertion_error();
  py::object dns_obj = node.attr("dns_address");
  if (!is_str(dns_obj))
    type_error("dns_address of the Worker Node must be str, not " +
               std::string(Py_TYPE(dns_obj.ptr())->tp_name));
  const std::string dns = utf8(dns_obj);
  py::object port_obj = node.attr("port");
  py::object worker_id = self.attr("worker_id");
  const py::object internal =
      loaded("moravelcore.sock_protocol").attr("SysCmd").attr("INTERNAL_PORT_RANGE_BEGIN");

  std::string scheme = "wss";
  py::object port = port_obj;
  if (eq(port_obj, py::int_(80))) {
    scheme = "ws";
  } else if (eq(port_obj, internal)) {
    scheme = "ws";
    // Each worker has its own internal port: if the range began at 9000, worker 3 would be dialled
    // at 9003 and worker 0 at 9000 itself.
    port = internal + worker_id;
  }

  py::object timeout = self.attr("client_timeout_sec");
  // A timeout of 0 counts as unset and takes the default too, so it cannot ask for a non-blocking
  // socket.
  if (timeout.is_none() || !truthy(timeout)) timeout = base_def("API_DEFAULT_TIMEOUT_SEC");

  py::dict kw;
  kw["timeout"] = timeout;
  py::list header;
  header.append(py::str("X-Worker-Id: " + str(worker_id)));
  kw["header"] = header;
  kw["skip_utf8_validation"] = true;
  const std::string url = scheme + "://" + dns + ":" + str(port) + "/w" + str(worker_id);
  // Made before any socket is opened, so an unreadable certificate file fails without a connection
  // to clean up. For port 443 and worker 2 the URL ends in ":443/w2" and begins with "wss".
  py::object tls = scheme == "wss" ? tls_context(node) : py::object(py::none());

  bool local = false;
  for (const char* p : {"local", "127.0", "10.0", "172.16", "192.168"})
    if (starts_with(dns, p)) local = true;
  py::object conf = self.attr("base_conf");
  py::object create = attr("websocket", "create_connection");
  PyObject* ws = nullptr;
  if (!local && truthy(conf.attr("proxy_enabled"))) {
    kw["http_proxy_host"] = conf.attr("network__proxy_host");
    kw["http_proxy_port"] = conf.attr("network__proxy_port");
    py::object user = conf.attr("network__proxy_user");
    if (!user.is_none() && truthy(user)) {
      py::object pwd = conf.attr("network__proxy_pwd");
      kw["http_proxy_auth"] = py::make_tuple(user, pwd.is_none() ? py::str("") : pwd);
    }
    kw["proxy_type"] = "http";
    // Behind a proxy the library opens the socket and does the TLS handshake itself, so it needs
    // the context; the direct branch wraps its own socket instead.
    if (!tls.is_none()) {
      py::dict sslopt;
      sslopt["context"] = tls;
      kw["sslopt"] = sslopt;
    }
    ws = PyObject_Call(create.ptr(), py::make_tuple(url).ptr(), kw.ptr());
  } else {
    // Only the settings choose a proxy: the socket is opened here, so the
    // library never consults the environment's proxy variables.
    py::module_ socket_mod = imp("socket");
    py::object sock = socket_mod.attr("create_connection")(py::make_tuple(dns, port), timeout);
    try {
      // As the library sets its own sockets: small frames (a request, the
      // stop message, the close) must not wait for delayed acknowledgements.
      sock.attr("setsockopt")(socket_mod.attr("IPPROTO_TCP"), socket_mod.attr("TCP_NODELAY"), 1);
      sock.attr("setsockopt")(socket_mod.attr("SOL_SOCKET"), socket_mod.attr("SO_KEEPALIVE"), 1);
      // The library takes a ready socket as it is, so TLS must be in place before it is handed
      // over. Rebinding sock lets the handler below close whichever socket is current. The host
      // name is still sent to the server although it is not checked.
      if (!tls.is_none()) sock = tls.attr("wrap_socket")(sock, py::arg("server_hostname") = dns);
      kw["socket"] = sock;
      ws = PyObject_Call(create.ptr(), py::make_tuple(url).ptr(), kw.ptr());
      // Thrown inside the try so that the handler closes the socket, which no connection object
      // owns yet.
      if (!ws) throw py::error_already_set();
    } catch (py::error_already_set&) {
      sock.attr("close")();
      throw;
    }
  }
  // Reached with null only from the proxy branch, since the direct branch has already thrown.
  if (!ws) throw py::error_already_set();
  py::object webs = py::reinterpret_steal<py::object>(ws);
  try {
    // Whoever lets go of the connection last (the client, or a collection
    // that finds them in a cycle), its socket is closed then, without a
    // close frame. The finaliser holds the socket, not the connection, so
    // a collection closes the socket before the socket's own finaliser
    // would find it open.
    py::object sock = webs.attr("sock");
    if (!sock.is_none()) attr("weakref", "finalize")(webs, sock.attr("close"));
  } catch (py::error_already_set&) {
    // The connection is not yet stored in self, so nothing else would close it.
    webs.attr("shutdown")();
    throw;
  }
  // Stored last, so webs never holds a connection that is only half set up.
  self.attr("webs") = webs;
}

// Does nothing before the first connect. The closed object stays in webs, so a value other than
// None does not mean that the connection is open.
void disconnect(py::handle self) {
  py::object webs = self.attr("webs");
  if (!webs.is_none()) webs.attr("close")();
}

py::object build_web_socket_client(const std::string& module) {
  ClassBuilder b("WebSocketClient", module);
  b.method("__init__", {"self", "node", Param("worker_id").none(), Param("client_timeout_sec").none()},
           impl<&init>);
  b.method("reset_multi_part_state", {"self"}, impl<&reset_multi_part_state>);
  b.method("connect", {"self"}, impl<&connect>);
  b.method("disconnect", {"self"}, impl<&disconnect>);
  b.static_method("_create_response_obj", {"mvl_response_name", "mvl_response_dict"},
                  impl<&create_response_obj>);
  b.method("_send_message",
           {"self", "message", Param("footer_dict").none(), Param("compress").def(py::bool_(true))},
           impl<&send_message>);
  const py::object t = py::bool_(true), f = py::bool_(false);
  // With both stream flags false by default, a plain call is a single exchange; the start
  // functions in streams.cpp set one of them by keyword, so these names must match theirs.
  b.method("_api_primitive",
           {"self", "request", Param("reconnect").def(t), Param("compress").def(t),
            Param("start_multi_part_app_to_node").def(f), Param("start_multi_part_node_to_app").def(f),
            Param("retry_connecting").def(t)},
           impl<&primitive>);
  auto req_params = [&]() -> std::vector<Param> {
    return {"self", "request", Param("reconnect").def(t), Param("auto_shutdown").def(t),
            Param("compress").def(t)};
  };
  b.method("api_get_response", req_params(), impl<&api_get_response>);
  b.method("api_get_op_result", req_params(), impl<&api_get_op_result>);
  b.method("api_get_str", req_params(), impl<&api_get_str>);
  b.method("api_get_df", req_params(), impl<&api_get_df>);
  // Unlike the plain requests this takes no auto_shutdown: the chunks that follow the start need
  // the same connection.
  b.method("api_start_multipart_app_to_node",
           {"self", "request", Param("reconnect").def(t), Param("compress").def(t)},
           impl<&api_start_multipart_app_to_node>);
  b.method("api_start_multipart_node_to_app",
           {"self", "request", Param("reconnect").def(t), Param("compress").def(t)},
           impl<&api_start_multipart_node_to_app>);
  b.method("api_send_multipart_app_to_node",
           {"self", "message", Param("footer_dict").none(), Param("compress").def(t)},
           impl<&api_send_multipart_app_to_node>);
  b.method("api_stop_multipart_app_to_node", {"self"}, impl<&api_stop_multipart_app_to_node>);
  b.static_method("_generate_path_for_node", {"node_path", "client_path", Param("client_path_to_cut").none()},
                  impl<&path_for_node>);
  b.static_method("_generate_path_for_local", {"node_path", "client_path", Param("node_path_to_cut").none()},
                  impl<&path_for_local>);
  // Skipping unmodified files is on by default, so a plain call first asks the node for its file
  // status and only then starts the upload.
  b.method("api_upload_files",
           {"self", "client_path_list", "node_dir_path", Param("client_path_to_cut").none(),
            Param("recursive").def(f), Param("skip_unmodified_files").def(t)},
           impl<&api_upload_files>);
  b.method("_send_file_in_chunks", {"self", "client_path", "path_for_node", Param("modified_epoch").none()},
           impl<&send_file_in_chunks>);
  // api_download_files installs this method as the receive handler by its bound name, so renaming
  // it here alone would break downloads.
  b.method("_api_download_files_request_handler", {"self", "file_data", "_", "footer_dict"},
           impl<&download_files_request_handler>);
  b.method("api_download_files",
           {"self", "node_path_list", "client_dir_path", Param("node_path_to_cut").none(),
            Param("recursive").def(f), Param("skip_unmodified_files").def(t)},
           impl<&api_download_files>);
  b.method("refresh_system_stat", {"self"}, impl<&refresh_system_stat>);
  add_web_socket_client_docs(b);
  return b.build();
}

}  // namespace mvl::sock_client
