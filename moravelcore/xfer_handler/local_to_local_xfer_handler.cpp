/*
 * Copies files between folders of the local disk, one after another in the order of the source
 * listing. The transfer indexes the target listing by path, works out each source's target path
 * and, when unmodified files are to be skipped, passes over those whose size and time match their
 * record. For the rest it checks the target, makes its parent folder, copies and reports. Both
 * listings are read from the handler, so they have to be set before the transfer; a target listing
 * of None makes the index empty and nothing is skipped.
 */
#include "local_to_local_xfer_handler.hpp"

#include "local_files.hpp"
#include "path_rules.hpp"
#include "xfer_handler_base.hpp"

namespace mvl::xfer_handler {

namespace {

void local_to_local_xfer_handler_copy_all(py::handle self) {
  py::object sources = self.attr("source_file_status_list");
  py::dict index = first_record_index(self.attr("target_file_status_list"));
  bool skip = truthy(self.attr("skip_unmodified_files"));
  py::object folder = self.attr("target_dir_path"), cut = self.attr("source_path_to_cut");
  py::object os = mvl::imp("os");
  py::object exists = os.attr("path").attr("exists"), makedirs = os.attr("makedirs");
  PathCtx ctx = path_ctx();
  py::object dirname = local_path_module().attr("dirname");
  py::object abspath = os.attr("path").attr("abspath");
  py::object made;  // the last folder checked and known to exist
  RecordNames n;
  DebugLines lines(self);
  mvl::SweptFolders swept;  // a folder of many files is listed once, not once a file
  for (py::handle rec : sources) {
    py::object path = get(rec, n.file_path), size = get(rec, n.file_size);
    py::object target = local_copy_target(path, folder, cut, ctx);
    // Null means either "no such key" or a failed lookup, so the error flag is asked before the
    // path counts as new. The record found is borrowed from the index, which outlives the loop.
    PyObject* found = PyDict_GetItemWithError(index.ptr(), target.ptr());
    if (!found && PyErr_Occurred()) throw py::error_already_set();
    if (found && skip && unchanged(size, get(rec, n.file_epoch), found)) {
      lines.line("File not changed, will not be copied. ", path);
      continue;
    }
    // A source path may climb out of the folder, or a link standing in it
    // may lead elsewhere: both are refused before anything is made.
    bool real = text_inside(folder, target, path);
    py::object parent = dirname(target);
    // Files that follow each other in one folder share a single check: targets out/a/1, out/a/2,
    // out/b/3 check out/a once and out/b once.
    if (!(made && mvl::eq(made, parent))) {
      if (real) require_parent_within(folder, abspath(parent), target, path);
      // A target without a folder part has "" as its parent, which makedirs would refuse. exist_ok
      // covers a folder that appears between the check and the call.
      if (truthy(parent) && !truthy(exists(parent))) makedirs(parent, py::arg("exist_ok") = true);
      made = parent;
    }
    copy_file_whole(path, target, &swept);
    report(self, path, size);
    lines.line("Saved file ", target);
  }
}

py::object local_targets(py::handle self) { return cut_and_join(self, true); }

py::object copy_target(py::handle source_path, py::handle target_dir_path, py::handle source_path_to_cut) {
  return local_copy_target(source_path, target_dir_path, source_path_to_cut);
}

}  // namespace

void add_local_to_local_xfer_handler(const Globals& ns) {
  ClassBuilder b("LocalToLocalXferHandler", ns.module_name());
  b.base(ns("XferHandler"));
  std::vector<Param> init = {"self"};
  for (Param& p : base_five()) init.push_back(std::move(p));
  b.method("__init__", std::move(init), impl<&init_base>);
  b.method("convert_source_paths_to_target_paths", {"self"}, impl<&local_targets>);
  b.method("load_source_file_status", {"self"}, impl<&load_source_from_disk>);
  b.method("load_target_file_status", {"self"}, impl<&load_target_from_disk>);
  b.static_method(
      "_generate_path_for_target",
      {Param("source_path").str(), Param("target_dir_path").str(), Param("source_path_to_cut").none()},
      impl<&copy_target>, str_type());
  b.method("transfer", {"self"}, impl<&local_to_local_xfer_handler_copy_all>);
  ns.bind("LocalToLocalXferHandler", b.build());
}

}  // namespace mvl::xfer_handler
