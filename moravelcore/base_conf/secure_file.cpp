#include "secure_file.hpp"

namespace mvl::base_conf {

namespace {

void write_secure(py::handle path, py::handle data, const mvl::PrivateWrite& how) {
  py::object folder = mvl::imp("os.path").attr("dirname")(path);
  // The folder holds the settings' passwords and tokens too.
  if (py::bool_(folder)) mvl::private_dir(folder);
  mvl::write_private(path, data, how);
}

}  // namespace

void write_file_secure(py::handle path, py::handle data) { write_secure(path, data, {}); }

void copy_file_secure(py::handle src, py::handle dst) {
  mvl::PrivateWrite how;
  how.replace = false;
  try {
    write_secure(dst, mvl::read_file(src), how);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_FileExistsError);
    // A dangling link is no file of the user's: replaced, as before.
    if (!py::bool_(mvl::imp("os.path").attr("exists")(dst))) write_file_secure(dst, mvl::read_file(src));
  }
}

void settings_file_error(const std::string& msg, py::handle cause) {
  py::object exc = py::reinterpret_borrow<py::object>(PyExc_RuntimeError)(msg);
  if (cause) {
    exc.attr("__cause__") = cause;
    exc.attr("__suppress_context__") = true;
  }
  PyErr_SetObject(PyExc_RuntimeError, exc.ptr());
  throw py::error_already_set();
}

void check_settings_file(py::handle path) {
  py::module_ os_path = mvl::imp("os.path");
  if (!py::bool_(os_path.attr("exists")(path))) return;  // the caller's own missing-file error applies
  if (py::bool_(os_path.attr("isdir")(path)))
    settings_file_error(mvl::str(path) + " is a folder, not a file", {});
  // A pipe or device would block the reader or feed it endless input.
  if (!py::bool_(os_path.attr("isfile")(path)))
    settings_file_error(mvl::str(path) + " is not a regular file", {});
  try {
    mvl::imp("builtins").attr("open")(path, "rb").attr("close")();
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_OSError);
    py::object why = e.value().attr("strerror");
    settings_file_error(
        mvl::str(path) + " cannot be read: " + (why.is_none() ? mvl::str(e.value()) : mvl::str(why)),
        e.value());
  }
}

}  // namespace mvl::base_conf
