/*
 * Builds the Python class DiskFile, whose listing turns a path into records of path, size and
 * modification time. A plain file gives at most one record; a folder is walked from the top down,
 * each name looked up under the expanded path but recorded under the caller's spelling. The CSV
 * and non-CSV readers are only bound to the class here. Nothing is kept between calls: the os
 * module and the record class are fetched each time.
 */
#include "disk_file.hpp"

namespace mvl::disk_file {

namespace {

py::object file_record(py::handle file_status_cls, py::handle path, py::handle st) {
  py::dict kw;
  kw["file_path"] = path;
  kw["file_size"] = st.attr("st_size");
  kw["file_epoch"] = st.attr("st_mtime");
  return file_status_cls(**kw);
}

// stat() of an entry the walk listed; None when it vanished meanwhile or is a
// link to nothing: there is no file to describe.
py::object stat_or_none(py::handle os, py::handle path) {
  try {
    return os.attr("stat")(path);
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_FileNotFoundError);
    return py::none();
  }
}

py::object get_file_status(py::handle path, bool recursive) {
  if (!is_str(path)) type_error("path must be str, not " + std::string(Py_TYPE(path.ptr())->tp_name));
  py::module_ os = imp("os");
  py::object ospath = os.attr("path");
  py::object file_status_cls = pkg("req_def").attr("FileStatus");
  py::list out;
  // "~" is expanded for the file system only; records keep the caller's spelling.
  py::object top = ospath.attr("expanduser")(path);
  if (truthy(ospath.attr("isfile")(top))) {
    py::object st = stat_or_none(os, top);
    if (!st.is_none()) out.append(file_record(file_status_cls, path, st));
    return out;
  }
  // A path that is neither file nor folder gives an empty list, not an error.
  if (!truthy(ospath.attr("isdir")(top))) return out;
  const Py_ssize_t top_len = PyUnicode_GET_LENGTH(top.ptr());
  py::object join = ospath.attr("join");
  for (py::handle entry : os.attr("walk")(top, py::arg("topdown") = true, py::arg("followlinks") = false)) {
    py::tuple t = py::reinterpret_borrow<py::tuple>(entry);
    py::str dirpath = t[0];
    py::list dirs = t[1];
    py::list files = t[2];
    dirs.attr("sort")();  // in place: the walk descends in this order
    files.attr("sort")();
    // The walk builds each dirpath from top, so cutting top_len characters leaves the part below
    // it: for path "~/d" and top "/home/u/d", dirpath "/home/u/d/s" leaves "/s" and shown becomes
    // "~/d/s".
    py::object suffix = dirpath[py::slice(top_len, PyUnicode_GET_LENGTH(dirpath.ptr()), 1)];
    py::object shown = py::reinterpret_borrow<py::str>(path) + suffix;
    for (py::handle name : files) {
      py::object st = stat_or_none(os, join(dirpath, name));
      if (st.is_none()) continue;
      out.append(file_record(file_status_cls, join(shown, name), st));
    }
    // The first step of a top-down walk is the folder itself, so stopping here lists only its own
    // files.
    if (!recursive) break;
  }
  return out;
}

}  // namespace

py::object make_disk_file() {
  ClassBuilder b("DiskFile", mod("disk_file"));
  b.static_method("get_file_status", {Param("path"), Param("recursive").def(py::bool_(false))},
                  impl<&get_file_status>);
  b.method("load_csv",
           {"self", "file_path", Param("encoding").def(py::str("utf-8")), Param("sampling").none(),
            Param("samples").none(), Param("estimated_row_count").def(py::int_(0))},
           impl<&load_csv>);
  b.method("load_non_csv", {"self", "path"}, impl<&load_non_csv>);
  return b.build();
}

}  // namespace mvl::disk_file
