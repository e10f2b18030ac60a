// Arithmetic on two operands (ADD ... HEAVISIDE), and the twins of GCD and
// LCM, which share the two-operand column shape.
#include <numeric>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "formula_limits.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2::mathfn {
namespace {

// exact_int makes a numpy integer scalar a host integer, which has no fixed width, so the largest
// int64 plus 1 gives 2**63 and does not wrap.
py::object add(py::handle n1, py::handle n2) {
  return steal(PyNumber_Add(exact_int(n1).ptr(), exact_int(n2).ptr()));
}
py::object subtract(py::handle n1, py::handle n2) {
  return steal(PyNumber_Subtract(exact_int(n1).ptr(), exact_int(n2).ptr()));
}
py::object multiply(py::handle n1_arg, py::handle n2_arg) {
  py::object n1 = exact_int(n1_arg), n2 = exact_int(n2_arg);
  // Must precede the product: PyNumber_Multiply repeats a text or list when the other operand is
  // an integer ("ab" * 3 is "ababab").
  check_repeat("MULTIPLY", n1, n2);
  return steal(PyNumber_Multiply(n1.ptr(), n2.ptr()));
}
py::object divide(py::handle n1, py::handle n2) { return steal(PyNumber_TrueDivide(n1.ptr(), n2.ptr())); }
py::object remainder(py::handle n1, py::handle n2) {
  // With a text on the left, % is printf-style formatting, so n1 is checked before it runs.
  check_format("REMAINDER", n1);
  return steal(PyNumber_Remainder(n1.ptr(), n2.ptr()));
}
py::object hypot(py::handle n1, py::handle n2) { return host_math("hypot")(n1, n2); }

// (-3, 0.5) gives 0, (0, 0.5) gives n2 itself and (3, 0.5) gives 1. A comparison that fails
// returns -1, which would count as true, so that is tested first.
py::object heaviside(py::handle n1, py::handle n2) {
  py::object zero = py::int_(0);
  int r = PyObject_RichCompareBool(n1.ptr(), zero.ptr(), Py_LT);
  if (r < 0) throw py::error_already_set();
  if (r) return zero;
  r = PyObject_RichCompareBool(n1.ptr(), zero.ptr(), Py_EQ);
  if (r < 0) throw py::error_already_set();
  if (r) return py::reinterpret_borrow<py::object>(n2);
  r = PyObject_RichCompareBool(n1.ptr(), zero.ptr(), Py_GT);
  if (r < 0) throw py::error_already_set();
  if (r) return py::int_(1);
  // No comparison held (NaN): missing, as the column-wise form gives.
  return nan();
}

// GCD and LCM of integer operands without wrapping: numpy's default
// integers cannot hold gcd(-2**63, 0) = 2**63 nor an lcm past 2**63 - 1 (it
// wraps them), and it casts unsigned operands past 2**63 to negatives. The
// exact values are computed here; with one past int64 all come as float64.
struct Operand {
  // int_operand sets one of the two pointers, and magnitude reads u when it is set. Neither owns
  // its memory.
  const int64_t* s = nullptr;
  const uint64_t* u = nullptr;
  uint64_t magnitude(size_t i) const {
    if (u) return u[i];
    int64_t v = s[i];
    // Negated as unsigned, since -v would overflow for -2**63; modulo 2**64 that gives 2**63, and
    // -6 gives 6.
    return v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
  }
};

unsigned __int128 gcd_lcm(uint64_t a, uint64_t b, bool lcm) {
  uint64_t g = std::gcd(a, b);
  if (!lcm) return g;
  // Both factors are below 2**64, so the product fits 128 bits: 4 and 6 give 4 / 2 * 6 = 12. g is
  // 0 when both operands are 0, and must not be divided by.
  return g == 0 ? 0 : (unsigned __int128)(a / g) * b;
}

py::object int_operand(py::handle v, Operand& op, py::object& keep) {
  int size = 0;
  char k = num_kind(v, &size);
  if (k == 'u' && size == 8) {
    // uint64 stays unsigned, as int64 would make 2**64 - 1 a -1; narrower integers and booleans
    // fit int64. keep must outlive op, whose pointer leads into its array.
    keep = np_fn("ascontiguousarray")(v);
    op.u = static_cast<const uint64_t*>(py::reinterpret_borrow<py::buffer>(keep).request().ptr);
  } else {
    keep = np_fn("ascontiguousarray")(v, py::arg("dtype") = "int64");
    op.s = static_cast<const int64_t*>(py::reinterpret_borrow<py::buffer>(keep).request().ptr);
  }
  return keep;
}

template <bool lcm>
py::object gcd_lcm_fast(py::handle /*engine*/, py::handle /*row_count*/, py::object x, py::object y) {
  // numpy's call first: its refusals (decimals, texts) and its container.
  py::object r = ufunc2(lcm ? "lcm" : "gcd", x, y, "int");
  if (!int_kind(num_kind(x)) || !int_kind(num_kind(y))) return r;
  // numpy's call matched two Series by label, so the exact pass must pair the same rows. A label
  // found in one index only gives NaN, which makes the column float, and the kind test below then
  // returns r.
  if (is_series(x) && is_series(y) && !mvl::truthy(x.attr("index").attr("equals")(y.attr("index")))) {
    py::tuple pair = x.attr("align")(y);
    x = pair[0];
    y = pair[1];
  }
  py::object np = mvl::loaded("numpy");
  py::object ax = np.attr("asarray")(x), ay = np.attr("asarray")(y);
  if (!int_kind(num_kind(ax)) || !int_kind(num_kind(ay)) || !int_kind(num_kind(r))) return r;
  // Stretches a single number to the column's length, so both operands can be read at the same i.
  py::tuple both = np.attr("broadcast_arrays")(ax, ay);
  py::object shape = both[0].attr("shape");
  Operand ox, oy;
  py::object kx, ky;
  int_operand(both[0], ox, kx);
  int_operand(both[1], oy, ky);
  size_t n = (size_t)py::int_(kx.attr("size")).cast<long long>();
  if ((long long)n != py::int_(np.attr("size")(r)).cast<long long>()) return r;
  py::object out = np.attr("empty")(shape, py::arg("dtype") = "int64");
  int64_t* o = static_cast<int64_t*>(py::reinterpret_borrow<py::buffer>(out).request(true).ptr);
  bool over = false;
  SignalCheck interrupts;
  // Stops at the first value past int64, such as lcm(2**62, 3) = 3 * 2**62. The float64 pass below
  // then starts again from row 0, as one array has one type.
  for (size_t i = 0; i < n && !over; ++i) {
    interrupts.tick();
    unsigned __int128 v = gcd_lcm(ox.magnitude(i), oy.magnitude(i), lcm);
    if (v > (unsigned __int128)INT64_MAX)
      over = true;
    else
      o[i] = (int64_t)v;
  }
  if (over) {
    out = np.attr("empty")(shape, py::arg("dtype") = "float64");
    double* f = static_cast<double*>(py::reinterpret_borrow<py::buffer>(out).request(true).ptr);
    for (size_t i = 0; i < n; ++i) {
      interrupts.tick();
      f[i] = (double)gcd_lcm(ox.magnitude(i), oy.magnitude(i), lcm);
    }
  }
  return like_result(out, r);
}

// With dt "float" numpy computes in float64, so integers do not wrap but may be rounded past
// 2**53.
#define UFUNC2(fn, dt)                                                                          \
  impl<+[](py::handle /*engine*/, py::handle /*row_count*/, py::handle col1, py::handle col2) { \
    return ufunc2(fn, col1, col2, dt);                                                          \
  }>

const bool math_arith_registered = register_bodies({
    {"mvl_add", impl<&add>},
    {"mvl_subtract", impl<&subtract>},
    {"mvl_multiply", impl<&multiply>},
    {"mvl_divide", impl<&divide>},
    {"mvl_remainder", impl<&remainder>},
    {"mvl_hypot", impl<&hypot>},
    {"mvl_heaviside", impl<&heaviside>},
    {"mvl_add_fast", UFUNC2("add", "float")},
    {"mvl_subtract_fast", UFUNC2("subtract", "float")},
    {"mvl_multiply_fast", UFUNC2("multiply", "float")},
    {"mvl_divide_fast", UFUNC2("divide", "float")},
    {"mvl_remainder_fast", UFUNC2("remainder", "float")},
    {"mvl_hypot_fast", UFUNC2("hypot", "float")},
    {"mvl_heaviside_fast", UFUNC2("heaviside", "float")},
    {"mvl_gcd_fast", impl<&numbers2<&gcd_lcm_fast<false>>>},
    {"mvl_lcm_fast", impl<&numbers2<&gcd_lcm_fast<true>>>},
});

#undef UFUNC2

}  // namespace
}  // namespace mvl::wrangle2::mathfn
