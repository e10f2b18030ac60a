/*
 * Carries values between host Python, numpy and pandas for the formula functions: finds out what
 * an argument holds, computes on it and puts the result back in the caller's container. Column
 * calls pass through on_numbers, which runs numpy on the columns as given and, after a TypeError,
 * once more on what object_numbers could turn into numbers. num_kind is the type test behind the
 * integer paths; its 0 means that numpy's fixed-width rules do not apply and the value is left
 * alone. Computed arrays get their index and name back through like_result or rewrap.
 */
#include "math_common.hpp"

#include <cmath>
#include <cstring>

#include "column_helpers.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle2::mathfn {

py::object host_math(const char* name) { return mvl::loaded("math").attr(name); }
py::object np_fn(const char* name) { return mvl::loaded("numpy").attr(name); }
py::object builtin(const char* name) { return mvl::loaded("builtins").attr(name); }

py::object libm1d(const char* name, double (*f)(double), double x) {
  double r = f(x);
  // NaN from a number is a domain error (sqrt of -1), infinity from a finite value a pole or
  // overflow (exp of 1000). NaN or infinity already in the argument is an ordinary result and
  // passes.
  if ((std::isnan(r) && !std::isnan(x)) || (std::isinf(r) && std::isfinite(x))) {
    // The host raises its own domain or range error here.
    return host_math(name)(x);
  }
  return steal(PyFloat_FromDouble(r));
}

py::object libm1(const char* name, double (*f)(double), py::handle x) {
  // The host math facility converts its argument exactly like this.
  double d = mvl::as_double(x);
  return libm1d(name, f, d);
}

py::object widen_bool(py::handle col) {
  if (PyBool_Check(col.ptr())) return steal(PyFloat_FromDouble(col.ptr() == Py_True ? 1.0 : 0.0));
  if (PyLong_CheckExact(col.ptr()) || PyFloat_CheckExact(col.ptr()) || PyUnicode_Check(col.ptr()) ||
      col.is_none())
    return py::reinterpret_borrow<py::object>(col);
  py::object dtype = mvl::attr_or_null(col, mvl::name<"dtype">());
  if (!dtype || dtype.is_none()) return py::reinterpret_borrow<py::object>(col);
  py::object k = mvl::attr_or_null(dtype, mvl::name<"kind">());
  // Unlike num_kind this does not ask for a numpy dtype, so pandas' nullable booleans, whose kind
  // is also "b", are widened too.
  if (k && PyUnicode_Check(k.ptr()) && PyUnicode_CompareWithASCIIString(k.ptr(), "b") == 0)
    return col.attr("astype")("float64");
  return py::reinterpret_borrow<py::object>(col);
}

py::object ufunc(const char* name, py::handle col) {
  return on_numbers({col}, [&](const std::vector<py::object>& c) { return np_fn(name)(widen_bool(c[0])); });
}

py::object ufunc2(const char* name, py::handle a, py::handle b, const char* dtype) {
  return on_numbers({a, b}, [&](const std::vector<py::object>& c) {
    return np_fn(name)(c[0], c[1], py::arg("dtype") = dtype);
  });
}

// Works on a flat list of the cells, replaced in place and reshaped at the end. One float or
// missing cell makes the whole result float64: [1, None, True] gives [1.0, NaN, 1.0]. An empty
// column has no such cell and gives int64.
py::object object_numbers(py::handle col, py::object* other) {
  if (!is_array_like(col) || num_kind(col) != 'O') return {};
  py::list cells = as_ndarray(col).attr("ravel")().attr("tolist")();
  py::object np_integer = np_fn("integer"), np_number = np_fn("number"), np_bool = np_fn("bool_");
  bool whole = true;
  Py_ssize_t n = PyList_GET_SIZE(cells.ptr());
  SignalCheck interrupt;
  for (Py_ssize_t i = 0; i < n; ++i) {
    interrupt.tick();
    PyObject* v = PyList_GET_ITEM(cells.ptr(), i);
    // Before the integer test, as a host bool is also an int.
    if (PyBool_Check(v)) {
      // PyList_SetItem takes over the new reference and releases the old cell, so v must not be
      // used after it.
      PyList_SetItem(cells.ptr(), i, PyLong_FromLong(v == Py_True ? 1 : 0));
      continue;
    }
    if (PyLong_Check(v)) continue;
    if (PyFloat_Check(v)) {
      whole = false;
      continue;
    }
    py::handle h(v);
    if (is_missing_scalar(h)) {
      whole = false;
      PyList_SetItem(cells.ptr(), i, PyFloat_FromDouble(std::nan("")));
      continue;
    }
    // timedelta64 derives from numpy's integer type, so it has to be turned away before the
    // integer test below would accept a duration as a count.
    if (py::isinstance(h, np_fn("timedelta64"))) {
      if (other) *other = py::reinterpret_borrow<py::object>(h);
      return {};
    }
    if (py::isinstance(h, np_integer) || py::isinstance(h, np_bool)) {
      PyObject* whole_value = PyNumber_Index(v);
      if (!whole_value) throw py::error_already_set();
      PyList_SetItem(cells.ptr(), i, whole_value);
      continue;
    }
    if (py::isinstance(h, np_number) && !py::isinstance(h, np_fn("complexfloating"))) {
      whole = false;
      continue;
    }
    if (other) *other = py::reinterpret_borrow<py::object>(h);
    return {};
  }
  py::object values;
  try {
    values = np_fn("array")(cells, py::arg("dtype") = whole ? "int64" : "float64");
  } catch (py::error_already_set& e) {
    // A whole number past 64 bits: float64 holds its nearest value.
    mvl::catch_only(e, PyExc_OverflowError);
    // An integer too large even for a float, such as 10**400, raises OverflowError here, and that
    // reaches the caller.
    values = np_fn("array")(cells, py::arg("dtype") = "float64");
  }
  values = values.attr("reshape")(as_ndarray(col).attr("shape"));
  return is_series(col) ? rewrap(values, col) : values;
}

// f may run twice, so it must not leave anything behind when it fails. An object column [4, None]
// fails in numpy's sqrt, as None has no such method, and the second run gets [4.0, NaN].
py::object on_numbers(std::initializer_list<py::handle> cols,
                      const std::function<py::object(const std::vector<py::object>&)>& f) {
  std::vector<py::object> given;
  for (py::handle c : cols) given.push_back(py::reinterpret_borrow<py::object>(c));
  try {
    return f(given);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_TypeError);
    bool any = false;
    std::vector<py::object> numbers;
    for (const py::object& c : given) {
      py::object n = object_numbers(c);
      any = any || bool(n);
      numbers.push_back(n ? n : c);
    }
    // Nothing was converted, so a second run would fail alike; the first error goes on unchanged.
    if (!any) throw;
    return f(numbers);
  }
}

py::object exact_int(py::handle v) {
  PyObject* o = v.ptr();
  // Cheap tests first, so host values leave without a lookup in numpy. The name prefix alone does
  // not prove an integer, since numpy's arrays have an index slot as well; the instance test below
  // decides.
  if (PyLong_Check(o) || PyFloat_Check(o) || !PyIndex_Check(o) ||
      std::strncmp(Py_TYPE(o)->tp_name, "numpy.", 6) != 0)
    return py::reinterpret_borrow<py::object>(v);
  int is_int = PyObject_IsInstance(o, mvl::loaded("numpy").attr("integer").ptr());
  if (is_int < 0) throw py::error_already_set();
  if (!is_int) return py::reinterpret_borrow<py::object>(v);
  return steal(PyNumber_Index(o));
}

char num_kind(py::handle v, int* itemsize) {
  PyObject* o = v.ptr();
  if (itemsize) *itemsize = 8;
  if (PyBool_Check(o)) return 'b';
  if (PyLong_Check(o)) return 'i';
  if (PyFloat_Check(o)) return 'f';
  if (PyUnicode_Check(o) || v.is_none()) return 0;
  // Columns of other engines (Dask, Spark) stay with their own library: no
  // value of theirs is read here.
  if (!is_array_like(v)) {
    // numpy scalars carry a dtype as columns do and go on: np.float32(1) gives 'f' with size 4.
    py::object generic = mvl::loaded("numpy").attr(mvl::name<"generic">());
    int scalar = PyObject_IsInstance(o, generic.ptr());
    if (scalar < 0) throw py::error_already_set();
    if (!scalar) return 0;
  }
  // The names made once: a column's kind is asked at each twin's call.
  py::object dtype = mvl::attr_or_null(v, mvl::name<"dtype">());
  if (!dtype || dtype.is_none()) return 0;
  PyObject* dt = dtype.ptr();
  // pandas' own dtypes (nullable integers, Arrow) keep their own arithmetic.
  py::object np_dtype = mvl::loaded("numpy").attr(mvl::name<"dtype">());
  int numpy_dtype = PyObject_IsInstance(dt, np_dtype.ptr());
  if (numpy_dtype < 0) throw py::error_already_set();
  if (!numpy_dtype) return 0;
  py::object k = mvl::attr_or_null(dtype, mvl::name<"kind">());
  PyObject* kind = k ? k.ptr() : Py_None;
  if (!PyUnicode_Check(kind) || PyUnicode_GetLength(kind) != 1) return 0;
  if (itemsize) {
    py::object size = mvl::attr_or_null(dtype, mvl::name<"itemsize">());
    *itemsize = 0;
    if (size) {
      long n = PyLong_AsLong(size.ptr());
      if (n == -1) mvl::clear_only();
      *itemsize = (int)n;
    }
  }
  return (char)PyUnicode_READ_CHAR(kind, 0);
}

py::object widen_int(py::handle col) {
  int size = 0;
  char k = num_kind(col, &size);
  // int8 cells 100 and 100 then add up to 200 and not -56. uint64 is left out because int64 cannot
  // hold its upper half.
  if ((k == 'i' || k == 'u') && size > 0 && size < 8 && has_dtype(col)) return col.attr("astype")("int64");
  return py::reinterpret_borrow<py::object>(col);
}

py::object as_ndarray(py::handle col) {
  if (is_ndarray(col)) return py::reinterpret_borrow<py::object>(col);
  return np_fn("asarray")(col);
}

py::object number_text_values(py::handle col) {
  if (!is_ndarray(col) && mvl::has_attr(col, "dtype") && mvl::has_attr(col, "to_numpy")) {
    py::object dtype = col.attr("dtype");
    // An ordinary object column has a numpy dtype and skips this branch; it is for pandas' own
    // dtypes that report kind "O".
    if (!py::isinstance(dtype, np_fn("dtype")) && mvl::has_attr(dtype, "kind") &&
        mvl::eq(dtype.attr("kind"), py::str("O")))
      return col.attr("to_numpy")(py::arg("dtype") = builtin("object"), py::arg("na_value") = py::none());
  }
  return as_ndarray(col);
}

namespace {
// n must be at least 1, as p[0] seeds both ends. The running values are locals, so the loop need
// not store through lo and hi at each step.
MVL_VECTOR_CLONES void min_max(const int64_t* p, size_t n, int64_t& lo, int64_t& hi) {
  int64_t a = p[0], b = p[0];
  for (size_t i = 1; i < n; ++i) {
    a = p[i] < a ? p[i] : a;
    b = p[i] > b ? p[i] : b;
  }
  lo = a;
  hi = b;
}
}  // namespace

// lo and hi are written only when the result is true.
bool int64_range(py::handle col, int64_t& lo, int64_t& hi) {
  int size = 0;
  if (num_kind(col, &size) != 'i' || size != 8 || !has_dtype(col)) return false;
  // min_max steps through adjacent items, so a strided view, such as every second row, is copied
  // first.
  py::object arr = np_fn("ascontiguousarray")(as_ndarray(col));
  if (num_kind(arr, &size) != 'i' || size != 8) return false;
  py::buffer_info info = py::reinterpret_borrow<py::buffer>(arr).request();
  const int64_t* p = static_cast<const int64_t*>(info.ptr);
  size_t n = (size_t)info.size;
  if (n == 0) return false;
  lo = hi = p[0];
  // Each call covers the rows from a up to b and merges its own ends into lo and hi. It touches
  // plain memory and no Python object.
  SignalCheck::released(n, [&](size_t a, size_t b) {
    int64_t l, h;
    min_max(p + a, b - a, l, h);
    lo = l < lo ? l : lo;
    hi = h > hi ? h : hi;
  });
  return true;
}

py::object like_result(py::handle values, py::handle like) {
  if (is_series(like)) return series_like_args(values, {like});
  // Indexing a 0-d array with an empty tuple gives its scalar. When `like` is itself an array, the
  // 0-d array is kept.
  if (py::int_(values.attr("ndim")).cast<int>() == 0 && !is_ndarray(like)) return values[py::tuple()];
  return py::reinterpret_borrow<py::object>(values);
}

py::object series_values(py::handle col, const char* kinds) {
  if (!is_series(col)) return {};
  char k = num_kind(col);
  // The 0 must be tested apart: strchr would find it at the terminator of kinds and accept a
  // column without a numpy dtype.
  if (k == 0 || !std::strchr(kinds, k)) return {};
  // A numpy-typed column's values are its array itself (np.asarray would go
  // through the column's __array__ to the same array).
  py::object arr = col.attr(mvl::name<"values">());
  if (!is_ndarray(arr)) return {};
  return arr;
}

py::object plain_array(py::handle col, char& kind, int& itemsize) {
  if (!is_series(col)) return {};
  // pandas' private _values: .values makes a view, 1.4 to 5 us of a 47 us ABS of 100 rows.
  py::object arr = mvl::attr_or_null(col, mvl::name<"_values">());
  py::object dtype;
  if (arr && is_ndarray(arr)) {
    // The array's own type is the column's, read without pandas' Python code.
    dtype = arr.attr(mvl::name<"dtype">());
  } else {
    // Reached, for example, by datetime columns, whose _values is a pandas array while .values is
    // numpy's. With a time zone the dtype is pandas' own and the result is empty.
    dtype = mvl::attr_or_null(col, mvl::name<"dtype">());
    if (!dtype) return {};
    int numpy_dtype = PyObject_IsInstance(dtype.ptr(), np_fn("dtype").ptr());
    if (numpy_dtype < 0) throw py::error_already_set();
    if (!numpy_dtype) return {};
    arr = col.attr("values");
    if (!is_ndarray(arr)) return {};
  }
  py::object k = dtype.attr(mvl::name<"kind">());
  if (!PyUnicode_Check(k.ptr()) || PyUnicode_GetLength(k.ptr()) != 1) return {};
  long size = PyLong_AsLong(py::object(dtype.attr(mvl::name<"itemsize">())).ptr());
  if (size == -1 && PyErr_Occurred()) throw py::error_already_set();
  // Set only on success; after an empty result the caller's kind and itemsize are unchanged.
  kind = (char)PyUnicode_READ_CHAR(k.ptr(), 0);
  itemsize = (int)size;
  return arr;
}

py::object rewrap(py::handle values, py::handle col) {
  // Built as the column's own operators build their results, from a manager
  // of the column's kind: the public constructor checks the values again,
  // 23 to 38 us more a call, on 100 rows as on a million (ABS of 100 rows is 47).
  py::object mgr = mvl::attr_or_null(col, mvl::name<"_mgr">());
  // These names are internal to pandas, so each is looked up softly, and if one is absent the
  // public constructor below does the work.
  py::object from_mgr = mgr ? mvl::attr_or_null(col, mvl::name<"_constructor_from_mgr">()) : py::object();
  py::object from_array =
      from_mgr ? mvl::attr_or_null(py::type::of(mgr), mvl::name<"from_array">()) : py::object();
  if (from_array) {
    py::object m = from_array(values, col.attr(mvl::name<"index">()));
    // The keyword under a name made once too (pybind's keyword call makes
    // its text and a dictionary at every call).
    py::object axes = m.attr(mvl::name<"axes">());
    // Vectorcall layout: one positional argument, then the value for the keyword named in the
    // tuple. The tuple is made once and never released.
    PyObject* args[] = {m.ptr(), axes.ptr()};
    static PyObject* const keywords = PyTuple_Pack(1, mvl::name<"axes">().ptr());
    if (!keywords) throw py::error_already_set();
    py::object made = mvl::steal(PyObject_Vectorcall(from_mgr.ptr(), args, 1, keywords));
    // The manager holds no name, so __finalize__ is what brings over the column's name along with
    // its attrs.
    return made.attr(mvl::name<"__finalize__">())(col);
  }
  py::object s = mvl::loaded("pandas").attr("Series")(values, py::arg("index") = col.attr("index"),
                                                      py::arg("name") = col.attr("name"), py::arg("copy") = false);
  return s.attr("__finalize__")(col);
}

py::object nan() { return steal(PyFloat_FromDouble(std::nan(""))); }

bool is_nan(py::handle v) {
  if (PyFloat_Check(v.ptr())) return std::isnan(PyFloat_AS_DOUBLE(v.ptr()));
  if (PyLong_Check(v.ptr()) || PyUnicode_Check(v.ptr()) || v.is_none()) return false;
  if (is_array_like(v)) return false;
  // numpy floating scalars and the like.
  // A value whose comparison fails is not NaN; interrupts still propagate.
  PyObject* ne = PyObject_RichCompare(v.ptr(), v.ptr(), Py_NE);
  if (!ne) {
    mvl::clear_only();
    return false;
  }
  // NaN is the value that differs from itself. pd.NA != pd.NA gives pd.NA, which has no truth
  // value, so this fails and the answer is false.
  int t = PyObject_IsTrue(ne);
  Py_DECREF(ne);
  if (t < 0) {
    mvl::clear_only();
    return false;
  }
  return t == 1;
}

}  // namespace mvl::wrangle2::mathfn
