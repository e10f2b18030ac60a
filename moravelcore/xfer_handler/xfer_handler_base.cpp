/*
 * Builds the Python class XferHandler and supplies the method bodies that concrete handlers share.
 * Construction stores the arguments as attributes of self, then asks the subclass for the target
 * paths; the load functions later read one of the two path lists and fill the matching status
 * list. State lives in those Python attributes, so a load must come after __init__. Loader classes
 * are fetched by name at the call, and progress goes out through report.
 */
#include "xfer_handler_base.hpp"

#include <mvl/aws_client.hpp>

#include "path_rules.hpp"

namespace mvl::xfer_handler {

namespace {

// No session token: transfers sign with the connection's key id and secret.
py::object create_s3_client(py::handle self, py::handle conn_conf) {
  py::dict keys;
  keys["aws_access_key_id"] = conn_conf.attr("aws_access_key_id");
  keys["aws_secret_access_key"] = conn_conf.attr("aws_secret_access_key");
  return mvl::aws::keyed_client(self.attr("base_conf"), self.attr("logger"), "s3", conn_conf.attr("aws_region"),
                                keys);
}

void handler_init(py::handle self, py::handle source_path_list, py::handle target_dir_path,
                  py::handle on_file_package_transferred, py::handle source_path_to_cut,
                  py::handle skip_unmodified_files) {
  py::module_ bc = mvl::pkg("base_conf");
  self.attr("logger") = bc.attr("log_manager_glbl").attr("get_logger")();
  self.attr("base_conf") = bc.attr("base_conf_glbl");
  self.attr("source_path_list") = source_path_list;
  self.attr("target_dir_path") = target_dir_path;
  self.attr("on_file_package_transferred") = on_file_package_transferred;
  self.attr("source_path_to_cut") = source_path_to_cut;
  self.attr("skip_unmodified_files") = skip_unmodified_files;
  // None means that no listing has been stored yet, which differs from the empty list of a side
  // that was listed and holds no files.
  self.attr("source_file_status_list") = py::none();
  self.attr("target_file_status_list") = py::none();
  // This must stay last: the call runs the subclass's override, which reads the paths and the cut
  // text stored above. Fields a subclass sets after the base constructor, such as sock_client, do
  // not exist yet at this point, so an override cannot use them.
  self.attr("target_path_list") = self.attr("convert_source_paths_to_target_paths")();
}

py::object handler_local_path(py::handle node_path, py::handle client_path, py::handle node_path_to_cut) {
  return local_path(node_path, client_path, node_path_to_cut);
}

}  // namespace

std::vector<Param> base_five() {
  return {"source_path_list", Param("target_dir_path").str(), Param("on_file_package_transferred").none(),
          Param("source_path_to_cut").none(), Param("skip_unmodified_files").def(py::bool_(true))};
}

void init_base(py::handle self, py::handle source_path_list, py::handle target_dir_path,
               py::handle on_file_package_transferred, py::handle source_path_to_cut,
               py::handle skip_unmodified_files) {
  // The method is taken from the class, so self is passed by hand. Going through self's own
  // __init__ would enter the subclass constructor again.
  this_module()("XferHandler")
      .attr("__init__")(self, source_path_list, target_dir_path, on_file_package_transferred,
                        source_path_to_cut, skip_unmodified_files);
}

void init_with_sock_client(py::handle self, py::handle sock_client, py::handle source_path_list,
                           py::handle target_dir_path, py::handle on_file_package_transferred,
                           py::handle source_path_to_cut, py::handle skip_unmodified_files) {
  init_base(self, source_path_list, target_dir_path, on_file_package_transferred, source_path_to_cut,
            skip_unmodified_files);
  self.attr("sock_client") = sock_client;
}

// Gives one target per source, in source order with duplicates kept, so the two lists can be
// matched by index. An empty source list gives an empty list.
py::object node_paths_to_local(py::handle self) {
  py::object folder = self.attr("target_dir_path"), cut = self.attr("source_path_to_cut");
  py::list out;
  for (py::handle src : self.attr("source_path_list")) out.append(local_path(folder_as_cut(src, cut), folder, cut));
  return out;
}

py::object remote_targets(py::handle self) { return cut_and_join(self, false); }

namespace {

// Both paths and field are attribute names on self. The field is assigned only after load returns:
// an exception leaves the former listing in place, while a None from a failed node listing
// replaces it.
void load_into(py::handle self, py::object loader, const char* paths, const char* field) {
  self.attr(field) = loader.attr("load")(self.attr(paths));
}

}  // namespace

void load_source_from_disk(py::handle self) {
  load_into(self, this_module()("DiskFileStatusLoader")(), "source_path_list", "source_file_status_list");
}

void load_target_from_disk(py::handle self) {
  load_into(self, this_module()("DiskFileStatusLoader")(), "target_path_list", "target_file_status_list");
}

void load_source_from_node(py::handle self) {
  load_into(self, this_module()("NodeFileStatusLoader")(self.attr("sock_client")), "source_path_list",
            "source_file_status_list");
}

void load_target_from_node(py::handle self) {
  load_into(self, this_module()("NodeFileStatusLoader")(self.attr("sock_client")), "target_path_list",
            "target_file_status_list");
}

void load_target_from_cloud(py::handle self) {
  load_into(self,
            this_module()("CloudFileStatusLoader")(self.attr("sock_client"), self.attr("target_conn_conf")),
            "target_path_list", "target_file_status_list");
}

void report(py::handle self, py::handle file_path, py::handle length) {
  // None passes, but a subclass of str is refused because the test is for the exact type. It runs
  // before the callback is looked at, so a wrong type raises even when nobody listens.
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
  // base_five returns a fresh vector on each call, so its entries can be moved out here without
  // changing what other constructors receive.
  for (Param& p : base_five()) init.push_back(std::move(p));
  b.method("__init__", std::move(init), impl<&handler_init>);
  b.abstract_method("convert_source_paths_to_target_paths", {"self"}, returns_none);
  b.abstract_method("load_source_file_status", {"self"}, returns_none);
  b.abstract_method("load_target_file_status", {"self"}, returns_none);
  b.abstract_method("transfer", {"self"}, returns_none);
  b.method("_send_file_transfer_info", {"self", Param("file_path").str(), "transferred_length"},
           impl<&report>);
  b.static_method("_generate_path_for_local",
                  {Param("node_path").str(), Param("client_path").str(), Param("node_path_to_cut").none()},
                  impl<&handler_local_path>, str_type());
  b.method("_create_s3_client", {"self", "conn_conf"}, impl<&create_s3_client>,
           mvl::attr("botocore.client", "BaseClient"));
  ns.bind("XferHandler", b.build());
}

}  // namespace mvl::xfer_handler
