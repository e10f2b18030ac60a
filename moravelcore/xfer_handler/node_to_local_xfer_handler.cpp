#include "node_to_local_xfer_handler.hpp"

#include <memory>
#include <unordered_map>

#include "local_files.hpp"
#include "path_rules.hpp"
#include "xfer_handler_base.hpp"

namespace mvl::xfer_handler {

namespace {

// The file of a running download that is still being received: it takes its
// final name when the stream's next file begins or the stream ends well.
struct Receiving {
  std::unique_ptr<PartFile> part;
  py::object epoch;
  mvl::SweptFolders swept;  // a folder of many files is listed once, not once a file
};

// Handlers whose transfer is running, by object; touched only with the GIL.
std::unordered_map<PyObject*, Receiving>& running() {
  static auto* m = new std::unordered_map<PyObject*, Receiving>();
  return *m;
}

void finish(Receiving& r) {
  if (!r.part) return;
  std::unique_ptr<PartFile> part = std::move(r.part);
  part->commit_epoch(r.epoch);
}

class RunningDownload {
 public:
  explicit RunningDownload(py::handle self) : self_(self.ptr()) { running()[self_] = Receiving(); }
  ~RunningDownload() {
    auto it = running().find(self_);
    if (it == running().end()) return;
    if (it->second.part) it->second.part->discard();
    running().erase(it);
  }
  void finish_last() {
    auto it = running().find(self_);
    if (it != running().end()) finish(it->second);
  }

 private:
  PyObject* self_;
};

bool epoch_positive(py::handle epoch) {
  py::int_ zero(0);
  int r = PyObject_RichCompareBool(epoch.ptr(), zero.ptr(), Py_GT);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

py::object footer_get(py::handle footer, const char* key) { return footer.attr("get")(key); }

void receive(py::handle self, py::handle data, py::handle /*_*/, py::handle footer) {
  bool has_path = truthy(footer) && footer.contains("NODE_PATH");
  mvl::host_assert(has_path);
  bool append = false;
  py::object epoch = py::int_(-1);
  py::object node_path = footer["NODE_PATH"];
  if (footer.contains("FILE_CHUNK")) append = footer_get(footer, "FILE_CHUNK").is(py::bool_(true));
  if (footer.contains("FILE_MODIFIED_EPOCH")) epoch = footer_get(footer, "FILE_MODIFIED_EPOCH");
  const char* mode = append ? "ab" : "wb";
  py::object folder = self.attr("target_dir_path");
  py::object local = local_path(node_path, folder, self.attr("source_path_to_cut"));
  auto it = running().find(self.ptr());
  // A chunk of another file means the one before is whole: it takes its
  // name before the new path is judged, so a refusal cannot take it along.
  if (it != running().end() && it->second.part && !mvl::eq(it->second.part->final_path(), local))
    finish(it->second);
  require_inside(folder, local, node_path);

  if (it == running().end()) {
    // Called outside a transfer: the chunk is made whole on its own.
    make_parent_folder(local);
    PartFile part(local);
    if (append) part.seed_from_target();
    part.write(data);
    part.commit_epoch(epoch);
  } else {
    Receiving& r = it->second;
    bool same = r.part && mvl::eq(r.part->final_path(), local);
    if (!(same && append)) {
      if (same)
        r.part->discard_or_pass();  // the file starts anew
      else
        finish(r);
      r.part.reset();
      make_parent_folder(local);
      r.part = std::make_unique<PartFile>(local, &r.swept);
      if (append) r.part->seed_from_target();
    }
    r.part->write(data);
    epoch_positive(epoch);  // a time that is not a number fails with this chunk
    r.epoch = epoch;
  }
  log_debug(self,
            concat(concat(concat(py::str("Saved file "), local), py::str(" file op: ")), py::str(mode)));
  report(self, node_path, py::int_(py::len(data)));
}

void download(py::handle self) {
  py::object download_list;
  if (!truthy(self.attr("skip_unmodified_files"))) {
    download_list = self.attr("source_path_list");
  } else {
    py::object sources = self.attr("source_file_status_list");
    if (sources.is_none()) {
      // A failed node listing is never "nothing to move": the chosen paths
      // are asked for whole.
      download_list = self.attr("source_path_list");
    } else {
      py::dict index = first_record_index(self.attr("target_file_status_list"));
      py::object folder = self.attr("target_dir_path"), cut = self.attr("source_path_to_cut");
      py::list paths;
      PathCtx ctx = path_ctx();
      RecordNames n;
      for (py::handle rec : sources) {
        py::object node_path = get(rec, n.file_path);
        py::object local = local_path(node_path, folder, cut, ctx);
        PyObject* found = PyDict_GetItemWithError(index.ptr(), local.ptr());
        if (!found && PyErr_Occurred()) throw py::error_already_set();
        if (found && unchanged(get(rec, n.file_size), get(rec, n.file_epoch), found)) continue;
        paths.append(node_path);
      }
      download_list = paths;
    }
  }
  if (!truthy(download_list)) {
    log_debug(self, py::str("Have no files to download"));
    return;
  }
  py::object request = mvl::pkg("req_def").attr("DownloadFilesRequest")(
      py::arg("node_path_list") = download_list, py::arg("recursive") = true);
  py::object sock = self.attr("sock_client");
  sock.attr("multi_part_node_to_app_receive_handler") = self.attr("_api_download_files_request_handler");
  RunningDownload run(self);
  py::object result = sock.attr("api_start_multipart_node_to_app")(request);
  if (!truthy(result.attr("success")))
    mvl::system_error("Cloud not download files. " + mvl::str(result.attr("msg")));
  run.finish_last();
}

}  // namespace

void add_node_to_local_xfer_handler(const Globals& ns) {
  ClassBuilder b("NodeToLocalXferHandler", ns.module_name());
  b.base(ns("XferHandler"));
  std::vector<Param> init = {"self", "sock_client"};
  for (Param& p : base_five()) init.push_back(std::move(p));
  b.method("__init__", std::move(init), impl<&init_with_sock_client>);
  b.method("convert_source_paths_to_target_paths", {"self"}, impl<&node_paths_to_local>);
  b.method("load_source_file_status", {"self"}, impl<&load_source_from_node>);
  b.method("load_target_file_status", {"self"}, impl<&load_target_from_disk>);
  b.method("transfer", {"self"}, impl<&download>);
  b.method("_api_download_files_request_handler", {"self", "file_data", "_", "footer_dict"}, impl<&receive>);
  ns.bind("NodeToLocalXferHandler", b.build());
}

}  // namespace mvl::xfer_handler
