// CSV and JSON exports of the working table, written to a temporary file
// beside the target and moved onto it.
#include <mvl/files.hpp>

#include "export_ops.hpp"

namespace mvl::wbkm {

namespace {

py::object export_file(py::handle self, py::handle path, bool csv) {
  const char* kind = csv ? "csv" : "json";
  self.attr("add_sys_log_success")(py::str(std::string("Saving ") + kind + " to " + text(path)));
  try {
    py::object df = self.attr("wbk").attr("df");
    mvl::write_fresh(path, [&](mvl::FreshFile& fresh) {
      if (csv)
        df.attr("to_csv")(fresh.path(), py::arg("index") = false, py::arg("encoding") = "utf-8");
      else
        df.attr("to_json")(fresh.path());
    });
    std::string done = std::string("Completed saving to ") + kind;
    logger(self).attr("debug")(done);
    return this_module()("OPResult")(py::arg("msg") = done, py::arg("success") = true);
  } catch (py::error_already_set& e) {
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
