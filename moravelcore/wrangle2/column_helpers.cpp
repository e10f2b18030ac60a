/*
 * Helpers that let formula code treat single values and whole columns alike. They build a column
 * from a constant, tell columns and arrays from plain values, test for missing values, and put
 * computed results back on the index of an input column. All of them work on live Python objects,
 * so the interpreter lock must be held, and a failing Python call surfaces as a C++ exception
 * unless a helper catches it.
 */
#include "column_helpers.hpp"

#include "mvl/names.hpp"

#include <cstdlib>

namespace mvl::wrangle2 {

py::module_ np() { return py::reinterpret_borrow<py::module_>(mvl::loaded("numpy")); }
py::module_ pd() { return py::reinterpret_borrow<py::module_>(mvl::loaded("pandas")); }

// The argument is ignored; the result is plain pandas whatever is passed.
py::object get_pdx(py::handle) { return pd(); }

int pandas_major() {
  // Read once: a process cannot load another pandas once one is loaded.
  static const int major = [] {
    std::string v = py::str(pd().attr("__version__")).cast<std::string>();
    // atoi stops at the first character that is not a digit, so "2.1.4" gives 2.
    return std::atoi(v.c_str());
  }();
  return major;
}

namespace {
py::object constant_column(py::handle pdx, py::handle length, py::handle dtype, py::handle value) {
  py::object dt = py::reinterpret_borrow<py::object>(dtype);
  if (!mvl::truthy(dtype)) dt = mvl::str_type();
  // The index 0 to length - 1 is what makes pandas repeat a single value: length 3 gives three
  // equal rows.
  py::object index = mvl::range_type()(0, length);
  try {
    return pdx.attr("Series")(value, py::arg("dtype") = dt, py::arg("index") = index);
  } catch (py::error_already_set& e) {
    // pandas 3's text type is Arrow's UTF-8, which has no surrogates.
    if (!e.matches(PyExc_UnicodeEncodeError) || !PyUnicode_Check(value.ptr())) throw;
    std::string msg = "the text " + py::repr(value).cast<std::string>() +
                      " holds a surrogate code point, which " + py::str(dt).cast<std::string>() +
                      " columns of pandas " + py::str(pd().attr("__version__")).cast<std::string>() +
                      " cannot hold";
    // raise_from sets the Python error with the original as its cause; the throw on the next line
    // then picks up that pending error, so nothing may run between them.
    py::raise_from(e, PyExc_ValueError, msg.c_str());
    throw py::error_already_set();
  }
}
}  // namespace

py::object get_column(py::handle pdx, py::handle length, py::handle dtype, py::handle value) {
  // Any failure while treating the value as a column falls back to a
  // constant column built from the same value.
  try {
    // A plain value has no dtype, so this lookup throws and leads to the constant column. A dtype
    // without a startswith method ends there too.
    py::object probe = py::reinterpret_borrow<py::object>(value).attr("dtype");
    (void)probe;
    if (mvl::truthy(dtype) &&
        mvl::truthy(py::reinterpret_borrow<py::object>(dtype).attr("startswith")("datetime")))
      return pdx.attr("to_datetime")(value);
    // An existing column is returned as it is: neither its length nor its type is adjusted to the
    // arguments.
    return py::reinterpret_borrow<py::object>(value);
  } catch (py::error_already_set& e) {
    mvl::catch_only(e);
  }
  return constant_column(pdx, length, dtype, value);
}

py::object get_column(py::handle pdx, Py_ssize_t length, const char* dtype, py::handle value) {
  // py::str needs a real C string, so a null dtype must be replaced before it gets there.
  return get_column(pdx, py::int_(length), py::str(dtype ? dtype : ""), value);
}

// Takes the same kind of arguments as get_column but hands the value back unchanged, so a constant
// stays a single value.
py::object get_column_n(py::handle, py::handle, py::handle value) {
  return py::reinterpret_borrow<py::object>(value);
}

bool holds(py::handle a, int op, py::handle b) {
  // op is one of Python's comparison codes such as Py_LT. For Py_EQ an object equals itself
  // without being compared, so one and the same NaN object counts as equal here. Comparing arrays
  // of several elements throws, as their result has no single truth.
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

bool has_dtype(py::handle v) { return mvl::has_attr(v, "dtype"); }

bool is_series(py::handle v) {
  // The commonest plain values leave here, before the costlier pandas lookup and isinstance test.
  // The checks are for exact types, so subclasses still take the full test.
  if (v.is_none() || PyFloat_CheckExact(v.ptr()) || PyLong_CheckExact(v.ptr()) ||
      PyUnicode_CheckExact(v.ptr()))
    return false;
  return py::isinstance(v, pd().attr(mvl::name<"Series">()));
}

bool is_ndarray(py::handle v) {
  if (v.is_none() || PyFloat_CheckExact(v.ptr()) || PyLong_CheckExact(v.ptr()) ||
      PyUnicode_CheckExact(v.ptr()))
    return false;
  return py::isinstance(v, np().attr(mvl::name<"ndarray">()));
}

bool is_missing_scalar(py::handle v) {
  if (v.is_none()) return true;
  // NaN is the only float that differs from itself.
  if (PyFloat_Check(v.ptr())) return PyFloat_AS_DOUBLE(v.ptr()) != PyFloat_AS_DOUBLE(v.ptr());
  if (PyLong_Check(v.ptr()) || PyUnicode_Check(v.ptr()) || PyBool_Check(v.ptr())) return false;
  if (is_array_like(v)) return false;
  // Reached by the remaining scalars, such as pandas' NaT and NA, which are neither None nor a
  // float.
  py::object r = pd().attr("isna")(v);
  int t = PyObject_IsTrue(r.ptr());
  // A value pandas answers with an array has no single truth: not missing.
  if (t < 0) {
    mvl::clear_only();
    return false;
  }
  return t == 1;
}

bool any_missing_vararg(const mvl::Args& a) {
  // Only the variable arguments are examined, not the fixed ones; with none given the answer is
  // false.
  for (Py_ssize_t i = 0; i < a.n_varargs(); ++i)
    if (is_missing_scalar(a.vararg(i))) return true;
  return false;
}

namespace {
// An array of no dimension (what a twin gives for a single value, FLOAT("12"))
// is one value, not a column.
bool has_rows(py::handle v) { return is_series(v) || (is_ndarray(v) && py::cast<long>(v.attr("ndim")) > 0); }
}  // namespace

py::object spread(py::handle value, std::initializer_list<py::handle> others) {
  if (has_rows(value)) return py::reinterpret_borrow<py::object>(value);
  // The first argument with rows sets the shape: value 5 beside a column of three rows becomes the
  // array 5, 5, 5. The result is a numpy array without an index, and if nothing has rows the value
  // stays single.
  for (py::handle o : others)
    if (has_rows(o)) return np().attr("full")(o.attr("shape"), value);
  return py::reinterpret_borrow<py::object>(value);
}

py::object first_series(std::initializer_list<py::handle> args) {
  for (py::handle a : args)
    if (is_series(a)) return py::reinterpret_borrow<py::object>(a);
  // A null object, not Python's None, so callers must test it before use, as series_like_args
  // does.
  return {};
}

py::object as_series_like(py::handle values, py::handle like) {
  if (!like || !is_series(like)) return py::reinterpret_borrow<py::object>(values);
  py::object index = like.attr("index");
  if (is_series(values)) {
    if (py::object(values.attr("index")).is(index)) return py::reinterpret_borrow<py::object>(values);
    // Dropping the old index makes pandas place values by position. Given a column labelled 0, 1
    // and a new index 5, 6, it would otherwise match labels and fill both rows with missing
    // values.
    py::object arr = values.attr("to_numpy")();
    return pd().attr("Series")(arr, py::arg("index") = index, py::arg("name") = like.attr("name"));
  }
  // With copy off, the new column may share memory with the array passed in, so changing one can
  // change the other. An array's length has to match the index, or pandas raises an error.
  return pd().attr("Series")(values, py::arg("index") = index, py::arg("name") = like.attr("name"),
                             py::arg("copy") = false);
}

py::object series_like_args(py::handle values, std::initializer_list<py::handle> args) {
  py::object s = first_series(args);
  if (!s) return py::reinterpret_borrow<py::object>(values);
  return as_series_like(values, s);
}

}  // namespace mvl::wrangle2
