/*
 * Runs transfers in which the App moves no file data: one request names the source paths, the
 * target folder and the text to cut, and the node answers once with success or failure. Both
 * handler classes are built by the same function and differ in their connection field, their
 * target listing and the request they send. The source listing plays no part in the request; it
 * serves only to report the files after a success, so reports come together at the end.
 */
#include "node_side_xfer_handlers.hpp"

#include "path_rules.hpp"
#include "xfer_handler_base.hpp"

namespace mvl::xfer_handler {

namespace {

void run_on_node(py::handle self, py::handle request, const char* what) {
  py::object result =
      self.attr("sock_client")
          .attr("api_get_op_result")(request, py::arg("reconnect") = true, py::arg("auto_shutdown") = false);
  py::object ok = result.attr("success");
  log_debug(self, concat(concat(concat(py::str("Success : "), py::str(ok)), py::str(" \n Msg : ")),
                         py::str(result.attr("msg"))));
  // Raised before the loop below, so a failed request reports no file, not even one the node may
  // have finished.
  if (!truthy(ok)) mvl::system_error(node_message(result, what));
  py::object sources = self.attr("source_file_status_list");
  // A failed source listing names no file to report.
  if (sources.is_none()) return;
  // Each file is reported once with its full listed size, since the single answer carries no
  // progress by chunk.
  for (py::handle rec : sources) report(self, rec.attr("file_path"), rec.attr("file_size"));
}

// Returns a new dict on each call, so a caller may add fields of its own without touching the
// handler.
py::dict common_fields(py::handle self) {
  py::dict kw;
  kw["source_path_list"] = self.attr("source_path_list");
  kw["target_dir_path"] = self.attr("target_dir_path");
  kw["source_path_to_cut"] = self.attr("source_path_to_cut");
  return kw;
}

// The conn_conf field is the handler's own.
template <const char* const& Field>
void node_handler_init(py::handle self, py::handle sock_client, py::handle conn_conf,
                       py::handle source_path_list, py::handle target_dir_path,
                       py::handle on_file_package_transferred, py::handle source_path_to_cut,
                       py::handle skip_unmodified_files) {
  // The shared fields are set by the common initializer; the two below are what a node-side
  // handler adds to them.
  init_base(self, source_path_list, target_dir_path, on_file_package_transferred, source_path_to_cut,
            skip_unmodified_files);
  self.attr("sock_client") = sock_client;
  self.attr(Field) = conn_conf;
}

// A string literal cannot be a template argument, so the initializer template takes a reference to
// these named pointers. The same names serve as constructor parameter and as attribute, which
// keeps keyword calls and later reads in step.
const char* const kSourceConnConf = "source_conn_conf";
const char* const kTargetConnConf = "target_conn_conf";

void same_node_transfer(py::handle self) {
  py::object request = mvl::pkg("req_def").attr("CopyFilesRequest")(**common_fields(self));
  run_on_node(self, request, "Worker Node could not copy the files");
}

void to_cloud_transfer(py::handle self) {
  py::dict kw;
  kw["conn_conf"] = self.attr("target_conn_conf");
  // The loop keeps the temporary dict alive until it ends. The connection settings go in the
  // request because the node itself talks to the cloud.
  for (auto item : common_fields(self)) kw[item.first] = item.second;
  py::object request = mvl::pkg("req_def").attr("UploadNodeFilesToCloudRequest")(**kw);
  run_on_node(self, request, "Worker Node could not upload the files");
}

// One node-side handler: (self, sock_client, <conn_conf>, the five).
void add_node_side(const Globals& ns, const char* name, const char* conn_conf, Body init, Body load_target,
                   Body transfer) {
  ClassBuilder b(name, ns.module_name());
  b.base(ns("XferHandler"));
  // The order here must match the arguments of node_handler_init: the socket client, the
  // connection settings, then the five shared ones.
  std::vector<Param> params = {"self", "sock_client", conn_conf};
  for (Param& p : base_five()) params.push_back(std::move(p));
  b.method("__init__", std::move(params), std::move(init));
  b.method("convert_source_paths_to_target_paths", {"self"}, impl<&remote_targets>);
  b.method("load_source_file_status", {"self"}, impl<&load_source_from_node>);
  b.method("load_target_file_status", {"self"}, std::move(load_target));
  b.method("transfer", {"self"}, std::move(transfer));
  ns.bind(name, b.build());
}

}  // namespace

void add_node_side_xfer_handlers(const Globals& ns) {
  add_node_side(ns, "NodeToSameNodeXferHandler", kSourceConnConf, impl<&node_handler_init<kSourceConnConf>>,
                impl<&load_target_from_node>, impl<&same_node_transfer>);
  add_node_side(ns, "NodeToCloudXferHandler", kTargetConnConf, impl<&node_handler_init<kTargetConnConf>>,
                impl<&load_target_from_cloud>, impl<&to_cloud_transfer>);
}

}  // namespace mvl::xfer_handler
