#include "save_step.hpp"

#include <mvl/files.hpp>

#include "engines/engine.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

// Removes Spark's leftover folder; a failure here must not hide the error
// that made the save fail.
void discard(const py::object& folder) {
  try {
    mvl::attr("shutil", "rmtree")(folder, py::arg("ignore_errors") = true);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
  }
}

// Spark writes a folder of part files; the one part file becomes the target.
void write_spark_csv(py::handle df, const py::object& folder, const py::object& base, py::object& tmp_dir,
                     py::object& part) {
  py::module_ os = mvl::imp("os");
  tmp_dir = mvl::attr("tempfile", "mkdtemp")(py::arg("dir") = folder,
                                             py::arg("prefix") = py::str(".") + base + py::str("."),
                                             py::arg("suffix") = ".tmp");
  py::object out = os.attr("path").attr("join")(tmp_dir, "csv");
  // What the frame's to_csv writes, in one partition, through Spark's own
  // writer: its data columns without the index (to_csv's to_spark warns that
  // the index is lost, which is what the file means), and repartition in
  // place of to_csv's deprecated num_files.
  py::object sdf = df.attr("spark").attr("frame")().attr("repartition")(1);
  py::object writer = sdf.attr("write").attr("mode")("overwrite");
  writer = writer.attr("options")(py::arg("sep") = ",", py::arg("nullValue") = "", py::arg("header") = true,
                                  py::arg("quote") = "\"");
  writer.attr("format")("csv").attr("save")(out);
  py::list parts;
  for (py::handle n : mvl::attr("builtins", "sorted")(os.attr("listdir")(out))) {
    std::string name = py::cast<std::string>(n);
    if (name.rfind("part-", 0) == 0) parts.append(n);
  }
  if (py::len(parts) != 1)
    mvl::runtime_error("Spark wrote " + std::to_string(py::len(parts)) + " part files instead of one");
  part = os.attr("path").attr("join")(out, parts[0]);
}

void save_csv(py::handle df, py::handle file_path) {
  py::module_ os = mvl::imp("os");
  py::object ospath = os.attr("path");
  py::object target = ospath.attr("expanduser")(os.attr("fspath")(file_path));
  py::object folder = ospath.attr("dirname")(target);
  if (!truthy(folder)) folder = py::str(".");
  py::object base = ospath.attr("basename")(target);
  if (truthy(ospath.attr("isdir")(target))) {
    // The same error the removal of a folder would give; nothing is written.
    py::object err =
        mvl::attr("builtins", "IsADirectoryError")(mvl::attr("errno", "EISDIR"), "Is a directory", target);
    PyErr_SetObject((PyObject*)Py_TYPE(err.ptr()), err.ptr());
    throw py::error_already_set();
  }
  const FrameEngine& eng = frame_engine(df);
  if (!eng.writes_csv_folder()) {
    // Written whole beside the target and synced: a failed write leaves the
    // earlier file as it was; a replaced file keeps its mode.
    mvl::FreshFile::Commit how;
    how.keep_mode = true;
    mvl::write_fresh(
        target, [&](mvl::FreshFile& fresh) { eng.to_csv(df, fresh.path()); }, how);
    return;
  }
  py::object tmp_dir, part;
  try {
    write_spark_csv(df, folder, base, tmp_dir, part);
    if (truthy(ospath.attr("isfile")(target))) mvl::attr("shutil", "copymode")(target, part);
    os.attr("replace")(part, target);
  } catch (...) {
    if (tmp_dir) discard(tmp_dir);
    throw;
  }
  discard(tmp_dir);
}

void step_save(py::handle df, py::handle step) {
  py::object conf = resolve_conn_conf(step);
  if (is_conf(conf, "DiskFileConnConf")) {
    save_csv(df, conf.attr("file_path"));
  } else if (is_conf(conf, "InMemoryConnConf")) {
    conf.attr("df") = df.attr("copy")();
  } else {
    mvl::system_error("Saving to " + mvl::str(conf.attr("conn_type")) + " can only happen on Worker Node");
  }
}

}  // namespace

void add_save_step(mvl::ClassBuilder& cb) {
  cb.static_method("_step_save", {"df", "step"}, impl<&step_save>);
}

}  // namespace mvl::wrangle
