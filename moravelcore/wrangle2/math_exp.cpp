// Exponential, logarithm, root and sign functions (EXP ... NEGATIVE).
#include <cmath>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2::mathfn {
namespace {

constexpr double kE = 2.718281828459045;

py::object ln(py::handle n) { return host_math("log")(n, kE); }

py::object sqrtpi(py::handle n) {
  py::object prod = steal(PyNumber_Multiply(n.ptr(), py::float_(kPi).ptr()));
  return libm1(
      "sqrt", [](double x) { return std::sqrt(x); }, prod);
}

bool real_number(py::handle v) {
  if (PyFloat_Check(v.ptr()) || PyLong_Check(v.ptr())) return true;
  // numpy numbers: a dtype and no length.
  return has_dtype(v) && !is_array_like(v) && PyNumber_Check(v.ptr());
}

py::object cbrt(py::handle n) {
  // A true cube root, as the column-wise form gives; the power 1/3 is off in
  // the last digit for exact cubes such as 64.
  if (real_number(n)) {
    double d = mvl::as_double(n);
    // numpy's cube root: the C library's is not exact for exact cubes (27).
    py::object r = np_fn("cbrt")(d);
    return steal(PyFloat_FromDouble(PyFloat_AsDouble(r.ptr())));
  }
  // Other values: the host's operators decide (and raise).
  py::object third = py::float_(1.0 / 3.0);
  int neg = PyObject_RichCompareBool(n.ptr(), py::int_(0).ptr(), Py_LT);
  if (neg < 0) throw py::error_already_set();
  if (neg) {
    py::object m = steal(PyNumber_Absolute(n.ptr()));
    py::object p = steal(PyNumber_Power(m.ptr(), third.ptr(), Py_None));
    return steal(PyNumber_Multiply(p.ptr(), py::int_(-1).ptr()));
  }
  return steal(PyNumber_Power(n.ptr(), third.ptr(), Py_None));
}

py::object square(py::handle n) {
  return steal(PyNumber_Power(exact_int(n).ptr(), py::int_(2).ptr(), Py_None));
}
// Integer cells (numpy integers) as exact host integers: |-2**63| and
// -(-2**63) pass 64 bits.
py::object absolute(py::handle n) { return steal(PyNumber_Absolute(exact_int(n).ptr())); }
py::object negative(py::handle n) { return steal(PyNumber_Multiply(exact_int(n).ptr(), py::int_(-1).ptr())); }

// The argument of a sign-changing twin: booleans as float64, narrower
// integers as int64, a host integer as the numpy value numpy would make of it.
py::object sign_operand(py::handle v) {
  if (PyLong_Check(v.ptr()) && !PyBool_Check(v.ptr())) return np_fn("asarray")(v);
  return widen_int(widen_bool(v));
}

py::object as_float64(py::handle col) { return col.attr("astype")("float64"); }

// |x| of int64 values in one pass; false when -2**63 (no positive int64) is
// among them.
MVL_VECTOR_CLONES bool int64_abs(const int64_t* in, int64_t* out, size_t n) {
  int seen = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t u = (uint64_t)in[i];
    seen |= in[i] == INT64_MIN;
    out[i] = (int64_t)(in[i] < 0 ? 0 - u : u);
  }
  return !seen;
}

// A plain column: numpy (or the loop above) on its array.
py::object abs_of_values(py::handle col) {
  py::object arr = series_values(col, "iuf");
  if (!arr) return {};
  int size = 0;
  if (num_kind(arr, &size) == 'i' && size == 8 && py::int_(arr.attr("ndim")).cast<int>() == 1) {
    py::object in = np_fn("ascontiguousarray")(arr);
    py::buffer_info src = py::reinterpret_borrow<py::buffer>(in).request();
    py::object out = np_fn("empty")(src.size, py::arg("dtype") = "int64");
    py::buffer_info dst = py::reinterpret_borrow<py::buffer>(out).request(true);
    bool whole;
    {
      py::gil_scoped_release nogil;
      whole = int64_abs(static_cast<const int64_t*>(src.ptr), static_cast<int64_t*>(dst.ptr), (size_t)src.size);
    }
    return rewrap(whole ? out : np_fn("absolute")(as_float64(arr)), col);
  }
  return rewrap(np_fn("absolute")(arr), col);
}

// -2**63 has no positive int64: with it the column is computed as float64.
py::object abs_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col_arg) {
  py::object col = sign_operand(col_arg);
  if (py::object r = abs_of_values(col)) return r;
  int64_t lo, hi;
  if (int64_range(col, lo, hi) && lo == INT64_MIN) col = as_float64(col);
  return np_fn("absolute")(col);
}

py::object negative_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col_arg) {
  py::object col = sign_operand(col_arg);
  int size = 0;
  char k = num_kind(col, &size);
  int64_t lo, hi;
  if (k == 'i' && int64_range(col, lo, hi) && lo == INT64_MIN) {
    col = as_float64(col);
  } else if (k == 'u' && size == 8) {
    // Unsigned numbers have no negatives: int64 holds them up to 2**63 - 1.
    py::object arr = as_ndarray(col);
    bool small = py::int_(arr.attr("size")).cast<long long>() == 0 ||
                 holds(np_fn("max")(arr), Py_LE, py::int_(INT64_MAX));
    col = small ? col.attr("astype")("int64") : as_float64(col);
  }
  return np_fn("negative")(col);
}

py::object sign(py::handle n) {
  py::object zero = py::int_(0);
  int gt = PyObject_RichCompareBool(n.ptr(), zero.ptr(), Py_GT);
  if (gt < 0) throw py::error_already_set();
  if (gt) return py::int_(1);
  int lt = PyObject_RichCompareBool(n.ptr(), zero.ptr(), Py_LT);
  if (lt < 0) throw py::error_already_set();
  if (lt) return py::int_(-1);
  // A missing number has no sign: NaN, as the column-wise form gives.
  if (is_nan(n)) return nan();
  return zero;
}

py::object sqrtpi_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  py::object prod = steal(PyNumber_Multiply(widen_bool(col).ptr(), py::float_(kPi).ptr()));
  return np_fn("sqrt")(prod);
}

const bool math_exp_registered = register_bodies({
    {"mvl_exp", LIBM("exp", std::exp)},
    {"mvl_ln", impl<&ln>},
    {"mvl_log2", HOST1("log2")},
    {"mvl_log10", HOST1("log10")},
    {"mvl_sqrt", LIBM("sqrt", std::sqrt)},
    {"mvl_sqrtpi", impl<&sqrtpi>},
    {"mvl_cbrt", impl<&cbrt>},
    {"mvl_square", impl<&square>},
    {"mvl_abs", impl<&absolute>},
    {"mvl_sign", impl<&sign>},
    {"mvl_negative", impl<&negative>},
    {"mvl_exp_fast", UFUNC("exp")},
    {"mvl_ln_fast", UFUNC("log")},
    {"mvl_log2_fast", UFUNC("log2")},
    {"mvl_log10_fast", UFUNC("log10")},
    {"mvl_sqrt_fast", UFUNC("sqrt")},
    {"mvl_sqrtpi_fast", impl<&sqrtpi_fast>},
    {"mvl_cbrt_fast", UFUNC("cbrt")},
    {"mvl_abs_fast", impl<&abs_fast>},
    {"mvl_sign_fast", UFUNC("sign")},
    {"mvl_negative_fast", impl<&negative_fast>},
});

}  // namespace
}  // namespace mvl::wrangle2::mathfn
