// A node's logs, and file transfers over a temporary worker of their own.
#include "gateway_common.hpp"

namespace mvl::gateway_manager {

namespace {

// Both log fields arrive as base64 text, so each is decoded to bytes and then to a host string.
// Bytes that are not valid UTF-8 raise here, and the error leaves view_logs.
py::object decode_log(py::handle field) {
  py::bytes raw = this_module()("b64decode")(field);
  return raw.attr("decode")("utf-8");
}

// The transfer runs over a worker made for it, which is ended afterwards,
// also when the transfer raised; the caller's client only names the node.
template <typename Transfer>
void over_temporary_worker(py::handle self, py::handle node, py::handle sock_client, const char* failure,
                           Transfer transfer) {
  // A given client decides the target even when a node is passed as well; the node argument counts
  // only without a client.
  py::object target;
  if (sock_client.is_none()) {
    host_assert(!node.is_none(), "If no sock_client is provided Worker Node must be provided");
    target = py::reinterpret_borrow<py::object>(node);
  } else {
    target = sock_client.attr("node");
  }
  // The result is read as client, worker id and outcome. A failed creation is reported before the
  // try block, so no kill is sent for a worker that was never made.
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
    // The kill comes before the rethrow, so the caller still gets the transfer's error, unless the
    // kill itself raises and replaces it.
    self.attr("kill_worker")(py::arg("node") = client.attr("node"),
                             py::arg("worker_id") = client.attr("worker_id"));
    throw;
  }
  // The kill after a good transfer stands outside the try block: if it raises, the handler above
  // does not run and no second kill is sent.
  self.attr("kill_worker")(py::arg("node") = client.attr("node"),
                           py::arg("worker_id") = client.attr("worker_id"));
}

}  // namespace

py::object view_logs(py::handle self, py::handle view_moravel_log, py::handle view_moravel_audit_log,
                     py::handle log_size_mb, py::handle node, py::handle worker_id, py::handle sock_client) {
  py::object request = this_module()("ViewLogsRequest")(
      py::arg("view_moravel_log") = view_moravel_log,
      py::arg("view_moravel_audit_log") = view_moravel_audit_log, py::arg("log_size_mb") = log_size_mb);
  py::object resp = self.attr("get_response")(request, node, worker_id, sock_client);
  py::object r = resp.attr("op_result");
  // On failure the log fields are left unread and both places hold None, so callers check the
  // third item first.
  if (!success(r)) return py::make_tuple(py::none(), py::none(), r);
  py::object log = decode_log(resp.attr("moravel_log"));
  py::object audit = decode_log(resp.attr("moravel_audit_log"));
  return py::make_tuple(log, audit, r);
}

py::object clone_logs(py::object client, py::handle node, py::handle worker_id) {
  if (client.is_none()) {
    host_assert(!node.is_none() && !worker_id.is_none(), kNoClient);
    client = this_module()("WebSocketClient")(node, worker_id);
  }
  // Success gives None and a failure gives its message, the reverse of a result that is true when
  // all went well.
  py::object r = client.attr("api_get_op_result")(this_module()("CloneLogsRequest")());
  if (success(r)) return py::none();
  return r.attr("msg");
}

void upload_files(py::handle self, py::handle client_path_list, py::handle node_path,
                  py::handle client_path_to_cut, py::handle recursive, py::handle skip_unmodified_files,
                  py::handle node, py::handle sock_client) {
  // The lambda captures the arguments by reference, which holds because the helper calls it before
  // returning.
  over_temporary_worker(self, node, sock_client, "Could not create worker for upload operation",
                        [&](py::handle c) {
                          c.attr("api_upload_files")(client_path_list, node_path, client_path_to_cut,
                                                     recursive, skip_unmodified_files);
                          // Sent only once the upload has returned; an upload that raises skips it
                          // and goes straight to the handler that ends the worker.
                          c.attr("api_stop_multipart_app_to_node")();
                        });
}

void download_files(py::handle self, py::handle node_path_list, py::handle client_dir_path,
                    py::handle node_path_to_cut, py::handle recursive, py::handle skip_unmodified_files,
                    py::handle node, py::handle sock_client) {
  over_temporary_worker(self, node, sock_client, "Could not create worker for download operation",
                        [&](py::handle c) {
                          // A download needs no closing request, so this one call is the whole
                          // transfer.
                          c.attr("api_download_files")(node_path_list, client_dir_path, node_path_to_cut,
                                                       recursive, skip_unmodified_files);
                        });
}

}  // namespace mvl::gateway_manager
