// CSV and JSON exports of the working table, written to a temporary file
// beside the target and moved onto it.
#include "export_ops.hpp"

namespace mvl::wbkm {

py::str create_temp_beside(py::handle target) {
  py::object os = this_module()("os");
  // target + ".tmp" fails for None with the host's own type error
  PyObject* base = PyNumber_Add(target.ptr(), py::str(".").ptr());
  if (!base) throw py::error_already_set();
  py::object stem = py::reinterpret_steal<py::object>(base);
  const int flags = static_cast<int>(as_index(os.attr("O_WRONLY")) | as_index(os.attr("O_CREAT")) |
                                     as_index(os.attr("O_EXCL")));
  py::object uuid4 = mvl::attr("uuid", "uuid4");
  for (int attempt = 0;; ++attempt) {
    py::str tmp =
        stem + py::str(uuid4().attr("hex")).attr("__getitem__")(py::slice(0, 12, 1)) + py::str(".tmp");
    try {
      // 0o666 under the umask: the target gets the mode a plain write gives
      py::object fd = os.attr("open")(tmp, flags, 0666);
      os.attr("close")(fd);
      return tmp;
    } catch (py::error_already_set& e) {
      catch_only(e, PyExc_FileExistsError);
      if (attempt >= 16) throw;
    }
  }
}

void replace_onto(py::handle tmp, py::handle target) { this_module()("os").attr("replace")(tmp, target); }

void discard_temp(py::handle tmp) {
  if (!tmp || tmp.is_none()) return;
  try {
    this_module()("os").attr("unlink")(tmp);
  } catch (py::error_already_set& e) {
    catch_only(e);
  }
}

namespace {

py::object export_file(py::handle self, py::handle path, bool csv) {
  const char* kind = csv ? "csv" : "json";
  self.attr("add_sys_log_success")(py::str(std::string("Saving ") + kind + " to " + text(path)));
  py::object tmp = py::none();
  try {
    tmp = create_temp_beside(path);
    py::object df = self.attr("wbk").attr("df");
    if (csv)
      df.attr("to_csv")(tmp, py::arg("index") = false, py::arg("encoding") = "utf-8");
    else
      df.attr("to_json")(tmp);
    replace_onto(tmp, path);
    std::string done = std::string("Completed saving to ") + kind;
    logger(self).attr("debug")(done);
    return this_module()("OPResult")(py::arg("msg") = done, py::arg("success") = true);
  } catch (py::error_already_set& e) {
    discard_temp(tmp);  // whatever the error, interrupts too
    catch_only(e);
    Handling h(e);
    std::string failed = std::string("Could not save to ") + kind;
    logger(self).attr("error")(failed, py::arg("exc_info") = true);
    return op_exc(failed.c_str());
  }
}

}  // namespace

py::object export_to_csv(py::handle self, py::handle path) { return export_file(self, path, true); }
py::object export_to_json(py::handle self, py::handle path) { return export_file(self, path, false); }

}  // namespace mvl::wbkm
