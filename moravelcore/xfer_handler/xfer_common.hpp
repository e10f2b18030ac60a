// What the transfer handlers share: host text operations, the platform's
// path module, the skip rule and logging.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::xfer_handler {

// str methods with the host's own results and errors: the C API when every
// argument is a str, the method itself otherwise (so None fails as it would).
py::object replace(py::handle s, py::handle old, py::handle repl, Py_ssize_t count = -1);
py::object replace(py::handle s, const char* old, const char* repl, Py_ssize_t count = -1);
bool startswith(py::handle s, const char* prefix);
py::object tail(py::handle s, Py_ssize_t from);  // s[from:]
py::object concat(py::handle a, py::handle b);   // a + b

// What the per-file rules of one transfer need of the platform, asked once
// per transfer instead of once per file.
struct PathCtx {
  bool windows;
  py::object join;  // the platform's path join
};
PathCtx path_ctx();

// f(a, b) through vectorcall: per-file calls skip pybind11's argument packing.
inline py::object call2(py::handle f, py::handle a, py::handle b) {
  PyObject* args[] = {a.ptr(), b.ptr()};
  PyObject* r = PyObject_Vectorcall(f.ptr(), args, 2, nullptr);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

// Interned texts for the per-file rules.
const py::str& text_slash();
const py::str& text_backslash();
const py::str& text_empty();

// Attribute names of the status records, made once per loop.
struct RecordNames {
  py::str file_path{"file_path"}, file_size{"file_size"}, file_epoch{"file_epoch"};
};
inline py::object get(py::handle o, const py::str& name) {
  PyObject* v = PyObject_GetAttr(o.ptr(), name.ptr());
  if (!v) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(v);
}

// Debug lines of a loop: the logger's level is asked once, as each call
// would ask it.
class DebugLines {
 public:
  explicit DebugLines(py::handle self);
  void line(const char* prefix, py::handle value);
  bool on() const { return on_; }

 private:
  py::object debug_;
  bool on_;
};
// The path module of the machine as util.OSHelper reports it: ntpath on
// Windows, the host's os.path elsewhere.
py::object local_path_module();

// Target records by path, the first record of each path kept: the skip rule
// looks a mapped path up once instead of scanning the listing. A listing that
// holds nothing gives an empty index.
py::dict first_record_index(py::handle status_list);
// The skip rule's comparison: equal size and modification times less than
// 0.0001 s apart.
bool unchanged(py::handle size, py::handle epoch, py::handle target_record);

void log_debug(py::handle self, py::handle text);
void log_debug(py::handle self, const char* prefix, py::handle value);
void log_warning(py::handle self, const char* prefix, py::handle value);

// The node's message of a failed result, for an error text.
std::string node_message(py::handle op_result, const char* fallback);

}  // namespace mvl::xfer_handler
