// Column helpers shared by every column-wise formula method (mvl_<name>_fast).
//
// A "column" is any value with a `dtype` attribute (pandas Series, numpy
// array, numpy scalar); everything else is a scalar that stands for a column
// of `row_count` equal values. The host-visible helpers WrangleC2.get_pdx /
// get_column / get_column_n are thin wrappers over the functions here, so C++
// bodies call these directly instead of going through the class.
#pragma once

#include <cmath>
#include <initializer_list>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle2 {

namespace py = pybind11;

// The major version of the pandas loaded.
int pandas_major();

// The data-frame module for an engine name: pandas for every engine.
py::object get_pdx(py::handle engine);

// The argument as a column. A column passes through unchanged, except that a
// dtype text starting with "datetime" converts it with pdx.to_datetime; a
// scalar (or a column whose conversion fails) becomes
// pdx.Series(value, dtype=dtype or str, index=range(0, length)).
py::object get_column(py::handle pdx, py::handle length, py::handle dtype, py::handle value);
// Same, with the C++ forms callers usually hold. An empty dtype means str.
py::object get_column(py::handle pdx, Py_ssize_t length, const char* dtype, py::handle value);

// Returns `value` unchanged.
py::object get_column_n(py::handle pdx, py::handle length, py::handle value);

// Whether `a <op> b` holds as the host compares (identity first, as in
// PyObject_RichCompareBool); an error raised by the comparison propagates,
// where a result of -1 read as a plain truth value would hide it.
bool holds(py::handle a, int op, py::handle b);

// --- value tests -----------------------------------------------------------

// Carries a `dtype` attribute (what get_column treats as a column).
bool has_dtype(py::handle v);
// A pandas Series (or subclass).
bool is_series(py::handle v);
// A numpy ndarray (or subclass); a numpy scalar is not an array.
bool is_ndarray(py::handle v);
// Series or ndarray: a value with a length that element-wise code maps over.
inline bool is_array_like(py::handle v) { return is_series(v) || is_ndarray(v); }
// Not an array: a Python value or a numpy scalar.
inline bool is_scalar(py::handle v) { return !is_array_like(v); }
// Missing in the row-wise sense: None, float NaN, pandas NA/NaT (pd.isna of
// a scalar). Arrays are never "missing" here.
bool is_missing_scalar(py::handle v);
// One of a call's *args is missing: the order statistics and the median then
// give the row a missing result, as the host's sort has no place for it.
bool any_missing_vararg(const mvl::Args& a);
// A number function's missing result: NaN, as the row forms give for a blank
// (a column of them stays one of floats).
inline py::object missing_float() { return py::float_(std::nan("")); }

// A single value in the place of a column, as the numpy array of equal values
// it stands for, shaped like the first column among `others`; with no column
// among them, or when `value` is a column, `value` unchanged (an array of no
// dimension counts as a single value on either side). numpy
// broadcasts a single value against columns in its element-wise functions,
// but not where a function writes into its first argument's own shape
// (nan_to_num).
py::object spread(py::handle value, std::initializer_list<py::handle> others);

// --- results ----------------------------------------------------------------

// The first pandas Series among the arguments, or an empty handle.
py::object first_series(std::initializer_list<py::handle> args);

// `values` as a pandas Series carrying the index and name of `like` (a Series).
// Values that already are a Series with that index are returned as they are.
// When `like` is not a Series, `values` is returned unchanged.
py::object as_series_like(py::handle values, py::handle like);

// `values` (ndarray or Series) as a Series shaped like the first Series among
// `args`; with no Series among them, `values` unchanged.
py::object series_like_args(py::handle values, std::initializer_list<py::handle> args);

// The numpy module, looked up at call time.
py::module_ np();
// The pandas module, looked up at call time.
py::module_ pd();

}  // namespace mvl::wrangle2
