#include "mvl/step_code.hpp"

#include <string>
#include <unordered_map>

#include "mvl/host.hpp"
#include "mvl/names.hpp"

namespace mvl {

namespace {

py::str plain_text(py::handle v) {
  if (PyUnicode_CheckExact(v.ptr())) return py::reinterpret_borrow<py::str>(v);
  // A copy of the characters the object holds, without calling __str__.
  return py::reinterpret_steal<py::str>(steal(PyUnicode_FromObject(v.ptr())).release());
}

[[noreturn]] void not_text(const char* kind, const char* key, py::handle v, const char* what) {
  type_error(std::string(kind) + " step parameter " + key + " must be " + what + ", got " + type_name(v));
}

// The keys are mostly the callers' literals: each made into a text once,
// found by its pointer and its text compared (a pointer may be a buffer
// used again for another key).
py::handle key_text(const char* key) {
  static auto* made = new std::unordered_map<const char*, PyObject*>();
  PyObject*& text = (*made)[key];
  if (!text || PyUnicode_CompareWithASCIIString(text, key) != 0) Py_XSETREF(text, interned(key));
  return text;
}

bool has_key(py::handle params, const char* key) {
  int r = PySequence_Contains(params.ptr(), key_text(key).ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

void check_text(py::handle params, const char* kind, const char* key) {
  if (has_key(params, key)) (void)step_code_text(params, kind, key);
}

}  // namespace

py::str step_code_text(py::handle params, const char* kind, const char* key) {
  py::object v = item(params, key_text(key));
  if (!PyUnicode_Check(v.ptr())) not_text(kind, key, v, "text (str)");
  return plain_text(v);
}

py::list step_udf_codes(py::handle params) {
  py::object v = item(params, "UDF_DEF_CODE_LIST");
  // A text would be taken one character at a time.
  if (!PyList_Check(v.ptr()) && !PyTuple_Check(v.ptr()))
    not_text("RUN_FORMULA", "UDF_DEF_CODE_LIST", v, "a list of code texts");
  py::list out;
  for (py::handle code : v) {
    if (!PyUnicode_Check(code.ptr()))
      type_error("UDF_DEF_CODE_LIST entries are code texts, got " + type_name(code));
    out.append(plain_text(code));
  }
  return out;
}

void check_step_code(py::handle step) {
  py::object kind_obj = step.attr(name<"step_type">());
  if (!PyUnicode_Check(kind_obj.ptr())) return;
  // Compared without encoding: a kind of any code point is simply no code kind.
  auto is = [&](const char* k) { return PyUnicode_CompareWithASCIIString(kind_obj.ptr(), k) == 0; };
  py::object params = step.attr(name<"step_params">());
  if (params.is_none()) return;
  for (const char* k : {"RUN_CODE", "NODE_RUN_SQL"})
    if (is(k)) check_text(params, k, "CODE_BLOCK");
  if (is("RUN_FORMULA")) {
    check_text(params, "RUN_FORMULA", "FORMULA_EXPRESSION");
    if (has_key(params, "UDF_DEF_CODE_LIST")) (void)step_udf_codes(params);
  }
  if (is("RUN_FILTER")) check_text(params, "RUN_FILTER", "FILTER_EXPRESSION");
}

}  // namespace mvl
