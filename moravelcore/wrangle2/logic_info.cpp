// ISBLANK, ISTEXT, ISNONTEXT, ISLOGICAL, ISERR, ISERROR, TYPE, NA and IFNA:
// what kind of value a formula sees, and standing in for missing values.
#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "text_arrow.hpp"
#include "text_column.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

// Blank: missing, or the empty text.
bool blank(py::handle v) {
  if (PyUnicode_Check(v.ptr())) return PyUnicode_GET_LENGTH(v.ptr()) == 0;
  return missing_scalar(v);
}

py::object isblank(py::handle t) { return py::bool_(blank(t)); }

py::object isblank_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  if (!is_column(col)) return py::bool_(blank(col));
  py::object dtype = col.attr("dtype");
  if (!is_object_dtype(dtype) && !is_text_dtype(dtype)) return pd().attr("isna")(col);
  Column c = column_of(col, Need::Any);
  Column shape = c;
  shape.nullable = false;
  BoolOut out(shape);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    PyObject* x = c[i];
    out.put(i, PyUnicode_Check(x) ? PyUnicode_GET_LENGTH(x) == 0 : c.missing(x));
  }
  return out.finish();
}

// A logical value: the host's bool or NumPy's bool_.
bool logical(PyObject* x, PyObject* np_bool) {
  if (PyBool_Check(x)) return true;
  int r = PyObject_IsInstance(x, np_bool);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

py::object islogical(py::handle x) {
  py::object np_bool = np().attr("bool_");
  return py::bool_(logical(x.ptr(), np_bool.ptr()));
}

// Row by row, as the row-wise form answers each value.
py::object islogical_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle x) {
  py::object np_bool = np().attr("bool_");
  if (!is_column(x)) return py::bool_(logical(x.ptr(), np_bool.ptr()));
  Column c = column_of(x, Need::Any);
  Column shape = c;
  shape.nullable = false;
  BoolOut out(shape);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < c.n; ++i) {
    interrupts.tick();
    out.put(i, logical(c[i], np_bool.ptr()));
  }
  return out.finish();
}

py::object type_name(py::handle t) { return py::type::of(t).attr("__name__"); }

py::object ifna(py::handle value, py::handle value_if_none) {
  return py::reinterpret_borrow<py::object>(missing_scalar(value) ? value_if_none : value);
}

// A single float, or a whole number (not a truth) that a float64 holds
// exactly.
bool exact_float_fill(py::handle fill) {
  if (PyFloat_CheckExact(fill.ptr())) return true;
  if (!PyLong_CheckExact(fill.ptr())) return false;
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(fill.ptr(), &overflow);
  if (overflow == 0 && v == -1 && PyErr_Occurred()) throw py::error_already_set();
  constexpr long long kExact = 1LL << 53;
  return overflow == 0 && v >= -kExact && v <= kExact;
}

// Missing entries take the fill: a single value as it is, or the entry of
// a fill column in the same row.
py::object ifna_fast(py::handle /*engine*/, py::handle row_count, py::handle df, py::handle fill) {
  py::object index = mvl::range_type()(0, row_count);
  if (!is_column(df)) {
    if (!missing_scalar(df)) return pd().attr("Series")(df, py::arg("index") = index);
    if (is_column(fill)) return pd().attr("Series")(fill, py::arg("copy") = true);
    py::object dt = is_missing_scalar(fill) ? py::object(py::str("O")) : py::object(py::none());
    return pd().attr("Series")(fill, py::arg("index") = index, py::arg("dtype") = dt);
  }
  py::object dtype = df.attr("dtype");
  // pandas fills a text column with what is no text in its own way, which
  // changed between releases (it refused single values; it read a column of
  // numbers through Arrow's cast, "2" for 2.0, and later made an object
  // column): such fills take the loop below on every release.
  py::object text_type = pd().attr("StringDtype");
  bool text_column = py::isinstance(dtype, text_type);
  bool fill_column = is_column(fill);
  bool no_text_fill = fill_column ? !py::isinstance(fill.attr("dtype"), text_type) &&
                                        !is_object_dtype(fill.attr("dtype"))
                                  : !PyUnicode_Check(fill.ptr()) && !missing_scalar(fill);
  bool text_fill = fill_column ? py::isinstance(fill.attr("dtype"), text_type) : PyUnicode_Check(fill.ptr());
  // pandas 3 fills a column with what its dtype does not hold by making an
  // object column, with a warning that it will refuse: the loop below makes
  // that column without the warning.
  bool pandas3 = pandas_major() >= 3;
  bool misfit = pandas3 && (text_column ? no_text_fill : text_fill || (fill_column && !no_text_fill));
  // Floats filled with one number that float64 holds exactly: NumPy's
  // choice, the values and type fillna gives, without its copies.
  if (is_series(df) && mvl::eq(dtype, np().attr("dtype")("float64")) && exact_float_fill(fill)) {
    py::object arr = df.attr("to_numpy")();
    py::object out = np().attr("where")(np().attr("isnan")(arr), fill, arr);
    return pd().attr("Series")(out, py::arg("index") = df.attr("index"), py::arg("name") = df.attr("name"),
                               py::arg("copy") = false);
  }
  // A numpy array (what SUM's twin gives) has no fillna: the loop fills it.
  if (is_series(df) && !is_object_dtype(dtype) && !(text_column && no_text_fill) && !misfit) {
    try {
      py::object filled = df.attr("fillna")(fill);
      if (!text_column || mvl::eq(filled.attr("dtype"), dtype)) return filled;
    } catch (py::error_already_set& e) {
      // The fill does not fit the column's dtype: fill an object copy.
      mvl::catch_only(e, {PyExc_TypeError, PyExc_ValueError});
    }
  }
  Operands o = operands_of({df, fill}, Need::Any, "mvl_ifna_fast");
  Column shape = o.ops[0].col;
  shape.nullable = false;
  // Arrow texts (Dask's) hold texts only: a fill that is no text goes in as
  // its text, the type the column keeps on no rows too. pandas 3's text
  // type keeps such a fill as it is, in an object column.
  bool keeps_fill = pandas3 && text_column;
  bool texts_only = shape.series && is_arrow(shape.storage) && !keeps_fill;
  if (keeps_fill) {
    shape.storage = Storage::Object;
    shape.str_type = false;
  }
  bool all_text = true;
  TextOut out(shape);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < o.n; ++i) {
    interrupts.tick();
    PyObject* x = o.ops[0].at(i);
    PyObject* v = shape.missing(x) ? o.ops[1].at(i) : x;
    if (texts_only && !PyUnicode_Check(v)) {
      if (operand_missing(o, v)) {
        out.missing(i, Py_None);
        continue;
      }
      v = PyObject_Str(v);
      if (!v) throw py::error_already_set();
    } else {
      Py_INCREF(v);
    }
    if (keeps_fill && !PyUnicode_Check(v)) {
      if (operand_missing(o, v)) {
        Py_DECREF(v);
        out.missing(i, Py_None);
        continue;
      }
      all_text = false;
    }
    out.put(i, v);
  }
  py::object r = out.finish();
  if (keeps_fill && all_text) return r.attr("astype")(dtype);
  return r;
}

const bool logic_info_registered = register_bodies({
    {"mvl_isblank", impl<&isblank>},
    {"mvl_isblank_fast", impl<&isblank_fast>},
    {"mvl_istext", impl<+[](py::handle t) -> py::object { return py::bool_(PyUnicode_Check(t.ptr())); }>},
    {"mvl_isnontext", impl<+[](py::handle t) -> py::object { return py::bool_(!PyUnicode_Check(t.ptr())); }>},
    {"mvl_islogical", impl<&islogical>},
    {"mvl_islogical_fast", impl<&islogical_fast>},
    {"mvl_iserr", [](Args&) -> py::object { return py::bool_(false); }},
    {"mvl_iserror", [](Args&) -> py::object { return py::bool_(false); }},
    {"mvl_type", impl<&type_name>},
    {"mvl_na", [](Args&) -> py::object { return py::none(); }},
    {"mvl_na_fast", [](Args&) -> py::object { return np().attr("nan"); }},
    {"mvl_ifna", impl<&ifna>},
    {"mvl_ifna_fast", impl<&ifna_fast>},
});

}  // namespace
}  // namespace mvl::wrangle2
