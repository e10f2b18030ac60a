/*
 * Works on the source text a step carries, and applies small fixed renamings to type and column
 * names. Finding a function's name takes two stages: get_method_name_in_code has
 * remove_code_comments drop the comments first, then searches what is left for "def " and tests
 * each candidate with is_valid_method_name. Positions are code point indexes throughout, so Text
 * and the CPython calls can share them. A failed CPython call is rethrown as the pending Python
 * exception.
 */
#include "step_code_text.hpp"

namespace mvl::steps {

namespace {

// str.strip()/lstrip() whitespace, read straight from the code points.
struct Text {
  // Borrowed, like data below: the view holds no reference, so the str must outlive it. The object
  // must really be a str, since the macros in the constructor do not report a wrong type.
  PyObject* s;
  int kind;
  const void* data;
  Py_ssize_t len;
  explicit Text(PyObject* o)
      : s(o), kind(PyUnicode_KIND(o)), data(PyUnicode_DATA(o)), len(PyUnicode_GET_LENGTH(o)) {}
  Py_UCS4 at(Py_ssize_t i) const { return PyUnicode_READ(kind, data, i); }
  bool space(Py_ssize_t i) const { return Py_UNICODE_ISSPACE(at(i)); }
};

py::object substr(PyObject* s, Py_ssize_t b, Py_ssize_t e) {
  PyObject* r = PyUnicode_Substring(s, b, e);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

// The range is half-open; one that is all blank shrinks to b == e and gives an empty text.
py::object stripped(PyObject* s, Py_ssize_t b, Py_ssize_t e) {
  Text t(s);
  while (b < e && t.space(b)) ++b;
  while (e > b && t.space(e - 1)) --e;
  return substr(s, b, e);
}

bool ascii_word_start(Py_UCS4 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool ascii_word(Py_UCS4 c) { return ascii_word_start(c) || (c >= '0' && c <= '9'); }

}  // namespace

py::object remove_code_comments(py::handle code) {
  // None fails with the host's own AttributeError.
  if (code.is_none()) py::object(code.attr("splitlines"));
  PyObject* lines_raw = PyUnicode_Splitlines(code.ptr(), 0);
  if (!lines_raw) throw py::error_already_set();
  py::list lines = py::reinterpret_steal<py::list>(lines_raw);
  py::list parts;
  py::str nl("\n");
  for (py::handle line : lines) {
    Text t(line.ptr());
    Py_ssize_t b = 0;
    while (b < t.len && t.space(b)) ++b;
    if (b < t.len && t.at(b) == '#') continue;
    // FindChar gives -1 for no match, which keeps the line to its end, and -2 for an error. In "
    // x = 1  # one", b is 2 and hash is 9.
    Py_ssize_t hash = PyUnicode_FindChar(line.ptr(), '#', b, t.len, 1);
    if (hash == -2) throw py::error_already_set();
    parts.append(substr(line.ptr(), b, hash >= 0 ? hash : t.len));
    parts.append(nl);
  }
  PyObject* r = PyUnicode_Join(py::str("").ptr(), parts.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

bool is_valid_method_name(py::handle name) {
  if (name.is_none() || !PyUnicode_Check(name.ptr())) return false;
  Text t(name.ptr());
  // Full match of [a-zA-Z_][a-zA-Z0-9_]+: two characters at least.
  if (t.len < 2 || !ascii_word_start(t.at(0))) return false;
  for (Py_ssize_t i = 1; i < t.len; ++i)
    if (!ascii_word(t.at(i))) return false;
  return true;
}

py::object get_method_name_in_code(py::handle code, bool can_start_with_underscore) {
  py::object block = remove_code_comments(code);
  PyObject* b = block.ptr();
  Py_ssize_t n = PyUnicode_GET_LENGTH(b);
  py::object method_name = py::str("");
  if (n == 0) return method_name;
  py::str def_kw("def ");
  Py_ssize_t def_index = 0;
  int passes = 0;
  while (true) {
    // Bounds the scan by passes, not characters, whatever the text holds.
    if (++passes > 1000) system_error("Could not exit loop..");
    def_index = PyUnicode_Find(b, def_kw.ptr(), def_index, n, 1);
    if (def_index == -2) throw py::error_already_set();
    if (def_index < 0) break;
    Py_ssize_t bracket = PyUnicode_FindChar(b, '(', def_index, n, 1);
    if (bracket == -2) throw py::error_already_set();
    if (bracket < 0) break;
    // The 4 is the length of "def ". For "def add_flag(df):" def_index is 0 and bracket is 12, so
    // the range 4 to 12 gives "add_flag".
    method_name = stripped(b, def_index + 4, bracket);
    // The validity test must come first: it rejects an empty name, which has no character for
    // at(0) to read.
    if (!is_valid_method_name(method_name) ||
        (!can_start_with_underscore && Text(method_name.ptr()).at(0) == '_')) {
      ++def_index;
      continue;
    }
    break;
  }
  return method_name;
}

py::object get_developer_friendly_type(py::handle data_type) {
  if (PyUnicode_Check(data_type.ptr())) {
    static const std::pair<const char*, const char*> kMap[] = {
        {"Text", "String"}, {"Decimal", "Double"}, {"Date Time", "DateTime"}};
    // The comparison is exact, case included, so "text" is not mapped to "String".
    for (auto& [from, to] : kMap)
      if (PyUnicode_CompareWithASCIIString(data_type.ptr(), from) == 0) return py::str(to);
  }
  return py::reinterpret_borrow<py::object>(data_type);
}

py::object rename_col_for_spark(py::handle col_name) {
  // Host str methods: a non-text name fails with the host's AttributeError.
  if (truthy(col_name.attr("startswith")("Unnamed: ")))
    return col_name.attr("replace")("Unnamed: ", "_c");
  return py::reinterpret_borrow<py::object>(col_name);
}

}  // namespace mvl::steps
