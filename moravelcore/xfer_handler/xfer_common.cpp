/*
 * Holds the text, logging and comparison helpers that the transfer directions share. The text
 * helpers call the Python C API directly for str and fall back to the object's own methods for
 * other types. Before a loop over many files, a transfer builds the path context, the record index
 * and the debug writer once, then uses them for each file. The index and the comparison together
 * decide which files are skipped as unmodified.
 */
#include "xfer_common.hpp"

namespace mvl::xfer_handler {

namespace {

// Subclasses of float are left out because they may define their own subtraction, which the
// general way below respects.
bool exact_float(py::handle o) { return PyFloat_CheckExact(o.ptr()); }

}  // namespace

py::object replace(py::handle s, py::handle old, py::handle repl, Py_ssize_t count) {
  if (PyUnicode_Check(s.ptr()) && PyUnicode_Check(old.ptr()) && PyUnicode_Check(repl.ptr()))
    return steal(PyUnicode_Replace(s.ptr(), old.ptr(), repl.ptr(), count));
  return s.attr("replace")(old, repl, count);
}

py::object replace(py::handle s, const char* old, const char* repl, Py_ssize_t count) {
  return replace(s, py::str(old), py::str(repl), count);
}

namespace {
const py::str& interned(const char* t) {
  // Kept for the life of the process, as the host keeps interned texts.
  return *new py::str(py::reinterpret_steal<py::str>(PyUnicode_InternFromString(t)));
}
}  // namespace

const py::str& text_slash() {
  // Made at the first call and shared by later ones, so per-file rules do not build the same
  // one-character text again and again.
  static const py::str& s = interned("/");
  return s;
}
const py::str& text_backslash() {
  static const py::str& s = interned("\\");
  return s;
}
const py::str& text_empty() {
  static const py::str& s = interned("");
  return s;
}

bool startswith(py::handle s, const char* prefix) {
  if (PyUnicode_Check(s.ptr())) {
    // The two separators, by far the usual prefixes here, reuse the shared texts; another prefix
    // gets a new str for the call.
    py::str p = prefix[0] == '/' && !prefix[1]
                    ? text_slash()
                    : (prefix[0] == '\\' && !prefix[1] ? text_backslash() : py::str(prefix));
    // The last argument picks the end to compare: -1 is the start of the text, 1 would be its end.
    Py_ssize_t r = PyUnicode_Tailmatch(s.ptr(), p.ptr(), 0, PY_SSIZE_T_MAX, -1);
    if (r < 0) throw py::error_already_set();
    return r == 1;
  }
  return truthy(s.attr("startswith")(prefix));
}

py::object tail(py::handle s, Py_ssize_t from) {
  // An end past the text is cut to its length, and a start at or past it gives an empty text, so
  // tail of "/" from 1 is "".
  if (PyUnicode_Check(s.ptr())) return steal(PyUnicode_Substring(s.ptr(), from, PY_SSIZE_T_MAX));
  return s[py::slice(from, PY_SSIZE_T_MAX, 1)];
}

py::object concat(py::handle a, py::handle b) { return steal(PyNumber_Add(a.ptr(), b.ptr())); }

py::object local_path_module() {
  return is_windows() ? mvl::loaded("ntpath") : mvl::loaded("os").attr("path");
}

// Looks the platform and its join up once, so a loop can pass them to the path rules for each
// file.
PathCtx path_ctx() {
  bool w = is_windows();
  py::object pm = w ? mvl::loaded("ntpath") : mvl::loaded("os").attr("path");
  return PathCtx{w, pm.attr("join")};
}

DebugLines::DebugLines(py::handle self) {
  py::object logger = self.attr("logger");
  debug_ = logger.attr("debug");
  // 10 is the DEBUG level of Python's logging. It is asked once, so a level changed during a loop
  // is not noticed until the next writer is made.
  on_ = truthy(logger.attr("isEnabledFor")(10));
}

void DebugLines::line(const char* prefix, py::handle value) {
  // The message is built only when it will be wanted, which spares two texts and a join for each
  // file of a long list.
  if (on_) debug_(concat(py::str(prefix), py::str(value)));
}

py::dict first_record_index(py::handle status_list) {
  py::dict index;
  // A listing that is None gives an empty index, so each file looks new and is transferred.
  if (status_list.is_none()) return index;
  py::str name("file_path");
  SignalCheck interrupts;
  for (py::handle rec : status_list) {
    interrupts.tick();
    py::object path = get(rec, name);
    // Keeps the first record when a path occurs twice, and returns null only on an error, such as
    // a path that cannot be hashed.
    if (!PyDict_SetDefault(index.ptr(), path.ptr(), rec.ptr())) throw py::error_already_set();
  }
  return index;
}

bool unchanged(py::handle size, py::handle epoch, py::handle target_record) {
  static PyObject* k_size = PyUnicode_InternFromString("file_size");
  static PyObject* k_epoch = PyUnicode_InternFromString("file_epoch");
  py::object t_size = get(target_record, py::reinterpret_borrow<py::str>(k_size));
  int same = PyObject_RichCompareBool(size.ptr(), t_size.ptr(), Py_EQ);
  if (same < 0) throw py::error_already_set();
  if (!same) return false;
  py::object t_epoch = get(target_record, py::reinterpret_borrow<py::str>(k_epoch));
  if (exact_float(epoch) && exact_float(t_epoch)) {
    double d = PyFloat_AS_DOUBLE(epoch.ptr()) - PyFloat_AS_DOUBLE(t_epoch.ptr());
    return (d < 0 ? -d : d) < 0.0001;
  }
  // Other number types, such as int, take this way through Python's own operators. A time of None
  // fails here with a TypeError instead of counting as changed.
  py::object diff = steal(PyNumber_Subtract(epoch.ptr(), t_epoch.ptr()));
  py::object mag = steal(PyNumber_Absolute(diff.ptr()));
  py::float_ bound(0.0001);
  int lt = PyObject_RichCompareBool(mag.ptr(), bound.ptr(), Py_LT);
  if (lt < 0) throw py::error_already_set();
  return lt == 1;
}

void log_debug(py::handle self, py::handle text) { self.attr("logger").attr("debug")(text); }

void log_debug(py::handle self, const char* prefix, py::handle value) {
  log_debug(self, concat(py::str(prefix), py::str(value)));
}

void log_warning(py::handle self, const char* prefix, py::handle value) {
  self.attr("logger").attr("warning")(concat(py::str(prefix), py::str(value)));
}

std::string node_message(py::handle op_result, const char* fallback) {
  py::object msg = op_result.attr("msg");
  if (mvl::is_str(msg) && py::len(msg) > 0) return mvl::str(msg);
  if (!msg.is_none()) return mvl::str(msg);
  // Reached when msg is None. A status of 500 would give "Worker Node could not copy the files
  // (status 500)".
  return std::string(fallback) + " (status " + mvl::str(op_result.attr("status")) + ")";
}

}  // namespace mvl::xfer_handler
