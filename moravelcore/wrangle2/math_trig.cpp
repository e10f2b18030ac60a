// Trigonometric, hyperbolic and angle functions (SIN ... RADIANS).
#include <cmath>

#include "fn_registry.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2::mathfn {
namespace {

// Python's own division makes the result. No double equals pi/2 exactly, so cot there is not 0:
// the tangent comes out near 1.6e16 and the result near 6e-17.
py::object cot(py::handle n) {
  py::object t = libm1(
      "tan", [](double x) { return std::tan(x); }, n);
  // 1 / math.tan(n), with the host's division error for a zero tangent.
  return steal(PyNumber_TrueDivide(py::int_(1).ptr(), t.ptr()));
}

// Subtracting from pi/2 keeps results between 0 and pi with no jump at zero: 0 gives pi/2, and -1
// gives 3*pi/4, where atan(1/n) would give -pi/4.
py::object acot(py::handle n) {
  py::object t = libm1(
      "atan", [](double x) { return std::atan(x); }, n);
  // PyFloat_AS_DOUBLE does not check its argument, so t must be a Python float here.
  return steal(PyFloat_FromDouble(kPi / 2 - PyFloat_AS_DOUBLE(t.ptr())));
}

// Where the tangent is a numpy zero, the division gives an infinity instead of the error cot
// raises.
py::object cot_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  return steal(PyNumber_TrueDivide(py::int_(1).ptr(), ufunc("tan", col).ptr()));
}

// Same formula as acot, so both forms stay on the same 0 to pi branch.
py::object acot_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  return steal(PyNumber_Subtract(py::float_(kPi / 2).ptr(), ufunc("arctan", col).ptr()));
}

// Initialising this constant is what runs the registration. The _fast names take the column forms,
// under numpy's spellings (arcsin for asin).
const bool math_trig_registered = register_bodies({
    {"mvl_sin", LIBMF("sin", std::sin)},
    {"mvl_cos", LIBM("cos", std::cos)},
    {"mvl_tan", LIBM("tan", std::tan)},
    {"mvl_cot", impl<&cot>},
    {"mvl_asin", LIBM("asin", std::asin)},
    {"mvl_acos", LIBM("acos", std::acos)},
    {"mvl_atan", LIBM("atan", std::atan)},
    {"mvl_acot", impl<&acot>},
    {"mvl_sinh", LIBMF("sinh", std::sinh)},
    {"mvl_cosh", LIBMF("cosh", std::cosh)},
    {"mvl_tanh", LIBMF("tanh", std::tanh)},
    {"mvl_arcsinh", LIBMF("asinh", std::asinh)},
    {"mvl_arccosh", LIBMF("acosh", std::acosh)},
    {"mvl_arctanh", LIBMF("atanh", std::atanh)},
    {"mvl_degrees", HOST1("degrees")},
    {"mvl_radians", HOST1("radians")},
    {"mvl_sin_fast", UFUNC("sin")},
    {"mvl_cos_fast", UFUNC("cos")},
    {"mvl_tan_fast", UFUNC("tan")},
    {"mvl_cot_fast", impl<&cot_fast>},
    {"mvl_asin_fast", UFUNC("arcsin")},
    {"mvl_acos_fast", UFUNC("arccos")},
    {"mvl_atan_fast", UFUNC("arctan")},
    {"mvl_acot_fast", impl<&acot_fast>},
    {"mvl_sinh_fast", UFUNC("sinh")},
    {"mvl_cosh_fast", UFUNC("cosh")},
    {"mvl_tanh_fast", UFUNC("tanh")},
    {"mvl_arcsinh_fast", UFUNC("arcsinh")},
    {"mvl_arccosh_fast", UFUNC("arccosh")},
    {"mvl_arctanh_fast", UFUNC("arctanh")},
    {"mvl_degrees_fast", UFUNC("degrees")},
    {"mvl_radians_fast", UFUNC("radians")},
});

}  // namespace
}  // namespace mvl::wrangle2::mathfn
