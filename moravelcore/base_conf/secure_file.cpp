#include "secure_file.hpp"

namespace mvl::base_conf {

void write_file_secure(py::handle path, py::handle data) {
  py::module_ os = mvl::imp("os");
  py::module_ os_path = mvl::imp("os.path");
  py::object folder = os_path.attr("dirname")(path);
  if (!py::bool_(folder)) folder = py::str(".");
  py::object base = os_path.attr("basename")(path);
  // mkstemp creates the file with mode 0600 and O_EXCL.
  py::tuple made = mvl::imp("tempfile").attr("mkstemp")(py::arg("prefix") = py::str(".") + base + py::str("."),
                                                        py::arg("suffix") = ".tmp", py::arg("dir") = folder);
  py::object fd = made[0], tmp = made[1];
  bool open = true;
  try {
    py::object view = py::reinterpret_steal<py::object>(PyMemoryView_FromObject(data.ptr()));
    if (!view) throw py::error_already_set();
    Py_ssize_t total = py::len(view), done = 0;
    while (done < total) {
      py::object chunk = view[py::slice(done, total, 1)];
      py::object wrote = os.attr("write")(fd, chunk);
      Py_ssize_t n = PyNumber_AsSsize_t(wrote.ptr(), PyExc_OverflowError);
      if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
      done += n;
    }
    os.attr("fsync")(fd);
    open = false;
    os.attr("close")(fd);
    os.attr("replace")(tmp, path);
  } catch (py::error_already_set&) {
    // Leave the old file as it was and no temporary file behind.
    // pybind11 has fetched the error already: the host may be called. A
    // failed clean-up is passed over for the first failure, unless it is
    // one of the errors that always pass through.
    if (open) {
      PyObject* r = PyObject_CallMethod(os.ptr(), "close", "O", fd.ptr());
      if (!r) mvl::clear_only();
      Py_XDECREF(r);
    }
    PyObject* r = PyObject_CallMethod(os.ptr(), "unlink", "O", tmp.ptr());
    if (!r) mvl::clear_only();
    Py_XDECREF(r);
    throw;
  }
}

void copy_file_secure(py::handle src, py::handle dst) {
  py::object f = mvl::imp("io").attr("open")(src, "rb");
  py::object data;
  try {
    data = f.attr("read")();
  } catch (py::error_already_set&) {
    f.attr("close")();
    throw;
  }
  f.attr("close")();
  write_file_secure(dst, data);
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
