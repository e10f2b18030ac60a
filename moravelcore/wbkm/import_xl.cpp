// Requests that reach the worksheet's Worker Node: the Excel import (the
// workbook uploaded into the node's Excel cache first) and the model workbook.
#include "export_ops.hpp"

namespace mvl::wbkm {
namespace {

// The file name under the Windows path rules, which every platform's paths obey.
py::tuple split_windows(py::handle path) { return mvl::attr("ntpath", "split")(path); }

}  // namespace

py::object import_from_xl(py::handle self, py::handle path) {
  py::object ospath = this_module()("os").attr("path");
  if (!truthy(ospath.attr("exists")(path)))
    raise(PyExc_FileNotFoundError, "Excel file " + text(path) + " not found");
  // Only a workbook goes out: a folder or a device is refused before any upload.
  if (truthy(ospath.attr("isdir")(path)))
    raise(PyExc_IsADirectoryError, "Excel file " + text(path) + " is a folder");
  if (!truthy(ospath.attr("isfile")(path)))
    raise(PyExc_ValueError, "Excel file " + text(path) + " is not a regular file");
  py::object sock_client = self.attr("sock_client");
  host_assert(truthy(sock_client));
  py::tuple parts = split_windows(path);
  py::list files;
  files.append(path);
  py::object gm = self.attr("gateway_manager");
  gm.attr("upload_files")(py::arg("client_path_list") = files, py::arg("client_path_to_cut") = parts[0],
                          py::arg("node_path") = this_module()("BaseDef").attr("EXCEL_CACHE_ON_NODE"),
                          py::arg("sock_client") = sock_client);
  py::object request = mvl::pkg("req_def").attr("XLImportRequest")(py::arg("file_name") = parts[1]);
  py::object response =
      gm.attr("get_response")(py::arg("request") = request, py::arg("sock_client") = sock_client);
  py::object result = response.attr("op_result");
  if (truthy(result.attr("success")))
    return py::make_tuple(response.attr("dp_content"), response.attr("dp_err_warning"), result);
  return py::make_tuple(py::none(), py::none(), result);
}

py::object export_to_xl_model(py::handle self, py::handle conf, py::handle xl_path, py::handle num_rows) {
  if (!truthy(this_module()("os").attr("path").attr("exists")(conf)))
    raise(PyExc_FileNotFoundError, "Model conf file " + text(conf) + " not found");
  self.attr("_upload_model_files")(conf);
  py::object name = split_windows(xl_path)[1];
  py::str xl_name = py::str(name.attr("replace")(".xlsx", "")) + py::str("_") +
                    py::str(mvl::attr("uuid", "uuid4")()) + py::str(".xlsx");
  py::object request = mvl::pkg("req_def").attr("XLModelRequest")(
      py::arg("model_conf_path") = conf, py::arg("xl_name") = xl_name, py::arg("num_rows") = num_rows);
  py::object response = self.attr("gateway_manager")
                            .attr("get_response")(py::arg("request") = request,
                                                  py::arg("sock_client") = self.attr("sock_client"));
  py::object result = response.attr("op_result");
  if (truthy(result.attr("success"))) return py::make_tuple(response.attr("xl_path"), result);
  return py::make_tuple(py::none(), result);
}

}  // namespace mvl::wbkm
