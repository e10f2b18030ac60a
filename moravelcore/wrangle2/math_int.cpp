// Integer functions, constants and random numbers (FACT, MULTINOMIAL, GCD,
// LCM, ISEVEN, ISODD, PI, RAND, RANDBETWEEN, CREATE_INDICES).
#include <cmath>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "formula_limits.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2::mathfn {
namespace {

using mvl::Args;

// math.factorial's argument as the host took it before floats were refused:
// a whole float (such as a cell of a float column) is its integer; any other
// float is refused as the host refused it then.
py::object factorial_arg(py::handle v) {
  if (!PyFloat_Check(v.ptr())) return py::reinterpret_borrow<py::object>(v);
  double d = PyFloat_AS_DOUBLE(v.ptr());
  if (!(std::isfinite(d) && std::floor(d) == d)) mvl::value_error("factorial() only accepts integral values");
  return steal(PyLong_FromDouble(d));
}

py::object fact(py::handle n) {
  // From 171 on n! exceeds the largest decimal: refuse before computing it.
  if (PyLong_Check(n.ptr()) || PyFloat_Check(n.ptr())) {
    double v = mvl::as_double(n);
    if (v >= 171 && !std::isinf(v) && std::floor(v) == v)
      mvl::raise(PyExc_OverflowError, "int too large to convert to float");
  }
  py::object f = host_math("factorial")(factorial_arg(n));
  return steal(PyNumber_Float(f.ptr()));
}

py::object multinomial(Args& a) {
  py::object factorial = host_math("factorial");
  py::object sum = py::int_(0), prod = py::int_(1);
  for (py::handle v : a.varargs()) {
    sum = steal(PyNumber_InPlaceAdd(sum.ptr(), v.ptr()));
    check_factorial("MULTINOMIAL", sum);
    check_factorial("MULTINOMIAL", v);
    py::object f = factorial(factorial_arg(v));
    prod = steal(PyNumber_InPlaceMultiply(prod.ptr(), f.ptr()));
  }
  py::object top = factorial(factorial_arg(sum));
  return steal(PyNumber_TrueDivide(top.ptr(), prod.ptr()));
}

template <int op>
py::object parity(py::handle n) {
  check_format(op == Py_EQ ? "ISEVEN" : "ISODD", n);
  py::object r = steal(PyNumber_Remainder(n.ptr(), py::int_(2).ptr()));
  return steal(PyObject_RichCompare(r.ptr(), py::int_(0).ptr(), op));
}

template <int op>
py::object parity_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  py::object r = steal(PyNumber_Remainder(col.ptr(), py::int_(2).ptr()));
  return steal(PyObject_RichCompare(r.ptr(), py::int_(0).ptr(), op));
}

py::object rand(Args&) { return mvl::loaded("random").attr("uniform")(0, 1); }

py::object randbetween(double lo, double hi) {
  // A whole number between the bounds, both included, as the catalogue says.
  if (std::isnan(lo) || std::isnan(hi)) return nan();
  if (lo > hi) std::swap(lo, hi);
  py::object math = mvl::loaded("math");
  py::object low = math.attr("ceil")(lo), high = math.attr("floor")(hi);
  if (holds(low, Py_GT, high))
    mvl::value_error("RANDBETWEEN: there is no whole number between " + mvl::repr(py::float_(lo)) + " and " +
                     mvl::repr(py::float_(hi)));
  return mvl::loaded("random").attr("randint")(low, high);
}

py::object gcd(py::handle n1, py::handle n2) { return host_math("gcd")(n1, n2); }
py::object lcm(py::handle n1, py::handle n2) { return host_math("lcm")(n1, n2); }

py::object create_indices_fast(py::handle /*engine*/, py::handle row_count) {
  py::object grid = np_fn("indices")(py::make_tuple(row_count, 1));
  return grid[py::int_(0)];
}

const bool math_int_registered = register_bodies({
    {"mvl_fact", impl<&fact>},
    {"mvl_multinomial", multinomial},
    {"mvl_gcd", impl<&gcd>},
    {"mvl_lcm", impl<&lcm>},
    {"mvl_iseven", impl<&parity<Py_EQ>>},
    {"mvl_isodd", impl<&parity<Py_NE>>},
    {"mvl_pi", [](Args&) -> py::object { return py::float_(kPi); }},
    {"mvl_rand", rand},
    {"mvl_randbetween", impl<&randbetween>},
    {"mvl_create_indices", [](Args&) -> py::object { return py::int_(0); }},
    {"mvl_iseven_fast", impl<&parity_fast<Py_EQ>>},
    {"mvl_isodd_fast", impl<&parity_fast<Py_NE>>},
    {"mvl_pi_fast", [](Args&) -> py::object { return np_fn("pi"); }},
    {"mvl_create_indices_fast", impl<&create_indices_fast>},
});

}  // namespace
}  // namespace mvl::wrangle2::mathfn
