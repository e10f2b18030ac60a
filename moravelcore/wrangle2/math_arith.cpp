// Arithmetic on two operands (ADD ... HEAVISIDE).
#include "fn_registry.hpp"
#include "formula_limits.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2 {
namespace {

using namespace mathfn;
using mvl::Args;

py::object add(Args& a) { return own(PyNumber_Add(exact_int(a[0]).ptr(), exact_int(a[1]).ptr())); }
py::object subtract(Args& a) { return own(PyNumber_Subtract(exact_int(a[0]).ptr(), exact_int(a[1]).ptr())); }
py::object multiply(Args& a) {
  py::object n1 = exact_int(a[0]), n2 = exact_int(a[1]);
  check_repeat("MULTIPLY", n1, n2);
  return own(PyNumber_Multiply(n1.ptr(), n2.ptr()));
}
py::object divide(Args& a) { return own(PyNumber_TrueDivide(a[0].ptr(), a[1].ptr())); }
py::object remainder(Args& a) {
  check_format("REMAINDER", a[0]);
  return own(PyNumber_Remainder(a[0].ptr(), a[1].ptr()));
}
py::object hypot(Args& a) { return host_math("hypot")(a[0], a[1]); }

py::object heaviside(Args& a) {
  py::handle n1 = a[0];
  py::object zero = py::int_(0);
  int r = PyObject_RichCompareBool(n1.ptr(), zero.ptr(), Py_LT);
  if (r < 0) throw py::error_already_set();
  if (r) return zero;
  r = PyObject_RichCompareBool(n1.ptr(), zero.ptr(), Py_EQ);
  if (r < 0) throw py::error_already_set();
  if (r) return py::reinterpret_borrow<py::object>(a[1]);
  r = PyObject_RichCompareBool(n1.ptr(), zero.ptr(), Py_GT);
  if (r < 0) throw py::error_already_set();
  if (r) return py::int_(1);
  // No comparison held (NaN): missing, as the column-wise form gives.
  return nan();
}

#define UFUNC2(fn, dt) [](Args& a) -> py::object { return ufunc2(fn, a[2], a[3], dt); }

const bool registered = register_bodies({
    {"mvl_add", add},
    {"mvl_subtract", subtract},
    {"mvl_multiply", multiply},
    {"mvl_divide", divide},
    {"mvl_remainder", remainder},
    {"mvl_hypot", hypot},
    {"mvl_heaviside", heaviside},
    {"mvl_add_fast", UFUNC2("add", "float")},
    {"mvl_subtract_fast", UFUNC2("subtract", "float")},
    {"mvl_multiply_fast", UFUNC2("multiply", "float")},
    {"mvl_divide_fast", UFUNC2("divide", "float")},
    {"mvl_remainder_fast", UFUNC2("remainder", "float")},
    {"mvl_hypot_fast", UFUNC2("hypot", "float")},
    {"mvl_heaviside_fast", UFUNC2("heaviside", "float")},
    {"mvl_gcd_fast", UFUNC2("gcd", "int")},
    {"mvl_lcm_fast", UFUNC2("lcm", "int")},
});

}  // namespace
}  // namespace mvl::wrangle2
