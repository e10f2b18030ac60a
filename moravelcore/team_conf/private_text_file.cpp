#include "tc_common.hpp"

namespace mvl::team_conf {

void write_private_text(py::handle path, py::handle text) {
  py::module_ os = mvl::imp("os");
  py::object folder = os.attr("path").attr("dirname")(path);
  py::object name = os.attr("path").attr("basename")(path);
  // mkstemp creates the file exclusively with mode 0600.
  py::tuple made = mvl::attr("tempfile", "mkstemp")(py::arg("prefix") = py::str(".") + name + py::str("."),
                                                    py::arg("suffix") = ".tmp", py::arg("dir") = folder);
  py::object tmp = made[1];
  try {
    py::object f = os.attr("fdopen")(made[0], "w", py::arg("encoding") = "utf-8");
    try {
      f.attr("write")(text);
    } catch (py::error_already_set&) {
      f.attr("close")();
      throw;
    }
    f.attr("close")();
    os.attr("replace")(tmp, path);
  } catch (py::error_already_set&) {
    // The write's own error is the one to report; a temporary file that
    // cannot be removed is left behind.
    try {
      os.attr("unlink")(tmp);
    } catch (py::error_already_set& gone) {
      mvl::catch_only(gone);
    }
    throw;
  }
}

}  // namespace mvl::team_conf
