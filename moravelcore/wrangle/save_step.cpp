/*
 * Saves a frame as a step's connection config directs: the resolved config picks either a CSV
 * file, written by the frame's own engine, or an in-memory holder; any other kind is refused.
 */
#include "save_step.hpp"

#include "engines/engine.hpp"
#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

void save_csv(py::handle df, py::handle file_path) {
  py::module_ os = mvl::imp("os");
  py::object ospath = os.attr("path");
  py::object target = ospath.attr("expanduser")(os.attr("fspath")(file_path));
  py::object folder = ospath.attr("dirname")(target);
  // A bare name such as "out.csv" has an empty dirname, so folder becomes "." while base stays
  // "out.csv".
  if (!truthy(folder)) folder = py::str(".");
  py::object base = ospath.attr("basename")(target);
  if (truthy(ospath.attr("isdir")(target))) {
    // The same error the removal of a folder would give; nothing is written.
    py::object err =
        mvl::attr("builtins", "IsADirectoryError")(mvl::attr("errno", "EISDIR"), "Is a directory", target);
    // Raised as the built object, so its errno and filename reach the caller.
    PyErr_SetObject((PyObject*)Py_TYPE(err.ptr()), err.ptr());
    throw py::error_already_set();
  }
  frame_engine(df).save_csv(df, target, folder, base);
}

void step_save(py::handle df, py::handle step) {
  py::object conf = resolve_conn_conf(step);
  if (is_conf(conf, "DiskFileConnConf")) {
    save_csv(df, conf.attr("file_path"));
  } else if (is_conf(conf, "InMemoryConnConf")) {
    // The holder gets a copy, so columns set later on df do not appear in it.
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
