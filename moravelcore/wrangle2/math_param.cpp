// Functions of a value and a parameter (ROUND, POWER, MOD, LOG, TRUNC,
// QUOTIENT), and the integer-overflow guard that POWER and SQUARE share.
#include <cmath>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "formula_limits.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2 {
namespace {

using namespace mathfn;
using mvl::Args;

// numpy's scaling for rounding to a number of decimals, so that the row-wise
// ROUND of a decimal gives what the column-wise one gives.
double power_of_ten(long n) {
  static const double p10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (n < 9) return p10[n];
  double r = 1e9;
  while (n-- > 9) r *= 10.;
  return r;
}

py::object round_(Args& a) {
  py::handle n = a[0], d = a[1];
  if (PyFloat_Check(n.ptr()) && PyLong_Check(d.ptr())) {
    int overflow = 0;
    long dec = PyLong_AsLongAndOverflow(d.ptr(), &overflow);
    if (!overflow && dec >= -308 && dec <= 308) {
      double x = PyFloat_AS_DOUBLE(n.ptr()), r;
      if (dec >= 0) {
        double f = power_of_ten(dec);
        r = std::nearbyint(x * f) / f;
      } else {
        double f = power_of_ten(-dec);
        r = std::nearbyint(x / f) * f;
      }
      return own(PyFloat_FromDouble(r));
    }
  }
  // Integers stay exact; None as d rounds to a whole integer; a decimal d is
  // refused by the host.
  if (d.is_none()) return builtin("round")(n);
  return builtin("round")(n, d);
}

py::object power(Args& a) {
  py::object n = exact_int(a[0]), p = exact_int(a[1]);
  check_int_power("POWER", n, p);
  return own(PyNumber_Power(n.ptr(), p.ptr(), Py_None));
}

py::object mod(Args& a) {
  check_format("MOD", a[0]);
  return own(PyNumber_Remainder(a[0].ptr(), a[1].ptr()));
}

py::object log(Args& a) { return host_math("log")(a[0], a[1]); }

py::object quotient(Args& a) { return own(PyNumber_FloorDivide(a[0].ptr(), a[1].ptr())); }

// 10.0 ** int(digits), by the host's conversions.
py::object stepper_of(py::handle digits, py::object* as_int) {
  py::object dig = own(PyNumber_Long(digits.ptr()));
  if (as_int) *as_int = dig;
  return own(PyNumber_Power(py::float_(10.0).ptr(), dig.ptr(), Py_None));
}

py::object trunc(Args& a) {
  py::object dig;
  py::object stepper = stepper_of(a[1], &dig);
  py::object prod = own(PyNumber_Multiply(stepper.ptr(), a[0].ptr()));
  py::object t = host_math("trunc")(prod);
  py::object q = own(PyNumber_TrueDivide(t.ptr(), stepper.ptr()));
  // Places after the point survive, as in the column-wise form; without any,
  // the result is an integer.
  int positive = PyObject_RichCompareBool(dig.ptr(), py::int_(0).ptr(), Py_GT);
  if (positive < 0) throw py::error_already_set();
  if (positive) return q;
  return own(PyNumber_Long(q.ptr()));
}

// Whether every |col| ** p fits the integer type, decided from the column's
// extremes when p is one integer (two reductions, no copy). False when it
// cannot tell cheaply.
bool fits_int64(py::handle np, py::handle col, py::handle p, bool is_unsigned) {
  py::object exp;
  if (PyLong_Check(p.ptr()))
    exp = py::reinterpret_borrow<py::object>(p);
  else if (has_dtype(p) && !is_array_like(p))
    exp = own(PyNumber_Long(p.ptr()));
  else
    return false;
  if (PyObject_RichCompareBool(exp.ptr(), py::int_(0).ptr(), Py_LT) == 1) return false;
  py::object lo, hi;
  if (is_array_like(col)) {
    if (py::len(col) == 0) return true;
    lo = own(PyNumber_Long(np.attr("min")(col).ptr()));
    hi = own(PyNumber_Long(np.attr("max")(col).ptr()));
  } else {
    lo = hi = own(PyNumber_Long(col.ptr()));
  }
  py::object m = own(PyNumber_Absolute(lo.ptr()));
  py::object m2 = own(PyNumber_Absolute(hi.ptr()));
  if (PyObject_RichCompareBool(m2.ptr(), m.ptr(), Py_GT) == 1) m = m2;
  if (PyObject_RichCompareBool(m.ptr(), py::int_(1).ptr(), Py_LE) == 1) return true;
  int64_t bits = (int64_t)_PyLong_NumBits(m.ptr());
  double e = PyLong_AsDouble(exp.ptr());
  if (e == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  if ((double)(bits - 1) * e >= 64) return false;
  py::object top = own(PyNumber_Power(m.ptr(), exp.ptr(), Py_None));
  py::object limit = own(PyNumber_Lshift(py::int_(1).ptr(), py::int_(is_unsigned ? 64 : 63).ptr()));
  return PyObject_RichCompareBool(top.ptr(), limit.ptr(), Py_LT) == 1;
}

// numpy computes integer powers in the column's fixed-width type and wraps
// silently past its range; where that would happen, the decimal result is
// returned instead.
py::object no_wrap(py::object r, py::handle col, py::handle p) {
  PyObject* dt = PyObject_GetAttrString(r.ptr(), "dtype");
  if (!dt) {
    PyErr_Clear();
    return r;
  }
  py::object dtype = py::reinterpret_steal<py::object>(dt);
  std::string kind = py::str(dtype.attr("kind"));
  if (kind != "i" && kind != "u") return r;
  py::object np = mvl::loaded("numpy");
  if (fits_int64(np, col, p, kind == "u")) return r;
  py::object f = np.attr("power")(np.attr("asarray")(col, py::arg("dtype") = "float64"),
                                  np.attr("asarray")(p, py::arg("dtype") = "float64"));
  double limit = kind == "u" ? 18446744073709551616.0 : 9223372036854775808.0;
  bool over = np.attr("any")(np.attr("abs")(f).attr("__ge__")(limit)).cast<bool>();
  if (!over) return r;
  return series_like_args(f, {col, p});
}

py::object power_fast(Args& a) { return no_wrap(np_fn("power")(a[2], a[3]), a[2], a[3]); }
py::object square_fast(Args& a) {
  py::object col = widen_bool(a[2]);
  return no_wrap(np_fn("square")(col), col, py::int_(2));
}

py::object round_fast(Args& a) { return np_fn("round")(a[2], a[3]); }
py::object mod_fast(Args& a) { return np_fn("mod")(a[2], a[3]); }
py::object quotient_fast(Args& a) { return np_fn("divmod")(a[2], a[3])[py::int_(0)]; }
py::object log_fast(Args& a) {
  py::object num = np_fn("log")(a[2]), den = np_fn("log")(a[3]);
  return own(PyNumber_TrueDivide(num.ptr(), den.ptr()));
}
py::object trunc_fast(Args& a) {
  py::object stepper = stepper_of(a[3], nullptr);
  py::object scaled = own(PyNumber_Multiply(stepper.ptr(), a[2].ptr()));
  py::object t = np_fn("trunc")(scaled);
  return own(PyNumber_TrueDivide(t.ptr(), stepper.ptr()));
}

const bool registered = register_bodies({
    {"mvl_round", round_},
    {"mvl_power", power},
    {"mvl_mod", mod},
    {"mvl_log", log},
    {"mvl_trunc", trunc},
    {"mvl_quotient", quotient},
    {"mvl_round_fast", round_fast},
    {"mvl_power_fast", power_fast},
    {"mvl_mod_fast", mod_fast},
    {"mvl_log_fast", log_fast},
    {"mvl_trunc_fast", trunc_fast},
    {"mvl_quotient_fast", quotient_fast},
    {"mvl_square_fast", square_fast},
});

}  // namespace
}  // namespace mvl::wrangle2
