#include "node_side_xfer_handlers.hpp"

#include "path_rules.hpp"
#include "xfer_handler_base.hpp"

namespace mvl::xfer_handler {

namespace {

void load_node(const Ns& ns, py::handle self, const char* paths, const char* field) {
  self.attr(field) = ns("NodeFileStatusLoader")(self.attr("sock_client")).attr("load")(self.attr(paths));
}

void run_on_node(py::handle self, py::handle request, const char* what) {
  py::object result =
      self.attr("sock_client")
          .attr("api_get_op_result")(request, py::arg("reconnect") = true, py::arg("auto_shutdown") = false);
  py::object ok = result.attr("success");
  log_debug(self, concat(concat(concat(py::str("Success : "), py::str(ok)), py::str(" \n Msg : ")),
                         py::str(result.attr("msg"))));
  if (!truthy(ok)) mvl::system_error(node_message(result, what));
  py::object sources = self.attr("source_file_status_list");
  // A failed source listing names no file to report.
  if (sources.is_none()) return;
  for (py::handle rec : sources) report(self, rec.attr("file_path"), rec.attr("file_size"));
}

py::dict common_fields(py::handle self) {
  py::dict kw;
  kw["source_path_list"] = self.attr("source_path_list");
  kw["target_dir_path"] = self.attr("target_dir_path");
  kw["source_path_to_cut"] = self.attr("source_path_to_cut");
  return kw;
}

}  // namespace

void add_node_side_xfer_handlers(const Ns& ns) {
  const std::string& mod = ns.module_name();
  {
    ClassBuilder b("NodeToSameNodeXferHandler", mod);
    b.base(ns("XferHandler"));
    std::vector<Param> init = {"self", "sock_client", "source_conn_conf"};
    for (Param& p : base_five()) init.push_back(std::move(p));
    b.method("__init__", std::move(init), [ns](Args& a) -> py::object {
      init_base(ns, a, 3);
      a[0].attr("sock_client") = a[1];
      a[0].attr("source_conn_conf") = a[2];
      return py::none();
    });
    b.method("convert_source_paths_to_target_paths", {"self"},
             [](Args& a) -> py::object { return cut_and_join(a[0], false); });
    b.method("load_source_file_status", {"self"}, [ns](Args& a) -> py::object {
      load_node(ns, a[0], "source_path_list", "source_file_status_list");
      return py::none();
    });
    b.method("load_target_file_status", {"self"}, [ns](Args& a) -> py::object {
      load_node(ns, a[0], "target_path_list", "target_file_status_list");
      return py::none();
    });
    b.method("transfer", {"self"}, [](Args& a) -> py::object {
      py::object request = mvl::pkg("req_def").attr("CopyFilesRequest")(**common_fields(a[0]));
      run_on_node(a[0], request, "Worker Node could not copy the files");
      return py::none();
    });
    ns.bind("NodeToSameNodeXferHandler", b.build());
  }
  {
    ClassBuilder b("NodeToCloudXferHandler", mod);
    b.base(ns("XferHandler"));
    std::vector<Param> init = {"self", "sock_client", "target_conn_conf"};
    for (Param& p : base_five()) init.push_back(std::move(p));
    b.method("__init__", std::move(init), [ns](Args& a) -> py::object {
      init_base(ns, a, 3);
      a[0].attr("sock_client") = a[1];
      a[0].attr("target_conn_conf") = a[2];
      return py::none();
    });
    b.method("convert_source_paths_to_target_paths", {"self"},
             [](Args& a) -> py::object { return cut_and_join(a[0], false); });
    b.method("load_source_file_status", {"self"}, [ns](Args& a) -> py::object {
      load_node(ns, a[0], "source_path_list", "source_file_status_list");
      return py::none();
    });
    b.method("load_target_file_status", {"self"}, [ns](Args& a) -> py::object {
      py::handle self = a[0];
      py::object loader =
          ns("CloudFileStatusLoader")(self.attr("sock_client"), self.attr("target_conn_conf"));
      self.attr("target_file_status_list") = loader.attr("load")(self.attr("target_path_list"));
      return py::none();
    });
    b.method("transfer", {"self"}, [](Args& a) -> py::object {
      py::handle self = a[0];
      py::dict kw;
      kw["conn_conf"] = self.attr("target_conn_conf");
      for (auto item : common_fields(self)) kw[item.first] = item.second;
      py::object request = mvl::pkg("req_def").attr("UploadNodeFilesToCloudRequest")(**kw);
      run_on_node(self, request, "Worker Node could not upload the files");
      return py::none();
    });
    ns.bind("NodeToCloudXferHandler", b.build());
  }
}

}  // namespace mvl::xfer_handler
