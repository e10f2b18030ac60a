#include "module_path.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace mvl::base_conf {

namespace {
// Any symbol of this library: its address tells the loader's record of us.
void anchor() {}
}  // namespace

py::str module_dir() {
  // Made absolute once (the library does not move; the working folder may).
  static PyObject* dir = nullptr;
  if (dir) return py::reinterpret_borrow<py::str>(dir);
  // The module's __file__ is set only after its init function returns, and
  // the settings object is built inside it; ask the dynamic loader instead.
#ifdef _WIN32
  HMODULE h = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&anchor), &h))
    mvl::system_error("cannot locate the base_conf module file");
  wchar_t buf[32768];
  DWORD n = GetModuleFileNameW(h, buf, 32768);
  if (n == 0) mvl::system_error("cannot locate the base_conf module file");
  py::object file = py::reinterpret_steal<py::object>(PyUnicode_FromWideChar(buf, (Py_ssize_t)n));
  if (!file) throw py::error_already_set();
#else
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&anchor), &info) || !info.dli_fname)
    mvl::system_error("cannot locate the base_conf module file");
  py::object file = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefault(info.dli_fname));
  if (!file) throw py::error_already_set();
#endif
  py::module_ path = mvl::imp("os.path");
  py::str d = path.attr("dirname")(path.attr("abspath")(file));
  dir = d.inc_ref().ptr();
  return d;
}

}  // namespace mvl::base_conf
