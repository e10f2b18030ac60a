#include "mvl/files.hpp"

#include "mvl/host.hpp"

namespace mvl {

namespace {

py::module_ os_mod() { return py::module_::import("os"); }

// A clean-up step on a failure path (`call` returns a new reference or
// nullptr, as the C API does): its own ordinary failure is passed over for
// the error already in flight; an interrupt, exit or memory error replaces it.
template <class Call>
void cleanup(Call&& call) {
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyObject* r = call();
  if (!r) {
    if (must_pass_type(PyErr_Occurred())) {
      Py_XDECREF(t);
      Py_XDECREF(v);
      Py_XDECREF(tb);
      throw py::error_already_set();
    }
    PyErr_Clear();
  }
  Py_XDECREF(r);
  PyErr_Restore(t, v, tb);
}

void close_quietly(py::handle f) {
  cleanup([&] { return PyObject_CallMethod(f.ptr(), "close", nullptr); });
}

void os_call_quietly(py::handle os, const char* name, py::handle a, py::handle b = {}) {
  cleanup([&] {
    return b ? PyObject_CallMethod(os.ptr(), name, "OO", a.ptr(), b.ptr())
             : PyObject_CallMethod(os.ptr(), name, "O", a.ptr());
  });
}

py::object create_flags(py::handle os) {
  py::object flags = os.attr("O_WRONLY") | os.attr("O_CREAT") | os.attr("O_EXCL");
  // Not inherited by programs started meanwhile; no newline translation of
  // the descriptor where the C library has text mode.
  for (const char* name : {"O_CLOEXEC", "O_NOINHERIT", "O_BINARY"})
    if (py::object f = attr_or_null(os, name)) flags = flags | f;
  return flags;
}

// Opens a new file beside `target` under a name nobody else holds:
// "." + the target's name + random hex + ".tmp". Returns (fd, path).
std::pair<py::object, py::object> open_temporary(py::handle os, py::handle target, int mode) {
  py::object path = os.attr("path");
  py::object folder = path.attr("dirname")(target);
  py::str base = path.attr("basename")(target);
  py::object flags = create_flags(os);
  for (int attempt = 0; attempt < 100; ++attempt) {
    py::str hex = os.attr("urandom")(6).attr("hex")();
    py::object tmp = path.attr("join")(folder, py::str(".") + base + py::str(".") + hex + py::str(".tmp"));
    try {
      return {os.attr("open")(tmp, flags, mode), tmp};
    } catch (py::error_already_set& e) {
      catch_only(e, PyExc_FileExistsError);
    }
  }
  py::object err = py::reinterpret_borrow<py::object>(PyExc_FileExistsError)(
      py::module_::import("errno").attr("EEXIST"), "No usable temporary file name found");
  PyErr_SetObject(PyExc_FileExistsError, err.ptr());
  throw py::error_already_set();
}

py::object open_file(py::handle path, const char* mode, const char* encoding) {
  // Looked up where a test or a host patches it.
  py::object open = py::module_::import("builtins").attr("open");
  if (encoding) return open(path, mode, py::arg("encoding") = encoding);
  return open(path, mode);
}

py::object read_open(const py::object& f) {
  py::object data;
  try {
    data = f.attr("read")();
  } catch (...) {
    close_quietly(f);
    throw;
  }
  f.attr("close")();
  return data;
}

}  // namespace

void write_private(py::handle path, py::handle data, const PrivateWrite& how) {
  const bool text = PyUnicode_Check(data.ptr());
  if (!text && !PyObject_CheckBuffer(data.ptr()))
    type_error("data must be str or bytes-like, not " + type_name(data));
  py::module_ os = os_mod();
  py::object target = os.attr("fsdecode")(path);
  auto [fd, tmp] = open_temporary(os, target, how.mode);
  py::object f;          // the file object, which owns the descriptor once made
  bool fd_open = true;   // the descriptor, before the file object takes it
  try {
    if (text && how.encoding)
      f = os.attr("fdopen")(fd, "w", py::arg("encoding") = how.encoding);
    else
      f = os.attr("fdopen")(fd, text ? "w" : "wb");
    fd_open = false;
    f.attr("write")(data);
    f.attr("flush")();
    os.attr("fsync")(f.attr("fileno")());
    py::object written = std::move(f);
    written.attr("close")();
    if (how.final_mode >= 0) os.attr("chmod")(tmp, how.final_mode);
    if (how.replace)
      os.attr("replace")(tmp, target);
    else
      os.attr("link")(tmp, target);  // fails when anything stands at the target
  } catch (...) {
    if (f)
      close_quietly(f);
    else if (fd_open)
      os_call_quietly(os, "close", fd);
    // A read-only file cannot be removed on every system.
    if (how.final_mode >= 0) os_call_quietly(os, "chmod", tmp, py::int_(0600));
    os_call_quietly(os, "unlink", tmp);
    throw;
  }
  // The file stands at the target now; only its second name goes.
  if (!how.replace) os_call_quietly(os, "unlink", tmp);
}

py::object read_file(py::handle path, const char* mode, const char* encoding) {
  return read_open(open_file(path, mode, encoding));
}

py::object read_file_if_exists(py::handle path, const char* mode, const char* encoding) {
  py::object f;
  try {
    f = open_file(path, mode, encoding);
  } catch (py::error_already_set& e) {
    catch_only(e, PyExc_FileNotFoundError);
    return py::object();
  }
  return read_open(f);
}

void make_private_dir(py::handle path) {
  py::module_ os = os_mod();
  py::object ospath = os.attr("path");
  py::object p = os.attr("fspath")(path);
  if (truthy(ospath.attr("isdir")(p))) return;
  // As os.makedirs walks it, but every folder made here gets 0700, not only
  // the last one.
  py::tuple parts = ospath.attr("split")(p);
  py::object head = parts[0], tail = parts[1];
  if (!truthy(tail)) {
    parts = ospath.attr("split")(head);
    head = parts[0];
    tail = parts[1];
  }
  if (truthy(head) && truthy(tail) && !truthy(ospath.attr("exists")(head))) make_private_dir(head);
  try {
    os.attr("mkdir")(p, 0700);
  } catch (py::error_already_set& e) {
    // Made meanwhile by another thread or process of the same user.
    catch_only(e, PyExc_FileExistsError);
    if (!truthy(ospath.attr("isdir")(p))) throw;
  }
}

void private_dir(py::handle path) {
  make_private_dir(path);
  // Windows keeps access lists, not these bits.
  if (eq(py::module_::import("os").attr("name"), py::str("nt"))) return;
  py::module_ os = os_mod();
  py::object st_mode = os.attr("stat")(path).attr("st_mode");
  long bits = (long)as_index(py::module_::import("stat").attr("S_IMODE")(st_mode));
  if (bits & 077) os.attr("chmod")(path, bits & 0700);
}

}  // namespace mvl
