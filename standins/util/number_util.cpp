/*
 * Rounds numbers from 1000 up to two leading digits, halves going up, and returns an int. Floats
 * are computed in double precision, ints in Python integers.
 */
#include "number_util.hpp"

#include <cmath>

namespace mvl::util {

namespace {

py::object round_readable(py::handle n) {
  if (n.is_none()) return py::none();
  // Python's bool is a subclass of int, so it has to be refused explicitly.
  if (PyBool_Check(n.ptr()) || !(PyLong_Check(n.ptr()) || PyFloat_Check(n.ptr())))
    type_error("n must be int or float, not " + type_name(n));
  if (PyFloat_Check(n.ptr())) {
    double d = PyFloat_AS_DOUBLE(n.ptr());
    if (!std::isfinite(d)) value_error("cannot round " + mvl::repr(n));
    // Small and negative floats are cut toward zero, not rounded: 999.9 gives 999.
    if (d < 1000) return py::int_(py::reinterpret_borrow<py::object>(n));
    // Two significant digits, half up.
    double factor = std::pow(10.0, std::floor(std::log10(d)) - 1);
    double q = std::floor(d / factor + 0.5);
    return py::int_(py::float_(q)) * py::int_(py::float_(factor));
  }
  py::int_ v = py::reinterpret_borrow<py::int_>(n);
  // Negative ints also return here unchanged, so the digit count below never includes a minus
  // sign.
  if (v < py::int_(1000)) return v;
  // Exact integer arithmetic: large counts stay exact.
  Py_ssize_t digits = py::len(py::str(v));
  // For 12500 there are five digits, so factor is 1000, q is 12 and r is 500; twice r reaches
  // factor, and the result is 13000.
  py::int_ factor = py::int_(10).attr("__pow__")(digits - 2);
  py::tuple qr = mvl::attr("builtins", "divmod")(v, factor);
  py::object q = qr[0], r = qr[1];
  if (py::int_(2) * r >= factor) q = q + py::int_(1);
  return q * factor;
}

}  // namespace

py::object make_number_util() {
  return ClassBuilder("NumberUtil", mod("util"))
      .static_method("round_number_to_readable_number", {"n"}, impl<&round_readable>)
      .build();
}

}  // namespace mvl::util
