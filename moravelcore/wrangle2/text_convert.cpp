// TEXT, STR, T, CHAR, UNICHAR, CODE and UNICODE: values as text, and
// characters as code points and back.
#include <cmath>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

// The host's str of a value; a missing value stays missing.
py::object text_of(py::handle v) {
  if (missing_scalar(v)) return py::none();
  if (PyUnicode_CheckExact(v.ptr())) return py::reinterpret_borrow<py::object>(v);
  return steal(PyObject_Str(v.ptr()));
}

// Every element as its text form, missing elements left missing; a single
// value gives a column of row_count rows.
py::object text_twin(py::handle row_count, py::handle col) {
  if (!is_column(col)) {
    py::object index = mvl::range_type()(0, row_count);
    return pd().attr("Series")(text_of(col), py::arg("index") = index, py::arg("dtype") = "O");
  }
  Column c = column_of(col, Need::Any);
  TextOut out(c);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    PyObject* x = c[i];
    if (PyUnicode_CheckExact(x)) {
      Py_INCREF(x);
      out.put(i, x);
    } else if (c.missing(x)) {
      out.missing(i, x);
    } else {
      PyObject* s = PyObject_Str(x);
      if (!s) throw py::error_already_set();
      out.put(i, s);
    }
  }
  return out.finish(true);
}

// T: the text itself, or the empty text for a text that reads as a number
// and for any value that is not text.
py::object t(py::handle v) {
  if (missing_scalar(v)) return py::none();
  if (!PyUnicode_Check(v.ptr())) return py::str("");
  PyObject* f = PyFloat_FromString(v.ptr());
  if (f) {
    Py_DECREF(f);
    return py::str("");
  }
  mvl::clear_only(PyExc_ValueError);
  return py::reinterpret_borrow<py::object>(v);
}

// The character of a code point: an integer (a boolean serves) or a float
// holding a whole number, from 0 to 0x10FFFF. nullptr for a missing code.
PyObject* char_of(PyObject* n, const char* fn) {
  long long code;
  // Floating-point numbers of any type (NumPy's float32 included) are codes
  // when they hold a whole number.
  bool floating = PyFloat_Check(n) || (!PyLong_Check(n) && !PyUnicode_Check(n) &&
                                       mvl::has_attr(n, "__float__") && !mvl::has_attr(n, "__index__"));
  if (floating) {
    double d = mvl::as_double(n);
    if (std::isnan(d)) return nullptr;
    if (!std::isfinite(d) || d != std::floor(d))
      mvl::value_error(std::string(fn) + " needs a whole number as the code, got " +
                       mvl::repr(py::handle(n)));
    code = (d < -1.0 || d > 2e6) ? -1 : (long long)d;
  } else {
    if (missing_scalar(py::handle(n))) return nullptr;
    py::object idx = steal(PyNumber_Index(n));
    int overflow = 0;
    code = PyLong_AsLongLongAndOverflow(idx.ptr(), &overflow);
    if (overflow) code = -1;
  }
  if (code < 0 || code > 0x10FFFF) mvl::value_error("chr() arg not in range(0x110000)");
  PyObject* r = PyUnicode_FromOrdinal((int)code);
  if (!r) throw py::error_already_set();
  return r;
}

py::object chr_row(py::handle n, const char* fn) {
  PyObject* r = char_of(n.ptr(), fn);
  if (!r) return py::none();
  return steal(r);
}

py::object chr_twin(py::handle col, const char* fn) {
  if (!is_column(col)) {
    PyObject* r = char_of(col.ptr(), fn);
    if (!r) return py::none();
    return steal(r);
  }
  Column c = column_of(col, Need::Any);
  TextOut out(c);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    PyObject* r = char_of(c[i], fn);
    if (r)
      out.put(i, r);
    else
      out.missing(i, c[i]);
  }
  return out.finish(true);
}

py::object code(py::handle t) {
  if (text_none(t, "t")) return py::none();
  Py_ssize_t n = PyUnicode_GET_LENGTH(t.ptr());
  if (n == 0)
    mvl::value_error("only single character unicode strings can be converted to Py_UCS4, got length 0");
  return py::int_((long)PyUnicode_READ_CHAR(t.ptr(), 0));
}

const bool text_convert_registered = register_bodies({
    {"mvl_text", impl<+[](py::handle x, py::handle /*format_ignored*/) { return text_of(x); }>},
    {"mvl_text_fast", impl<+[](py::handle /*engine*/, py::handle row_count, py::handle col,
                               py::handle /*format_ignored*/) { return text_twin(row_count, col); }>},
    {"mvl_str", impl<&text_of>},
    {"mvl_str_fast", impl<+[](py::handle /*engine*/, py::handle row_count, py::handle col) {
       return text_twin(row_count, col);
     }>},
    {"mvl_t", impl<&t>},
    {"mvl_char", impl<+[](py::handle n) { return chr_row(n, "CHAR"); }>},
    {"mvl_char_fast", impl<+[](py::handle, py::handle, py::handle col) { return chr_twin(col, "CHAR"); }>},
    {"mvl_unichar", impl<+[](py::handle n) { return chr_row(n, "UNICHAR"); }>},
    {"mvl_unichar_fast",
     impl<+[](py::handle, py::handle, py::handle col) { return chr_twin(col, "UNICHAR"); }>},
    {"mvl_code", impl<&code>},
    {"mvl_unicode", impl<&code>},
});

}  // namespace
}  // namespace mvl::wrangle2
