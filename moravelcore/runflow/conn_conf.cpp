// Connection configurations given as a ".conn" file or as JSON text; loading
// through the worksheet manager and exporting through the node's worker.
#include <mvl/files.hpp>

#include "runflow_common.hpp"

namespace mvl::runflow {

namespace {

std::string read_text(py::handle path) {
  // UTF-8 whatever the machine's locale, a BOM left by an editor tolerated.
  return read_file(path, "r", "utf-8-sig").cast<std::string>();
}

// The pipeline's node check of load and save.
void need_node(py::handle self, const char* msg) {
  if (!using_node(self)) return;
  py::object w = self.attr("wbkm");
  if (w.is_none() || w.attr("node").is_none()) connection_error(msg);
}

void check_conf_args(Args& a) {
  host_assert(!(a.is_none(1) && a.is_none(2)), "conn_conf_file or conn_conf_json must be provided");
  host_assert(a.is_none(1) || a.is_none(2),
              "Only conn_conf_file OR conn_conf_json must be provided, and not both");
}

py::object conf_from_args(Args& a) {
  py::object json = a.obj(2);
  if (json.is_none()) json = a[0].attr("_read_conn_conf_json")(a[1]);
  return g()("ConnConfFactory").attr("create_or_get")(json);
}

}  // namespace

py::object read_conn_conf_json(Args& a) {
  py::handle name = a[0];
  py::object path = imp("os").attr("path");
  if (truthy(path.attr("exists")(name))) return py::str(read_text(name));
  // Beside the source of the callers' callers: the frame that called the
  // pipeline is skipped. Frames are walked without reading any source.
  py::object frame = imp("sys").attr("_getframe")(0);
  if (!frame.is_none()) frame = frame.attr("f_back");
  for (; !frame.is_none(); frame = frame.attr("f_back")) {
    py::object dir = path.attr("dirname")(frame.attr("f_code").attr("co_filename"));
    py::object candidate = path.attr("join")(dir, name);
    if (truthy(path.attr("exists")(candidate))) return py::str(read_text(candidate));
  }
  raise(PyExc_FileNotFoundError,
        "load(conn_conf_file=" + text(name) +
            " could not be located. Please provide file path using conn_conf_file=\nYou can also provide the "
            "json contents of .conn file using load(conn_conf_json=");
}

// self, conn_conf_file, conn_conf_json, engine
py::object load(Args& a) {
  py::handle self = a[0];
  need_node(
      self,
      "load() requires a Worker Node and no Worker Node defined. To load dataframes locally use __init__() "
      "e.g. DataPipeline(df=your_df_here)");
  check_conf_args(a);
  py::object conn_conf = conf_from_args(a);
  py::object eng = g()("EngConfFactory").attr("create")(a[3]);
  self.attr("_load_from_node")(py::arg("conn_conf") = conn_conf, py::arg("node_eng_conf") = eng,
                               py::arg("pool") = false);
  return py::none();
}

// self, conn_conf_file, conn_conf_json, timeout_min
py::object save(Args& a) {
  py::handle self = a[0];
  need_node(self, "save() requires a Worker Node and no Worker Node defined.");
  check_conf_args(a);
  py::object conn_conf = conf_from_args(a);
  self.attr("wait_until_wbk_is_free")(a[3]);
  self.attr("_save_on_node")(py::arg("conn_conf") = conn_conf);
  self.attr("wait_until_wbk_is_free")(a[3]);
  return py::none();
}

// self, conn_conf, node_eng_conf, encoding, estimated_row_count, pool
py::object load_from_node(Args& a) {
  py::object op = wbkm_of(a[0], "load")
                      .attr("load")(py::arg("conn_conf") = a[1], py::arg("node_eng_conf") = a[2],
                                    py::arg("encoding") = a[3], py::arg("estimated_row_count") = a[4],
                                    py::arg("pool") = a[5]);
  if (!truthy(op.attr("success")))
    system_error("Couldn't load data. Error: " + text(op.attr("msg")) + " " + text(op.attr("details")));
  return py::none();
}

// self, conn_conf
py::object save_on_node(Args& a) {
  py::object wbkm = wbkm_of(a[0], "save");
  py::object req = pkg("req_def").attr("ExportDataRequest")(
      py::arg("source_conn_conf") = py::none(), py::arg("conn_conf") = a[1], py::arg("eng_conf") = py::none(),
      py::arg("step_dict_list") = py::none());
  py::object op =
      wbkm.attr("gateway_manager")
          .attr("get_op_result")(py::arg("sock_client") = wbkm.attr("sock_client"), py::arg("request") = req);
  if (!truthy(op.attr("success"))) system_error("Couldn't save data. Error: " + text(op.attr("msgs")));
  return py::none();
}

}  // namespace mvl::runflow
