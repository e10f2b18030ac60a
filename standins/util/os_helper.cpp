/*
 * Answers questions about the running system from Python's sys module and, on Windows, hides a
 * file through ctypes. The platform text is read again on each call, so nothing is cached.
 */
#include "os_helper.hpp"

namespace mvl::util {

namespace {

std::string platform() { return py::cast<std::string>(mvl::attr("sys", "platform")); }

// The real platform decides, not a patched is_windows(): ctypes.windll exists
// only on Windows.
py::object make_windows_file_hidden(py::handle path) {
  if (platform() != "win32") return py::none();
  py::module_ ctypes = imp("ctypes");
  // use_last_error makes ctypes keep its own copy of the error code, which get_last_error reads
  // below.
  py::object k32 = ctypes.attr("WinDLL")("kernel32", py::arg("use_last_error") = true);
  const long FILE_ATTRIBUTE_HIDDEN = 0x02;
  py::object ok = k32.attr("SetFileAttributesW")(path, FILE_ATTRIBUTE_HIDDEN);
  if (!truthy(ok)) {
    // WinError builds the exception and returns it without raising, so it is set by hand with its
    // own type.
    py::object err = ctypes.attr("WinError")(ctypes.attr("get_last_error")());
    PyErr_SetObject((PyObject*)Py_TYPE(err.ptr()), err.ptr());
    throw py::error_already_set();
  }
  return py::none();
}

py::object on_windows() { return py::bool_(platform() == "win32"); }
py::object on_mac() { return py::bool_(platform() == "darwin"); }
// A prefix match, so a text such as "linux2" counts too.
py::object on_linux() { return py::bool_(platform().rfind("linux", 0) == 0); }

py::object get_windows_build_number() {
  PyObject* get = PyObject_GetAttrString(imp("sys").ptr(), "getwindowsversion");
  // Off Windows, sys has no getwindowsversion; that missing attribute is what turns into None.
  if (!get && clear_only(PyExc_AttributeError)) return py::none();
  return steal(get)().attr("build");
}

}  // namespace

py::object make_os_helper() {
  return ClassBuilder("OSHelper", mod("util"))
      .static_method("is_windows", {}, impl<&on_windows>)
      .static_method("is_mac", {}, impl<&on_mac>)
      .static_method("is_linux", {}, impl<&on_linux>)
      .static_method("make_windows_file_hidden", {"path"}, impl<&make_windows_file_hidden>)
      .static_method("get_windows_build_number", {}, impl<&get_windows_build_number>)
      .build();
}

}  // namespace mvl::util
