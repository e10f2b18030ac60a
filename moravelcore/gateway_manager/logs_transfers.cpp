// A node's logs, and file transfers over a temporary worker of their own.
#include "gateway_common.hpp"

namespace mvl::gateway_manager {

namespace {

py::object decode_log(py::handle field) {
  py::bytes raw = g()("b64decode")(field);
  return raw.attr("decode")("utf-8");
}

// The transfer runs over a worker made for it, which is ended afterwards,
// also when the transfer raised; the caller's client only names the node.
template <typename Transfer>
void over_temporary_worker(py::handle self, py::handle node, py::handle sock_client, const char* failure,
                           Transfer transfer) {
  py::object target;
  if (sock_client.is_none()) {
    host_assert(!node.is_none(), "If no sock_client is provided Worker Node must be provided");
    target = py::reinterpret_borrow<py::object>(node);
  } else {
    target = sock_client.attr("node");
  }
  py::tuple res = self.attr("create_worker")(target);
  py::object client = res[0];
  if (!success(res[2])) runtime_error(failure);
  try {
    transfer(client);
  } catch (py::error_already_set& e) {
    Handling h(e);
    // A stream cut half way leaves the connection of no further use; on an
    // interrupt or an exit only the worker is ended before it goes on.
    if (!must_pass(e) && e.matches(PyExc_Exception)) close_quietly(client);
    self.attr("kill_worker")(py::arg("node") = client.attr("node"),
                             py::arg("worker_id") = client.attr("worker_id"));
    throw;
  }
  self.attr("kill_worker")(py::arg("node") = client.attr("node"),
                           py::arg("worker_id") = client.attr("worker_id"));
}

}  // namespace

// self, view_moravel_log, view_moravel_audit_log, log_size_mb, node, worker_id, sock_client
py::object view_logs(Args& a) {
  py::handle self = a[0];
  py::object request =
      g()("ViewLogsRequest")(py::arg("view_moravel_log") = a[1], py::arg("view_moravel_audit_log") = a[2],
                             py::arg("log_size_mb") = a[3]);
  py::object resp = self.attr("get_response")(request, a[4], a[5], a[6]);
  py::object r = resp.attr("op_result");
  if (!success(r)) return py::make_tuple(py::none(), py::none(), r);
  py::object log = decode_log(resp.attr("moravel_log"));
  py::object audit = decode_log(resp.attr("moravel_audit_log"));
  return py::make_tuple(log, audit, r);
}

// sock_client, node, worker_id
py::object clone_logs(Args& a) {
  py::object client = a.obj(0);
  if (client.is_none()) {
    host_assert(!a.is_none(1) && !a.is_none(2), kNoClient);
    client = g()("WebSocketClient")(a[1], a[2]);
  }
  py::object r = client.attr("api_get_op_result")(g()("CloneLogsRequest")());
  if (success(r)) return py::none();
  return r.attr("msg");
}

// self, client_path_list, node_path, client_path_to_cut, recursive, skip_unmodified_files, node, sock_client
py::object upload_files(Args& a) {
  over_temporary_worker(a[0], a[6], a[7], "Could not create worker for upload operation", [&](py::handle c) {
    c.attr("api_upload_files")(a[1], a[2], a[3], a[4], a[5]);
    c.attr("api_stop_multipart_app_to_node")();
  });
  return py::none();
}

// self, node_path_list, client_dir_path, node_path_to_cut, recursive, skip_unmodified_files, node,
// sock_client
py::object download_files(Args& a) {
  over_temporary_worker(a[0], a[6], a[7], "Could not create worker for download operation",
                        [&](py::handle c) { c.attr("api_download_files")(a[1], a[2], a[3], a[4], a[5]); });
  return py::none();
}

}  // namespace mvl::gateway_manager
