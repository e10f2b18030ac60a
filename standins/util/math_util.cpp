/*
 * Computes percentages through Python's own number protocol and returns floats. Both public
 * functions share one helper and differ in whether it divides or multiplies first.
 */
#include "math_util.hpp"

namespace mvl::util {

namespace {

// Host arithmetic keeps int/int division exact the way Python rounds it.
py::object as_float(PyObject* r) {
  // Takes over the new reference r, so callers must not release it themselves.
  py::object o = steal(r);
  return steal(PyNumber_Float(o.ptr()));
}

// The order matters because float division rounds: dividing first gives a / b * c, as in 1 / 4 *
// 100 = 25.0, and multiplying first gives a * b / c, as in 200 * 15 / 100 = 30.0.
py::object mul_div(py::handle a, py::handle b, py::handle c, bool divide_first) {
  if (divide_first) {
    py::object q = steal(PyNumber_TrueDivide(a.ptr(), b.ptr()));
    return as_float(PyNumber_Multiply(q.ptr(), c.ptr()));
  }
  py::object p = steal(PyNumber_Multiply(a.ptr(), b.ptr()));
  return as_float(PyNumber_TrueDivide(p.ptr(), c.ptr()));
}

py::object to_percentage(py::handle part, py::handle whole) {
  // An unknown part or whole counts as complete, and so does a whole of zero below, which also
  // avoids a division by zero.
  if (part.is_none() || whole.is_none()) return py::float_(100.0);
  int zero = PyObject_RichCompareBool(whole.ptr(), py::int_(0).ptr(), Py_EQ);
  if (zero < 0) throw py::error_already_set();
  if (zero) return py::float_(100.0);
  return mul_div(part, whole, py::int_(100), true);
}

py::object calculate_with_percentage(py::handle total, py::handle percentage) {
  if (total.is_none()) type_error("total is None");
  return mul_div(total, percentage, py::int_(100), false);
}

}  // namespace

py::object make_math_util() {
  return ClassBuilder("MathUtil", mod("util"))
      .static_method("to_percentage", {"part", "whole"}, impl<&to_percentage>)
      .static_method("calculate_with_percentage", {"total", "percentage"}, impl<&calculate_with_percentage>)
      .build();
}

}  // namespace mvl::util
