#include "formula_row_columns.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "formula_scope.hpp"

namespace mvl::wrangle {

bool missing_value(PyObject* v) {
  if (v == Py_None) return true;
  if (PyFloat_Check(v)) return std::isnan(PyFloat_AS_DOUBLE(v));
  const char* tn = Py_TYPE(v)->tp_name;
  size_t n = std::strlen(tn);
  return (n >= 6 && std::strcmp(tn + n - 6, "NAType") == 0) ||
         (n >= 7 && std::strcmp(tn + n - 7, "NaTType") == 0);
}

namespace {

// An array of n objects (each None) and its items.
py::object object_results(Py_ssize_t n, PyObject**& items) {
  py::object arr = mvl::attr("numpy", "empty")(n, py::arg("dtype") = mvl::attr("builtins", "object"));
  py::tuple data = arr.attr("__array_interface__")["data"];
  items = reinterpret_cast<PyObject**>(py::cast<uintptr_t>(data[0]));
  return arr;
}

void put_item(PyObject** items, Py_ssize_t i, PyObject* v) {
  PyObject* before = items[i];
  items[i] = v;
  Py_XDECREF(before);
}

// A categorical's items as its array gives them: one per code (a category,
// or the missing value), asked of the array at the first row holding it.
py::object categorical_items(py::handle arr) {
  py::object codes = mvl::attr("numpy", "ascontiguousarray")(arr.attr("codes"), py::arg("dtype") = "int64");
  py::tuple data = codes.attr("__array_interface__")["data"];
  const auto* code = reinterpret_cast<const int64_t*>(py::cast<uintptr_t>(data[0]));
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(codes));
  const int64_t count = static_cast<int64_t>(py::len(arr.attr("categories")));
  std::vector<py::object> seen(static_cast<size_t>(count + 1));
  PyObject** items = nullptr;
  py::object out = object_results(n, items);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < n; ++i) {
    const int64_t c = code[i] + 1;
    if (c < 0 || c > count) return {};
    py::object& v = seen[(size_t)c];
    if (!v) {
      interrupts.tick();
      v = mvl::steal(PySequence_GetItem(arr.ptr(), i));
    }
    put_item(items, i, Py_NewRef(v.ptr()));
  }
  return out;
}

// Any other array's items, one call of its own item access per row.
py::object array_items(py::handle arr) {
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(arr));
  PyObject** items = nullptr;
  py::object out = object_results(n, items);
  SignalCheck interrupts;
  for (Py_ssize_t i = 0; i < n; ++i) {
    interrupts.tick();
    PyObject* v = PySequence_GetItem(arr.ptr(), i);
    if (!v) throw py::error_already_set();
    put_item(items, i, v);
  }
  return out;
}

}  // namespace

py::object texts_with_none(py::handle column) {
  py::object object_type = mvl::attr("builtins", "object");
  py::object values =
      mvl::attr("numpy", "ascontiguousarray")(column.attr("to_numpy")(), py::arg("dtype") = object_type);
  py::tuple data = values.attr("__array_interface__")["data"];
  PyObject* const* from = reinterpret_cast<PyObject* const*>(py::cast<uintptr_t>(data[0]));
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(values));
  PyObject** items = nullptr;
  py::object out = object_results(n, items);
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* v = from[i];
    if (PyUnicode_CheckExact(v))
      put_item(items, i, Py_NewRef(v));
    else if (!missing_value(v))
      return {};  // the items start as None
  }
  return out;
}

namespace {

// A column every row form reads as a text or a missing value: pandas' text
// types, or objects that are exact texts or missing (a text of a subclass,
// a number: the row form decides). False too when no row holds a text.
bool text_rows(py::handle col) {
  py::object dtype = col.attr("dtype");
  if (py::isinstance(dtype, mvl::attr("pandas", "StringDtype"))) {
    // Arrow's own count of missing texts, where pandas' count() would
    // make a NumPy array of truths to sum.
    if (mvl::str(dtype.attr("storage")).rfind("pyarrow", 0) == 0) {
      py::object arrow = col.attr("array").attr("__arrow_array__")();
      return py::cast<Py_ssize_t>(arrow.attr("null_count")) < static_cast<Py_ssize_t>(py::len(arrow));
    }
    return py::cast<Py_ssize_t>(col.attr("count")()) > 0;
  }
  if (mvl::str(dtype) != "object") return false;
  py::object object_type = mvl::attr("builtins", "object");
  py::object values =
      mvl::attr("numpy", "ascontiguousarray")(col.attr("to_numpy")(), py::arg("dtype") = object_type);
  py::tuple data = values.attr("__array_interface__")["data"];
  PyObject** items = reinterpret_cast<PyObject**>(py::cast<uintptr_t>(data[0]));
  const Py_ssize_t n = static_cast<Py_ssize_t>(py::len(values));
  bool any = false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* v = items[i];
    if (PyUnicode_CheckExact(v))
      any = true;
    else if (!missing_value(v))
      return false;
  }
  return any;
}

bool exact_int(PyObject* v) { return PyLong_CheckExact(v); }

// A column loop of wrangle2's for a row-only function.
py::object row_loop(const char* name) {
  return mvl::loaded("moravelcore.wrangle2").attr("_row_columns")[name];
}

bool is_object_dtype(py::handle column) { return mvl::str(column.attr("dtype")) == "object"; }

// The type the row loop gives a column of texts and missing values: the
// declared one, or what pandas makes of a list of texts.
py::object row_text_type(py::handle texts) {
  if (texts) return py::reinterpret_borrow<py::object>(texts);
  py::list probe;
  probe.append(py::str("a"));
  return mvl::attr("pandas", "Series")(probe).attr("dtype");
}

// A twin's text column in the row loop's type: objects with None where a
// row is missing, or the text type, whose own missing value shows.
py::object as_row_texts(py::handle column, py::handle index, py::handle texts) {
  py::object type = row_text_type(texts);
  py::object pd_series = mvl::attr("pandas", "Series");
  if (mvl::str(type) == "object") {
    py::object values;
    values = is_object_dtype(column) ? texts_with_none(column) : row_loop("object_texts")(column);
    if (!values || values.is_none())
      values = column.attr("to_numpy")(py::arg("dtype") = mvl::attr("builtins", "object"),
                                       py::arg("na_value") = py::none());
    return pd_series(values, py::arg("index") = index, py::arg("dtype") = "O", py::arg("copy") = false);
  }
  py::object out = mvl::eq(column.attr("dtype"), type) ? py::reinterpret_borrow<py::object>(column)
                                                       : column.attr("astype")(type);
  return pd_series(out, py::arg("index") = index, py::arg("copy") = false);
}

py::object twin(const char* name) { return wrangle_c2().attr(name); }

// An array of host texts from one of wrangle2's loops that give the row
// loop's objects straight from an Arrow column's bytes (pandas 2), as a
// column on the frame's rows; null where that loop left the column to the
// general path.
py::object object_column(py::handle values, py::handle index) {
  if (values.is_none()) return {};
  return mvl::attr("pandas", "Series")(values, py::arg("index") = index, py::arg("dtype") = "O",
                                       py::arg("copy") = false);
}

}  // namespace

bool extension_row_values(py::handle df, py::handle dtype, const std::vector<py::object>& keys,
                          std::vector<py::object>& columns) {
  // A row of several columns is an array made from their items again: for a
  // categorical each item comes back as itself (its code is found again),
  // for other types not always (a NaN of Float64 comes back missing).
  const bool categorical = py::isinstance(dtype, mvl::attr("pandas", "CategoricalDtype"));
  if (!categorical && py::len(df.attr("columns")) != 1) return false;
  for (const py::object& k : keys) {
    py::object arr = df[k].attr("array");
    py::object items = categorical ? categorical_items(arr) : array_items(arr);
    if (!items) return false;
    columns.push_back(items);
  }
  return true;
}

py::object row_call_over_columns(py::handle fn, const std::vector<py::object>& args,
                                 const std::vector<bool>& is_column, py::handle index, py::handle texts) {
  // The package's own methods only: a function put in a method's place is
  // called row by row, as written.
  if (!mvl::is_func(fn)) return {};
  PyObject* name_obj = PyObject_GetAttrString(fn.ptr(), "__name__");
  if (!name_obj) {
    mvl::clear_only();
    return {};
  }
  std::string name = mvl::str(py::reinterpret_steal<py::object>(name_obj));
  const size_t n_args = args.size();
  const Py_ssize_t rows = static_cast<Py_ssize_t>(py::len(index));
  if (name == "mvl_iserr" || name == "mvl_iserror") {
    // Every row's value is False, whatever it reads.
    py::object falses = mvl::attr("numpy", "zeros")(rows, py::arg("dtype") = "bool");
    return mvl::attr("pandas", "Series")(falses, py::arg("index") = index, py::arg("copy") = false);
  }
  // The others: a text column first, constants after it (REPLACE's new
  // text may be a text column too).
  if (n_args == 0 || !is_column[0]) return {};
  const bool new_texts = name == "mvl_replace" && n_args == 4 && is_column[3];
  for (size_t i = 1; i < n_args; ++i)
    if (is_column[i] && !(new_texts && i == 3)) return {};
  const py::object& col = args[0];
  if (!text_rows(col) || (new_texts && !text_rows(args[3]))) return {};
  py::str engine("PANDAS");
  py::int_ count(rows);
  py::object result;
  // The row loop gives objects here (pandas 2) of an Arrow-backed column:
  // made from its bytes in one pass.
  const bool objects = !is_object_dtype(col) && mvl::str(row_text_type(texts)) == "object";
  try {
    if (name == "mvl_right" && n_args <= 2) {
      // t[-chars:], the slice the row form cuts, as SLICE's twin cuts it.
      py::object chars = n_args == 2 ? args[1] : py::object(py::int_(1));
      if (objects)
        if (py::object r = object_column(row_loop("right_objects")(col, chars), index)) return r;
      py::object start = py::reinterpret_steal<py::object>(PyNumber_Negative(chars.ptr()));
      if (!start) throw py::error_already_set();
      result = twin("mvl_slice_fast")(engine, count, col, start, py::none(), py::none());
    } else if (name == "mvl_substitute" && n_args >= 3 && n_args <= 4) {
      // Every occurrence, literally: REPLACE2's twin, which replaces as the host does.
      if (!PyUnicode_CheckExact(args[1].ptr()) || !PyUnicode_CheckExact(args[2].ptr())) return {};
      if (n_args == 4 && !(exact_int(args[3].ptr()) || PyBool_Check(args[3].ptr()))) return {};
      if (objects) {
        py::object k = n_args == 4 ? args[3] : py::object(py::int_(0));
        if (py::object r = object_column(row_loop("substitute_objects")(col, args[1], args[2], k), index))
          return r;
      }
      if (n_args == 4) {
        // The occurrence with that number, counted overlapping.
        PyObject* k = args[3].ptr();
        if (PyObject_IsTrue(k) != 0) {
          result = row_loop("substitute")(engine, count, col, args[1], args[2], args[3]);
          return as_row_texts(result, index, texts);
        }
      }
      result = twin("mvl_replace2_fast")(engine, count, col, args[1], args[2], py::none());
    } else if (name == "mvl_replace" && n_args == 4) {
      // t[:k] + new + t[k + c:] for a start k + 1 of 1 or more and a count c
      // of 0 or more: pandas' slice replacement of k to k + c, which starts
      // its tail at k where that range is empty, as the row form's does.
      PyObject* s = args[1].ptr();
      PyObject* c = args[2].ptr();
      if (!exact_int(s) || !exact_int(c) || !(new_texts || PyUnicode_CheckExact(args[3].ptr()))) return {};
      int over = 0;
      long long sv = PyLong_AsLongLongAndOverflow(s, &over);
      if (over || sv < 1) return {};
      long long cv = PyLong_AsLongLongAndOverflow(c, &over);
      if (over || cv < 0 || sv - 1 > PY_SSIZE_T_MAX - cv) return {};
      if (new_texts) {
        result = row_loop("replace")(engine, count, col, args[1], args[2], args[3]);
        return as_row_texts(result, index, texts);
      }
      if (objects)
        if (py::object r = object_column(row_loop("replace_objects")(col, args[1], args[2], args[3]), index))
          return r;
      py::int_ from(sv - 1), to(sv - 1 + cv);
      result = twin("mvl_slice_repl_fast")(engine, count, col, from, to, args[3]);
    } else {
      return {};
    }
    return as_row_texts(result, index, texts);
  } catch (py::error_already_set& e) {
    // A value the row form refuses: the row loop raises it at its row.
    mvl::catch_only(e);
    return {};
  }
}

}  // namespace mvl::wrangle
