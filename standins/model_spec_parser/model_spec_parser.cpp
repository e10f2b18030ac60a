// ModelSpecParser: the local files that make up a model, as named by its
// configuration file (a JSON object with an optional "artifact_list").
#include <mvl/mvl.hpp>

namespace mvl::model_spec_parser {

namespace {

// Raises FileNotFoundError from the three arguments errno, message and path, so Python callers can
// read errno and filename as on an error from open().
[[noreturn]] void not_found(py::handle path, const char* what) {
  py::object errno_mod = imp("errno");
  PyErr_SetObject(PyExc_FileNotFoundError,
                  py::make_tuple(errno_mod.attr("ENOENT"), py::str(what), path).ptr());
  throw py::error_already_set();
}

// Only stores the path; type and existence are checked when the list is asked for.
void init(py::handle self, py::handle model_conf_path) { self.attr("model_conf_path") = model_conf_path; }

// Only regular files inside the configuration's folder travel: a model file
// list comes from outside and must not pick up other files of the machine.
py::object get_model_artifact_list(py::handle self) {
  py::module_ os = imp("os");
  py::object ospath = os.attr("path");
  py::object given = self.attr("model_conf_path");
  if (!is_str(given))
    type_error("model_conf_path must be str, not " + std::string(Py_TYPE(given.ptr())->tp_name));
  // Links are resolved first, so the folder is that of the real file: a link /a/c.json to
  // /b/c.json makes /b the folder that artifacts must lie in.
  py::object conf = ospath.attr("realpath")(ospath.attr("expanduser")(given));
  if (!truthy(ospath.attr("isfile")(conf))) not_found(given, "Model configuration not found");
  py::object folder = ospath.attr("dirname")(conf);
  // Joining "" ends the prefix with a separator; without it, folder /m/a would also match /m/ab/x.
  py::object prefix = ospath.attr("join")(folder, "");
  py::object spec;
  {
    py::object f = attr("builtins", "open")(conf, "r", py::arg("encoding") = "utf-8");
    try {
      spec = imp("json").attr("load")(f);
    } catch (...) {
      f.attr("close")();
      throw;
    }
    f.attr("close")();
  }
  if (!PyDict_Check(spec.ptr())) value_error("Model configuration " + str(given) + " is not a JSON object");
  py::list out;
  py::set seen;
  out.append(conf);
  seen.add(conf);
  // A missing key and a JSON null both give None here, and the configuration alone is the result.
  py::object entries = spec.attr("get")("artifact_list");
  if (entries.is_none()) return out;
  if (!PyList_Check(entries.ptr()))
    value_error("artifact_list of " + str(given) + " must be a list of paths");
  py::object is_reg = imp("stat").attr("S_ISREG");
  for (py::handle entry : entries) {
    if (!is_str(entry)) value_error("Model artifact " + mvl::repr(entry) + " is not a path");
    // An absolute entry replaces the folder in the join, and ".." or a link may lead out of it, so
    // the check must see the resolved path: in folder /m, "sub/../w.bin" becomes /m/w.bin and
    // passes, "../x" becomes /x and is refused.
    py::object p = ospath.attr("realpath")(ospath.attr("join")(folder, entry));
    if (!truthy(p.attr("startswith")(prefix)))
      value_error("Model artifact " + mvl::repr(entry) + " is outside the model configuration's folder " +
                  str(folder));
    if (!truthy(ospath.attr("exists")(p))) not_found(entry, "Model artifact not found");
    if (!truthy(is_reg(os.attr("stat")(p).attr("st_mode"))))
      value_error("Model artifact " + mvl::repr(entry) + " is not a regular file");
    // Resolved paths make different spellings equal: with /m/c.json as the configuration, the
    // entries "w.bin", "./w.bin" and "c.json" add only /m/w.bin. A negative result means a Python
    // error is pending.
    const int dup = PySequence_Contains(seen.ptr(), p.ptr());
    if (dup < 0) throw py::error_already_set();
    if (dup) continue;
    seen.add(p);
    out.append(p);
  }
  return out;
}

}  // namespace

py::object make_model_spec_parser() {
  ClassBuilder b("ModelSpecParser", mod("model_spec_parser"));
  b.method("__init__", {"self", "model_conf_path"}, impl<&init>);
  b.method("get_model_artifact_list", {"self"}, impl<&get_model_artifact_list>);
  return b.build();
}

}  // namespace mvl::model_spec_parser
