// PERMUT and PERMUTATIONA.
//
// Both refuse work whose exact intermediate would grow without limit: PERMUT
// multiplies only the factors of its quotient and stops once that is beyond
// the float range (where the result could not be represented anyway);
// PERMUTATIONA refuses a power beyond the bound shared by every exact
// integer result of the formula functions.
#include <mvl/mvl.hpp>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "formula_limits.hpp"

#include <climits>
#include <cmath>

namespace mvl::wrangle2 {
namespace {

// A product of more bits than this is beyond any float.
constexpr long kFloatBits = 1025;

bool less_than(py::handle a, long b) {
  int r = PyObject_RichCompareBool(a.ptr(), py::int_(b).ptr(), Py_LT);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

// What math.factorial says of an argument it refuses.
void check_factorial_arg(py::handle n) {
  if (less_than(n, 0)) mvl::value_error("factorial() not defined for negative values");
  int over = PyObject_RichCompareBool(n.ptr(), py::int_(LONG_MAX).ptr(), Py_GT);
  if (over < 0) throw py::error_already_set();
  if (over)
    mvl::raise(PyExc_OverflowError, "factorial() argument should not exceed " + std::to_string(LONG_MAX));
}

long bit_length(py::handle n) { return n.attr("bit_length")().cast<long>(); }

// int(x! / (x - y)!): the float nearest the exact quotient, truncated.
py::object permut(py::handle x_arg, py::handle y_arg) {
  py::object x = steal(PyNumber_Long(x_arg.ptr()));
  check_factorial_arg(x);
  py::object y = steal(PyNumber_Long(y_arg.ptr()));
  py::object rest = steal(PyNumber_Subtract(x.ptr(), y.ptr()));
  check_factorial_arg(rest);
  // y < 0: x! over a larger factorial, a quotient between 0 and 1.
  if (less_than(y, 0)) return py::int_(0);
  // y <= x here, so every factor is at least 1 and all but the last at least
  // 2: the product passes the float range within about kFloatBits factors.
  py::object product = py::int_(1);
  py::object factor = x;
  py::object one = py::int_(1);
  while (holds(factor, Py_GT, rest)) {
    product = steal(PyNumber_Multiply(product.ptr(), factor.ptr()));
    if (bit_length(product) > kFloatBits)
      mvl::raise(PyExc_OverflowError, "integer division result too large for a float");
    factor = steal(PyNumber_Subtract(factor.ptr(), one.ptr()));
  }
  py::object quotient = steal(PyNumber_TrueDivide(product.ptr(), one.ptr()));
  return steal(PyNumber_Long(quotient.ptr()));
}

// int(x) ** int(y): exact for y >= 0, a float for y < 0.
py::object permutationa(py::handle x_arg, py::handle y_arg) {
  py::object x = steal(PyNumber_Long(x_arg.ptr()));
  py::object y = steal(PyNumber_Long(y_arg.ptr()));
  check_int_power("PERMUTATIONA", x, y);
  return steal(PyNumber_Power(x.ptr(), y.ptr(), Py_None));
}

const bool stats_permutations_registered = register_bodies({
    {"mvl_permut", impl<&permut>},
    {"mvl_permutationa", impl<&permutationa>},
});

}  // namespace
}  // namespace mvl::wrangle2
