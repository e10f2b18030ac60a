// Shared pieces of the MATH formula functions: host and numpy lookups at call
// time, the host math facility's one-argument semantics, and the element-wise
// column shape.
#pragma once

#include <functional>
#include <vector>

#include <mvl/mvl.hpp>

// Hot native loops are built for each vector unit the machine may have and
// chosen when the module loads, as numpy's own loops are.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define MVL_VECTOR_CLONES __attribute__((target_clones("arch=skylake-avx512", "avx2", "default")))
#else
#define MVL_VECTOR_CLONES
#endif

namespace mvl::wrangle2::mathfn {

namespace py = pybind11;

constexpr double kPi = 3.141592653589793;

// math.<name> / numpy.<name> / builtins.<name>, looked up at the call.
py::object host_math(const char* name);
py::object np_fn(const char* name);
py::object builtin(const char* name);

// The host math facility's one-argument functions (math.sin ...): computes
// with the C library when the result is regular and leaves the edges (domain
// and range errors) to the host function itself, so errors keep its messages.
py::object libm1(const char* name, double (*f)(double), py::handle x);
// Same, for an argument the binder already converted to a double.
py::object libm1d(const char* name, double (*f)(double), double x);

// Element-wise column shape: numpy.<name>(col). A boolean column or value is
// widened to float64 first so both forms of a function agree (numpy would
// otherwise compute it in float16).
py::object ufunc(const char* name, py::handle col);
// Widens booleans as ufunc does; anything else is returned unchanged.
py::object widen_bool(py::handle col);

// An object column (a Series or array of dtype object) whose every cell is a
// number or missing, as numbers: int64 when every cell is a whole host or
// numpy integer, else float64 with the missing cells as NaN (booleans count
// as 1 and 0). Empty for any other argument; `other`, when given, is set to
// the first cell that is no number.
py::object object_numbers(py::handle col, py::object* other = nullptr);
// f(cols) as given; when it fails with a TypeError and some of cols are
// object columns of numbers (object_numbers), f again with those as numbers.
// numpy's object loops call each cell's own method, which ints and None
// lack, and its casts refuse objects: such a column computes as the numbers
// it holds, as the row-by-row form reads each cell.
py::object on_numbers(std::initializer_list<py::handle> cols,
                      const std::function<py::object(const std::vector<py::object>&)>& f);

// A column form F(engine, row_count, col[, col2]) through on_numbers.
template <auto F>
py::object numbers1(py::handle engine, py::handle row_count, py::handle col) {
  return on_numbers({col}, [&](const std::vector<py::object>& c) { return F(engine, row_count, c[0]); });
}
template <auto F>
py::object numbers2(py::handle engine, py::handle row_count, py::handle a, py::handle b) {
  return on_numbers({a, b}, [&](const std::vector<py::object>& c) { return F(engine, row_count, c[0], c[1]); });
}

// Two-operand column shape: numpy.<name>(col1, col2, dtype=<dtype>).
py::object ufunc2(const char* name, py::handle a, py::handle b, const char* dtype);

// A numpy integer scalar (a cell of an integer column) as the host integer of
// the same value; anything else unchanged. Row-wise arithmetic that can grow
// a value uses it, so a row never wraps around at 64 bits where the
// column-wise form does not.
py::object exact_int(py::handle v);

// --- integer twins: no result wraps around ----------------------------------
//
// numpy computes integers in the operand's fixed-width type and wraps past
// its range; the row-wise form is exact. A twin whose exact result would pass
// 64 bits gives float64 instead (the nearest value, not a wrapped one).

// The numpy kind of a column argument ('b', 'i', 'u', 'f', 'O' ...), with its
// item size; a host integer counts as 'i' (8), a host float as 'f' (8);
// 0 for a value without a numpy dtype (pandas' nullable and Arrow dtypes)
// and for columns of other engines.
char num_kind(py::handle v, int* itemsize = nullptr);
inline bool int_kind(char k) { return k == 'i' || k == 'u' || k == 'b'; }
// An integer column narrower than 64 bits as int64 (same values), so it wraps
// at no narrower width; anything else unchanged.
py::object widen_int(py::handle col);
// The values of a column argument as a numpy array (a Series' own values,
// not copied).
py::object as_ndarray(py::handle col);
// The values of a column argument to be read as numbers, as as_ndarray
// gives them, except that a pandas column of a text type other than objects
// (pandas' and Arrow's strings) gives objects with its missing cells as None,
// as an object column holds them, so they read as NaN and not as pd.NA.
py::object number_text_values(py::handle col);
// Smallest and largest value of an int64 column argument in one native pass;
// false when it is not int64 or is empty.
bool int64_range(py::handle col, int64_t& lo, int64_t& hi);
// `values` (a numpy array) in the container of `like`: a Series with its index
// and name, a numpy scalar for a 0-d result, else the array.
py::object like_result(py::handle values, py::handle like);

// The numpy array under a pandas column whose dtype is a numpy one of one of
// `kinds` (the column's own values, not copied); empty for anything else.
// numpy then computes on the array without the column's dispatch, and
// rewrap gives the result the column's index and name back.
py::object series_values(py::handle col, const char* kinds);
// series_values for the twins' own fast paths: the array under a pandas
// column of a numpy dtype, with the dtype's kind and item size, read once
// (the column's internal array where it has one, so no read-only view is
// made of it); empty for anything else.
py::object plain_array(py::handle col, char& kind, int& itemsize);
// `values` as a pandas column with the index and name of the column `col`,
// carrying over what pandas carries from an operand to a ufunc's result.
py::object rewrap(py::handle values, py::handle col);

// A host float NaN, and whether a value is a float NaN (host or numpy).
py::object nan();
bool is_nan(py::handle v);

}  // namespace mvl::wrangle2::mathfn

// Body shorthands for the registration tables: row-wise through the C library
// (LIBM: untyped argument, LIBMF: float parameter) or the host math facility,
// column-wise through one numpy function of the third argument.
#define LIBM(fn, cfn)                            \
  impl<+[](py::handle n) {                       \
    return libm1(                                \
        fn, [](double x) { return cfn(x); }, n); \
  }>
#define LIBMF(fn, cfn)                           \
  impl<+[](double n) {                           \
    return libm1d(                               \
        fn, [](double x) { return cfn(x); }, n); \
  }>
#define HOST1(fn) impl<+[](py::handle n) { return host_math(fn)(n); }>
#define UFUNC(fn) \
  impl<+[](py::handle /*engine*/, py::handle /*row_count*/, py::handle col) { return ufunc(fn, col); }>
