#include "cloud_xfer_handlers.hpp"

#include <optional>
#include <unordered_map>

#include "local_files.hpp"
#include "path_rules.hpp"
#include "xfer_handler_base.hpp"

namespace mvl::xfer_handler {

namespace {

std::vector<Param> init_params() {
  std::vector<Param> p = {"self", "sock_client", "source_conn_conf", "target_conn_conf"};
  for (Param& q : base_five()) p.push_back(std::move(q));
  return p;
}

void cloud_handler_init(py::handle self, py::handle sock_client, py::handle source_conn_conf,
                        py::handle target_conn_conf, py::handle source_path_list, py::handle target_dir_path,
                        py::handle on_file_package_transferred, py::handle source_path_to_cut,
                        py::handle skip_unmodified_files) {
  init_base(self, source_path_list, target_dir_path, on_file_package_transferred, source_path_to_cut,
            skip_unmodified_files);
  self.attr("sock_client") = sock_client;
  self.attr("source_conn_conf") = source_conn_conf;
  self.attr("target_conn_conf") = target_conn_conf;
  self.attr("s3_client") = self.attr("_create_s3_client")(self.attr("source_conn_conf"));
  self.attr("current_source_key") = py::none();
}

// The S3 library's workers catch only Exception: an interrupt or exit that
// the progress callback raises there would be dropped and the object written
// with a hole. While a handler's transfer runs, such an error is kept here,
// the library is stopped with an ordinary error (which removes its partial
// file), and the caller's thread raises the kept one. Touched with the GIL.
std::unordered_map<PyObject*, std::optional<py::error_already_set>>& kept_errors() {
  static auto* m = new std::unordered_map<PyObject*, std::optional<py::error_already_set>>();
  return *m;
}

class RunningTransfer {
 public:
  explicit RunningTransfer(py::handle self) : self_(self.ptr()) { kept_errors()[self_].reset(); }
  ~RunningTransfer() { kept_errors().erase(self_); }
  RunningTransfer(const RunningTransfer&) = delete;
  RunningTransfer& operator=(const RunningTransfer&) = delete;

  // One managed transfer: whatever it ends with, a kept interrupt wins.
  template <class F>
  void run(F&& f) {
    try {
      f();
    } catch (py::error_already_set&) {
      raise_kept();
      throw;
    }
    raise_kept();
  }

 private:
  void raise_kept() {
    auto it = kept_errors().find(self_);
    if (it == kept_errors().end() || !it->second) return;
    py::error_already_set e = std::move(*it->second);
    it->second.reset();
    throw e;
  }
  PyObject* self_;
};

// Called by the S3 library from its own transfer threads.
py::object on_cloud_transfer(py::handle self, py::handle transferred_length) {
  py::object key = self.attr("current_source_key");
  if (!truthy(key)) return py::none();
  auto it = kept_errors().find(self.ptr());
  if (it == kept_errors().end()) {
    self.attr("_send_file_transfer_info")(key, transferred_length);
    return py::none();
  }
  if (!it->second) {
    try {
      self.attr("_send_file_transfer_info")(key, transferred_length);
      return py::none();
    } catch (py::error_already_set& e) {
      if (!must_pass(e) && e.matches(PyExc_Exception)) throw;
      // The call may have run other transfers' code: look the slot up again.
      auto again = kept_errors().find(self.ptr());
      if (again == kept_errors().end()) throw;
      again->second = std::move(e);
    }
  }
  mvl::runtime_error("The transfer was stopped by its progress callback");
}

void load_source_from_cloud(py::handle self) {
  py::object loader =
      this_module()("CloudFileStatusLoader")(self.attr("sock_client"), self.attr("source_conn_conf"));
  self.attr("source_file_status_list") = loader.attr("load")(self.attr("source_path_list"));
}

void download_all(py::handle self) {
  py::object folder = self.attr("target_dir_path"), cut = self.attr("source_path_to_cut");
  py::object bucket = self.attr("source_conn_conf").attr("s3_bucket");
  py::object client = self.attr("s3_client");
  py::object callback = self.attr("_on_cloud_transfer");
  RunningTransfer running(self);
  mvl::SweptFolders swept;  // a folder of many files is listed once, not once a file
  for (py::handle rec : self.attr("source_file_status_list")) {
    py::object key = rec.attr("file_path");
    py::object local = local_path(key, folder, cut);
    require_inside(folder, local, key);
    make_parent_folder(local);
    self.attr("current_source_key") = key;
    // Received into a temporary file of our own naming beside the target,
    // renamed onto it when the object is whole (a link at the target's place
    // is replaced, not followed); a failed download removes it, and the next
    // write of the folder removes what a killed one left (the library's own
    // temporary name would stay for good). No sync, as the other transfers'
    // copies: their sources stay.
    mvl::FreshFile part(local, 0666, &swept);
    try {
      py::object f = part.open("wb");
      running.run([&] { client.attr("download_fileobj")(bucket, key, f, py::arg("Callback") = callback); });
      mvl::FreshFile::Commit how;
      how.sync = false;
      part.commit(how);
    } catch (...) {
      part.abandon();
      throw;
    }
  }
}

void copy_all(py::handle self) {
  py::dict index = first_record_index(self.attr("target_file_status_list"));
  bool skip = truthy(self.attr("skip_unmodified_files"));
  py::object prefix = self.attr("target_dir_path"), cut = self.attr("source_path_to_cut");
  py::object source_bucket = self.attr("source_conn_conf").attr("s3_bucket");
  py::object target_bucket = self.attr("target_conn_conf").attr("s3_bucket");
  py::object client = self.attr("s3_client");
  py::object callback = self.attr("_on_cloud_transfer");
  RecordNames n;
  DebugLines skipped(self);
  RunningTransfer running(self);
  for (py::handle rec : self.attr("source_file_status_list")) {
    py::object key = get(rec, n.file_path), size = get(rec, n.file_size);
    py::object target = bucket_target(prefix, key, cut);
    PyObject* found = PyDict_GetItemWithError(index.ptr(), target.ptr());
    if (!found && PyErr_Occurred()) throw py::error_already_set();
    if (found && skip && unchanged(size, get(rec, n.file_epoch), found)) {
      skipped.line("File not changed, will not be copied. ", key);
      continue;
    }
    self.attr("current_source_key") = key;
    py::dict source;
    source["Bucket"] = source_bucket;
    source["Key"] = key;
    running.run([&] { client.attr("copy")(source, target_bucket, target, py::arg("Callback") = callback); });
    log_debug(self, "Saved file ", target);
  }
}

}  // namespace

void add_cloud_xfer_handlers(const Globals& ns) {
  const std::string& mod = ns.module_name();
  {
    ClassBuilder b("CloudToCloudXferHandler", mod);
    b.base(ns("XferHandler"));
    b.method("__init__", init_params(), impl<&cloud_handler_init>);
    b.method("convert_source_paths_to_target_paths", {"self"}, impl<&remote_targets>);
    b.method("load_source_file_status", {"self"}, impl<&load_source_from_cloud>);
    b.method("load_target_file_status", {"self"}, impl<&load_target_from_cloud>);
    b.static_method(
        "_generate_path_for_target",
        {Param("target_dir_path").str(), Param("source_path").str(), Param("source_path_to_cut").none()},
        impl<&bucket_target>, str_type());
    b.method("_on_cloud_transfer", {"self", "transferred_length"}, impl<&on_cloud_transfer>);
    b.method("transfer", {"self"}, impl<&copy_all>);
    ns.bind("CloudToCloudXferHandler", b.build());
  }
  {
    ClassBuilder b("CloudToLocalXferHandler", mod);
    b.base(ns("XferHandler"));
    b.method("__init__", init_params(), impl<&cloud_handler_init>);
    b.method("convert_source_paths_to_target_paths", {"self"}, impl<&node_paths_to_local>);
    b.method("load_source_file_status", {"self"}, impl<&load_source_from_cloud>);
    b.method("load_target_file_status", {"self"}, impl<&load_target_from_disk>);
    b.method("transfer", {"self"}, impl<&download_all>);
    b.method("_on_cloud_transfer", {"self", "transferred_length"}, impl<&on_cloud_transfer>);
    ns.bind("CloudToLocalXferHandler", b.build());
  }
}

}  // namespace mvl::xfer_handler
