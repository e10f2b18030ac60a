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
  // A pipeline for which using_node is false passes here; the check catches one that does use a
  // node but has no manager, or a manager without a node.
  if (!using_node(self)) return;
  py::object w = self.attr("wbkm");
  if (w.is_none() || w.attr("node").is_none()) connection_error(msg);
}

void check_conf_args(py::handle conn_conf_file, py::handle conn_conf_json) {
  // Together the two asserts demand exactly one source. Only None counts as missing, so an empty
  // string passes as a given argument.
  host_assert(!(conn_conf_file.is_none() && conn_conf_json.is_none()),
              "conn_conf_file or conn_conf_json must be provided");
  host_assert(conn_conf_file.is_none() || conn_conf_json.is_none(),
              "Only conn_conf_file OR conn_conf_json must be provided, and not both");
}

py::object conf_from_args(py::handle self, py::handle conn_conf_file, py::handle conn_conf_json) {
  py::object json = py::reinterpret_borrow<py::object>(conn_conf_json);
  // The file is read only when no JSON was passed, and through the method on self rather than by a
  // direct call to read_conn_conf_json.
  if (json.is_none()) json = self.attr("_read_conn_conf_json")(conn_conf_file);
  return this_module()("ConnConfFactory").attr("create_or_get")(json);
}

}  // namespace

// Tries the path as given first, so a relative one is resolved against the working directory, then
// beside the source file of each calling frame, nearest caller first. The first file that exists
// wins.
py::object read_conn_conf_json(py::handle conn_conf_file) {
  py::object path = imp("os").attr("path");
  if (truthy(path.attr("exists")(conn_conf_file))) return py::str(read_text(conn_conf_file));
  // Beside the source of the callers' callers: the frame that called the
  // pipeline is skipped. Frames are walked without reading any source.
  py::object frame = imp("sys").attr("_getframe")(0);
  // Native code has no Python frame of its own, so frame 0 is already the Python code that called
  // in; this step moves to its caller.
  if (!frame.is_none()) frame = frame.attr("f_back");
  for (; !frame.is_none(); frame = frame.attr("f_back")) {
    py::object dir = path.attr("dirname")(frame.attr("f_code").attr("co_filename"));
    // For a frame from /work/jobs/run.py and the name db.conn the candidate is /work/jobs/db.conn.
    // An absolute conn_conf_file comes out of join unchanged.
    py::object candidate = path.attr("join")(dir, conn_conf_file);
    if (truthy(path.attr("exists")(candidate))) return py::str(read_text(candidate));
  }
  // Reached only after the outermost frame has been tried.
  raise(PyExc_FileNotFoundError,
        "load(conn_conf_file=" + text(conn_conf_file) +
            " could not be located. Please provide file path using conn_conf_file=\nYou can also provide the "
            "json contents of .conn file using load(conn_conf_json=");
}

void load(py::handle self, py::handle conn_conf_file, py::handle conn_conf_json, py::handle engine) {
  need_node(
      self,
      "load() requires a Worker Node and no Worker Node defined. To load dataframes locally use __init__() "
      "e.g. DataPipeline(df=your_df_here)");
  check_conf_args(conn_conf_file, conn_conf_json);
  // The configuration is resolved before the node is asked for anything, so a missing file fails
  // without a load having been started.
  py::object conn_conf = conf_from_args(self, conn_conf_file, conn_conf_json);
  py::object eng = this_module()("EngConfFactory").attr("create")(engine);
  self.attr("_load_from_node")(py::arg("conn_conf") = conn_conf, py::arg("node_eng_conf") = eng,
                               py::arg("pool") = false);
}

void save(py::handle self, py::handle conn_conf_file, py::handle conn_conf_json, py::handle timeout_min) {
  need_node(self, "save() requires a Worker Node and no Worker Node defined.");
  check_conf_args(conn_conf_file, conn_conf_json);
  py::object conn_conf = conf_from_args(self, conn_conf_file, conn_conf_json);
  // The wait is made on both sides of the export: first so it does not start while the workbook is
  // in use, then so save does not return right after sending it. Each wait gets the whole
  // timeout_min, not a share of it.
  self.attr("wait_until_wbk_is_free")(timeout_min);
  self.attr("_save_on_node")(py::arg("conn_conf") = conn_conf);
  self.attr("wait_until_wbk_is_free")(timeout_min);
}

void load_from_node(py::handle self, py::handle conn_conf, py::handle node_eng_conf, py::handle encoding,
                    py::handle estimated_row_count, py::handle pool) {
  py::object op = wbkm_of(self, "load").attr("load")(
      py::arg("conn_conf") = conn_conf, py::arg("node_eng_conf") = node_eng_conf,
      py::arg("encoding") = encoding, py::arg("estimated_row_count") = estimated_row_count,
      py::arg("pool") = pool);
  // A failed load comes back as a result object, not as an exception, so it is turned into one
  // here.
  if (!truthy(op.attr("success")))
    system_error("Couldn't load data. Error: " + text(op.attr("msg")) + " " + text(op.attr("details")));
}

void save_on_node(py::handle self, py::handle conn_conf) {
  py::object wbkm = wbkm_of(self, "save");
  py::object req = pkg("req_def").attr("ExportDataRequest")(
      py::arg("source_conn_conf") = py::none(), py::arg("conn_conf") = conn_conf,
      py::arg("eng_conf") = py::none(), py::arg("step_dict_list") = py::none());
  // The export goes straight through the gateway with the manager's own socket client, unlike
  // load_from_node, which calls the manager's load. The error text is therefore taken from msgs
  // here and from msg and details there.
  py::object op =
      wbkm.attr("gateway_manager")
          .attr("get_op_result")(py::arg("sock_client") = wbkm.attr("sock_client"), py::arg("request") = req);
  if (!truthy(op.attr("success"))) system_error("Couldn't save data. Error: " + text(op.attr("msgs")));
}

}  // namespace mvl::runflow
