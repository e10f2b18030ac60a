/*
 * Finds a step's configuration and hands it to a factory's create_or_get. The two public functions
 * differ only in their ConfRow; resolve does the work for both, checking the kind first, then
 * taking a configuration held in step_params, else reading the file named there. None comes back
 * when the kind does not apply, neither key is present or the named file does not exist.
 */
#include "step_conf.hpp"

#include <mvl/files.hpp>

#include "step_enums.hpp"

namespace mvl::steps {

namespace {

struct ConfRow {
  Kind kinds[3];
  // A row with fewer than three kinds leaves zeroed slots, and zero is itself a Kind, so the scan
  // must stop at n_kinds.
  int n_kinds;
  const char* held_key;
  const char* file_key;
  const char* module;   // resolved through the import system at each call
  const char* factory;  // class holding create_or_get
};

bool has(py::handle params, py::handle key) {
  int r = PySequence_Contains(params.ptr(), key.ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

py::object resolve(py::handle step, const ConfRow& row) {
  Kind kind = kind_of(step.attr("step_type"));
  bool accepted = false;
  for (int i = 0; i < row.n_kinds; ++i) accepted = accepted || row.kinds[i] == kind;
  if (!accepted) return py::none();
  py::object params = step.attr("step_params");
  py::str held(row.held_key), file_key(row.file_key);
  auto create_or_get = [&](py::handle v) { return pkg(row.module).attr(row.factory).attr("create_or_get")(v); };
  // The key's presence decides, not its value: a held None still goes to create_or_get, and the
  // file is not looked at.
  if (has(params, held)) return create_or_get(params[held]);
  if (!has(params, file_key)) return py::none();

  py::str path = py::str(params[file_key]);
  if (truthy(path.attr("startswith")("~"))) {
    // Only the leading "~" stands for the home folder; nothing else changes.
    py::object home = attr("os.path", "expanduser")("~");
    py::object rest = path[py::slice(1, PY_SSIZE_T_MAX, 1)];
    PyObject* joined = PyUnicode_Concat(home.ptr(), rest.ptr());
    if (!joined) throw py::error_already_set();
    path = py::reinterpret_steal<py::str>(joined);
  }
  if (!truthy(attr("os.path", "exists")(path))) return py::none();
  // Step configuration files are UTF-8; a BOM written by an editor is tolerated.
  return create_or_get(read_file(path, "r", "utf-8-sig"));
}

}  // namespace

py::object get_conn_conf(py::handle step) {
  static const ConfRow row{{LOAD, SAVE, JOIN}, 3, "CONN_CONF", "CONN_CONF_FILE", "req_base", "ConnConfFactory"};
  return resolve(step, row);
}

py::object get_model_conf(py::handle step) {
  static const ConfRow row{{NODE_MODEL_BUILD}, 1, "MODEL_CONF", "MODEL_CONF_FILE", "req_def", "ModelConfFactory"};
  return resolve(step, row);
}

}  // namespace mvl::steps
