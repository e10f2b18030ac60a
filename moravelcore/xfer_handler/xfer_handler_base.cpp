#include "xfer_handler_base.hpp"

#include <mvl/aws_client.hpp>

#include "path_rules.hpp"

namespace mvl::xfer_handler {

namespace {

py::object nothing(Args&) { return py::none(); }

// No session token: transfers sign with the connection's key id and secret.
py::object create_s3_client(py::handle self, py::handle conn_conf) {
  py::dict keys;
  keys["aws_access_key_id"] = conn_conf.attr("aws_access_key_id");
  keys["aws_secret_access_key"] = conn_conf.attr("aws_secret_access_key");
  return mvl::aws::keyed_client(self.attr("base_conf"), self.attr("logger"), "s3", conn_conf.attr("aws_region"),
                                keys);
}

py::object handler_init(Args& a) {
  py::handle self = a[0];
  py::module_ bc = mvl::pkg("base_conf");
  self.attr("logger") = bc.attr("log_manager_glbl").attr("get_logger")();
  self.attr("base_conf") = bc.attr("base_conf_glbl");
  self.attr("source_path_list") = a[1];
  self.attr("target_dir_path") = a[2];
  self.attr("on_file_package_transferred") = a[3];
  self.attr("source_path_to_cut") = a[4];
  self.attr("skip_unmodified_files") = a[5];
  self.attr("source_file_status_list") = py::none();
  self.attr("target_file_status_list") = py::none();
  self.attr("target_path_list") = self.attr("convert_source_paths_to_target_paths")();
  return py::none();
}

py::object handler_send_info(Args& a) {
  report(a[0], a[1], a[2]);
  return py::none();
}

py::object handler_local_path(Args& a) { return local_path(a[0], a[1], a[2]); }
py::object handler_s3_client(Args& a) { return create_s3_client(a[0], a[1]); }

}  // namespace

std::vector<Param> base_five() {
  return {"source_path_list", Param("target_dir_path").str(), Param("on_file_package_transferred").none(),
          Param("source_path_to_cut").none(), Param("skip_unmodified_files").def(py::bool_(true))};
}

void init_base(const Globals& ns, Args& a, size_t first) {
  ns("XferHandler").attr("__init__")(a[0], a[first], a[first + 1], a[first + 2], a[first + 3], a[first + 4]);
}

py::object init_with_sock_client(Args& a) {
  init_base(globals(), a, 2);
  a[0].attr("sock_client") = a[1];
  return py::none();
}

py::object node_paths_to_local(Args& a) {
  py::handle self = a[0];
  py::object folder = self.attr("target_dir_path"), cut = self.attr("source_path_to_cut");
  py::list out;
  for (py::handle src : self.attr("source_path_list")) out.append(local_path(src, folder, cut));
  return out;
}

namespace {

void load_into(py::handle self, py::object loader, const char* paths, const char* field) {
  self.attr(field) = loader.attr("load")(self.attr(paths));
}

}  // namespace

py::object load_source_from_disk(Args& a) {
  load_into(a[0], globals()("DiskFileStatusLoader")(), "source_path_list", "source_file_status_list");
  return py::none();
}

py::object load_target_from_disk(Args& a) {
  load_into(a[0], globals()("DiskFileStatusLoader")(), "target_path_list", "target_file_status_list");
  return py::none();
}

py::object load_source_from_node(Args& a) {
  load_into(a[0], globals()("NodeFileStatusLoader")(a[0].attr("sock_client")), "source_path_list",
            "source_file_status_list");
  return py::none();
}

py::object load_target_from_node(Args& a) {
  load_into(a[0], globals()("NodeFileStatusLoader")(a[0].attr("sock_client")), "target_path_list",
            "target_file_status_list");
  return py::none();
}

py::object load_target_from_cloud(Args& a) {
  py::handle self = a[0];
  load_into(self, globals()("CloudFileStatusLoader")(self.attr("sock_client"), self.attr("target_conn_conf")),
            "target_path_list", "target_file_status_list");
  return py::none();
}

void report(py::handle self, py::handle file_path, py::handle length) {
  if (!file_path.is_none() && !mvl::is_exact_str(file_path))
    mvl::type_error("Argument 'file_path' has incorrect type (expected str, got " +
                    mvl::type_name(file_path) + ")");
  py::object callback = self.attr("on_file_package_transferred");
  if (!truthy(callback)) return;
  callback(file_path, length);
}

void add_xfer_handler(const Globals& ns) {
  ClassBuilder b("XferHandler", ns.module_name());
  b.base(mvl::attr("abc", "ABC"));
  std::vector<Param> init = {"self"};
  for (Param& p : base_five()) init.push_back(std::move(p));
  b.method("__init__", std::move(init), handler_init);
  b.abstract_method("convert_source_paths_to_target_paths", {"self"}, nothing);
  b.abstract_method("load_source_file_status", {"self"}, nothing);
  b.abstract_method("load_target_file_status", {"self"}, nothing);
  b.abstract_method("transfer", {"self"}, nothing);
  b.method("_send_file_transfer_info", {"self", Param("file_path").str(), "transferred_length"},
           handler_send_info);
  b.static_method("_generate_path_for_local",
                  {Param("node_path").str(), Param("client_path").str(), Param("node_path_to_cut").none()},
                  handler_local_path, str_type());
  b.method("_create_s3_client", {"self", "conn_conf"}, handler_s3_client,
           mvl::attr("botocore.client", "BaseClient"));
  ns.bind("XferHandler", b.build());
}

}  // namespace mvl::xfer_handler
