// Functions of a value and a parameter (ROUND, POWER, MOD, LOG, TRUNC,
// QUOTIENT), and the integer-overflow guard that POWER and SQUARE share.
#include <cmath>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "formula_limits.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2::mathfn {
namespace {

// numpy's scaling for rounding to a number of decimals, so that the row-wise
// ROUND of a decimal gives what the column-wise one gives.
double power_of_ten(long n) {
  static const double p10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (n < 9) return p10[n];
  double r = 1e9;
  while (n-- > 9) r *= 10.;
  return r;
}

py::object round_(py::handle n, py::handle d) {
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
      return steal(PyFloat_FromDouble(r));
    }
  }
  // Integers stay exact (an integer cell too, which numpy would wrap near
  // 2**63); None as d rounds to a whole integer; a decimal d is refused by
  // the host.
  py::object x = exact_int(n);
  if (d.is_none()) return builtin("round")(x);
  return builtin("round")(x, d);
}

py::object power(py::handle n_arg, py::handle p_arg) {
  py::object n = exact_int(n_arg), p = exact_int(p_arg);
  check_int_power("POWER", n, p);
  return steal(PyNumber_Power(n.ptr(), p.ptr(), Py_None));
}

py::object mod(py::handle n, py::handle d) {
  check_format("MOD", n);
  return steal(PyNumber_Remainder(n.ptr(), d.ptr()));
}

py::object log(py::handle n, py::handle b) { return host_math("log")(n, b); }

py::object quotient(py::object n, py::object d) {
  // Integer cells as exact integers (-2**63 // -1 passes 64 bits), except by
  // a zero divisor, where numpy's numbers keep numpy's answer.
  py::object xd = exact_int(d);
  if (!xd.is(d) || PyLong_Check(d.ptr())) {
    int zero = PyObject_Not(xd.ptr());
    if (zero < 0) throw py::error_already_set();
    if (!zero) {
      n = exact_int(n);
      d = xd;
    }
  }
  return steal(PyNumber_FloorDivide(n.ptr(), d.ptr()));
}

// 10.0 ** int(digits), by the host's conversions.
py::object stepper_of(py::handle digits, py::object* as_int) {
  py::object dig = steal(PyNumber_Long(digits.ptr()));
  if (as_int) *as_int = dig;
  return steal(PyNumber_Power(py::float_(10.0).ptr(), dig.ptr(), Py_None));
}

py::object trunc(py::handle n, py::handle digits) {
  py::object dig;
  py::object stepper = stepper_of(digits, &dig);
  py::object prod = steal(PyNumber_Multiply(stepper.ptr(), n.ptr()));
  py::object t = host_math("trunc")(prod);
  py::object q = steal(PyNumber_TrueDivide(t.ptr(), stepper.ptr()));
  // Places after the point survive, as in the column-wise form; without any,
  // the result is an integer.
  int positive = PyObject_RichCompareBool(dig.ptr(), py::int_(0).ptr(), Py_GT);
  if (positive < 0) throw py::error_already_set();
  if (positive) return q;
  return steal(PyNumber_Long(q.ptr()));
}

// Whether every |col| ** p fits the integer type, decided from the column's
// extremes when p is one integer (two reductions, no copy). False when it
// cannot tell cheaply.
bool fits_int64(py::handle np, py::handle col, py::handle p, bool is_unsigned) {
  py::object exp;
  if (PyLong_Check(p.ptr()))
    exp = py::reinterpret_borrow<py::object>(p);
  else if (has_dtype(p) && !is_array_like(p))
    exp = steal(PyNumber_Long(p.ptr()));
  else
    return false;
  if (holds(exp, Py_LT, py::int_(0))) return false;
  py::object lo, hi;
  if (is_array_like(col)) {
    if (py::len(col) == 0) return true;
    lo = steal(PyNumber_Long(np.attr("min")(col).ptr()));
    hi = steal(PyNumber_Long(np.attr("max")(col).ptr()));
  } else {
    lo = hi = steal(PyNumber_Long(col.ptr()));
  }
  py::object m = steal(PyNumber_Absolute(lo.ptr()));
  py::object m2 = steal(PyNumber_Absolute(hi.ptr()));
  if (holds(m2, Py_GT, m)) m = m2;
  if (holds(m, Py_LE, py::int_(1))) return true;
  int64_t bits = py::cast<int64_t>(m.attr("bit_length")());
  double e = PyLong_AsDouble(exp.ptr());
  if (e == -1.0 && mvl::clear_only(PyExc_OverflowError)) return false;
  if ((double)(bits - 1) * e >= 64) return false;
  py::object top = steal(PyNumber_Power(m.ptr(), exp.ptr(), Py_None));
  py::object limit = steal(PyNumber_Lshift(py::int_(1).ptr(), py::int_(is_unsigned ? 64 : 63).ptr()));
  return holds(top, Py_LT, limit);
}

// numpy computes integer powers in the column's fixed-width type and wraps
// silently past its range; where that would happen, the decimal result is
// returned instead.
py::object no_wrap(py::object r, py::handle col, py::handle p) {
  // A column of another engine (Dask) is its library's to compute.
  if (num_kind(r) == 0) return r;
  py::object dtype = mvl::attr_or(r, "dtype", py::none());
  if (dtype.is_none()) return r;
  std::string kind = py::str(dtype.attr("kind"));
  if (kind != "i" && kind != "u") return r;
  py::object np = mvl::loaded("numpy");
  if (fits_int64(np, col, p, kind == "u")) return r;
  py::object f = np.attr("power")(np.attr("asarray")(col, py::arg("dtype") = "float64"),
                                  np.attr("asarray")(p, py::arg("dtype") = "float64"));
  double limit = kind == "u" ? 18446744073709551616.0 : 9223372036854775808.0;
  bool over = mvl::truthy(np.attr("any")(np.attr("abs")(f).attr("__ge__")(limit)));
  if (!over) return r;
  return series_like_args(f, {col, p});
}

// x ** e for every x, exactly; true when some result passes 64 bits.
bool checked_powers(const int64_t* in, int64_t* out, size_t n, uint64_t e) {
  for (size_t i = 0; i < n; ++i) {
    int64_t b = in[i], r = 1;
    bool over = false;
    for (uint64_t k = e; k;) {
      if (k & 1) over |= __builtin_mul_overflow(r, b, &r);
      k >>= 1;
      if (k) over |= __builtin_mul_overflow(b, b, &b);
      if (over) return true;
    }
    out[i] = r;
  }
  return false;
}

// The largest b with b ** e below 2**63, for e >= 2.
int64_t power_bound(uint64_t e) {
  auto fits = [e](int64_t b) {
    int64_t r;
    return !checked_powers(&b, &r, 1, e);
  };
  int64_t b = (int64_t)std::pow(9.223372036854775807e18, 1.0 / (double)e);
  while (b > 1 && !fits(b)) --b;
  while (fits(b + 1)) ++b;
  return b;
}

// Small exponents: plain products (wrapping arithmetic, which the bound keeps
// from wrapping), no per-element branch.
template <int E>
MVL_VECTOR_CLONES bool bounded_powers(const int64_t* in, int64_t* out, size_t n, int64_t bound) {
  int outside = 0;
  for (size_t i = 0; i < n; ++i) {
    int64_t x = in[i];
    outside |= (x > bound) | (x < -bound);
    uint64_t u = (uint64_t)x, r = u;
    for (int k = 1; k < E; ++k) r *= u;
    out[i] = (int64_t)r;
  }
  return outside != 0;
}

bool int_powers(const int64_t* in, int64_t* out, size_t n, uint64_t e) {
  if (e == 0 || e == 1) {
    for (size_t i = 0; i < n; ++i) out[i] = e == 0 ? 1 : in[i];
    return false;
  }
  int64_t bound = power_bound(e);
  bool outside;
  switch (e) {
    case 2:
      outside = bounded_powers<2>(in, out, n, bound);
      break;
    case 3:
      outside = bounded_powers<3>(in, out, n, bound);
      break;
    case 4:
      outside = bounded_powers<4>(in, out, n, bound);
      break;
    default:
      outside = true;
  }
  // Past the bound (or a larger exponent) each power is checked exactly;
  // (-2) ** 63 still fits.
  return outside ? checked_powers(in, out, n, e) : false;
}

// The float64 powers that stand for the integer ones past 64 bits.
py::object float_powers(py::handle col, py::handle p) {
  py::object np = mvl::loaded("numpy");
  py::object f = np.attr("power")(np.attr("asarray")(col, py::arg("dtype") = "float64"),
                                  np.attr("asarray")(p, py::arg("dtype") = "float64"));
  return series_like_args(f, {col, p});
}

// An int64 column to one whole exponent in a single native pass: the exact
// powers, or float64 ones when any would pass 64 bits. Empty when the
// arguments are of another kind.
py::object int64_power(py::handle col, py::handle p) {
  int size = 0;
  if (!is_array_like(col) || num_kind(col, &size) != 'i' || size != 8) return {};
  char pk = num_kind(p);
  if ((pk != 'i' && pk != 'u' && pk != 'b') || is_array_like(p)) return {};
  py::object e = steal(PyNumber_Index(p.ptr()));
  int overflow = 0;
  long long exp = PyLong_AsLongLongAndOverflow(e.ptr(), &overflow);
  if (exp == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow || exp < 0) return {};
  py::object arr = np_fn("ascontiguousarray")(as_ndarray(col));
  if (py::int_(arr.attr("ndim")).cast<int>() != 1 || num_kind(arr, &size) != 'i' || size != 8) return {};
  py::buffer_info in = py::reinterpret_borrow<py::buffer>(arr).request();
  py::object out = np_fn("empty")(in.size, py::arg("dtype") = "int64");
  py::buffer_info o = py::reinterpret_borrow<py::buffer>(out).request(true);
  bool over = false;
  const int64_t* from = static_cast<const int64_t*>(in.ptr);
  int64_t* to = static_cast<int64_t*>(o.ptr);
  SignalCheck::released((size_t)in.size, [&](size_t a, size_t b) {
    if (!over) over = int_powers(from + a, to + a, b - a, (uint64_t)exp);
  });
  if (over) return float_powers(col, p);
  return series_like_args(out, {col});
}

// Whether an integer exponent (one value or a column) is below 0 anywhere.
bool negative_exponent(py::handle p) {
  if (!is_array_like(p)) return holds(p, Py_LT, py::int_(0));
  int64_t lo, hi;
  if (int64_range(p, lo, hi)) return lo < 0;
  py::object arr = as_ndarray(p);
  if (py::int_(arr.attr("size")).cast<long long>() == 0) return false;
  return holds(np_fn("min")(arr), Py_LT, py::int_(0));
}

// A column of pandas' nullable integers (Int64 ...), whose own arithmetic
// refuses negative powers as numpy's does.
bool nullable_int(py::handle col) {
  if (!is_series(col) || num_kind(col) != 0) return false;
  return mvl::truthy(mvl::attr("pandas.api.types", "is_integer_dtype")(col.attr("dtype")));
}

py::object power_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col_arg, py::handle p_arg) {
  py::object col = widen_int(col_arg), p = widen_int(p_arg);
  if (nullable_int(col) && int_kind(num_kind(p)) && negative_exponent(p))
    return np_fn("power")(col.attr("astype")("Float64"),
                          is_array_like(p) ? p.attr("astype")("float64") : steal(PyNumber_Float(p.ptr())));
  if (int_kind(num_kind(col)) && int_kind(num_kind(p))) {
    // numpy refuses integers to negative integer powers; the row-wise form
    // gives their float values (2 ** -1 is 0.5), and so does the twin.
    if (negative_exponent(p)) {
      py::object np = mvl::loaded("numpy");
      py::object fc = is_series(col) ? col.attr("astype")("float64")
                                     : np.attr("asarray")(col, py::arg("dtype") = "float64");
      py::object fp =
          is_series(p) ? p.attr("astype")("float64") : np.attr("asarray")(p, py::arg("dtype") = "float64");
      return np.attr("power")(fc, fp);
    }
    py::object r = int64_power(col, p);
    if (r) return r;
  }
  // One column and one exponent: numpy on the column's array.
  if (!is_array_like(p)) {
    py::object arr = series_values(col, "iuf");
    if (arr) return rewrap(no_wrap(np_fn("power")(arr, p), arr, p), col);
  }
  return no_wrap(np_fn("power")(col, p), col, p);
}

py::object square_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col_arg) {
  py::object col = widen_int(widen_bool(col_arg));
  py::object two = py::int_(2);
  py::object r = int64_power(col, two);
  if (r) return r;
  return no_wrap(np_fn("square")(col), col, two);
}

// numpy rounds integers to tens and beyond through float64 and casts back,
// which wraps when the rounded value passes 64 bits: then the float64
// values themselves are the result. The rounding is monotonic, so the
// column's extremes decide.
// ROUND of a column of objects or texts: numpy's and pandas' rounding give
// such a column back unrounded (pandas 2) or fail on a missing cell; the
// host's round of each cell, as a row rounds it (a text raises its error).
py::object round_cells(py::handle col, py::handle d) {
  py::list cells = as_ndarray(col).attr("tolist")();
  py::object round = builtin("round");
  Py_ssize_t n = PyList_GET_SIZE(cells.ptr());
  SignalCheck interrupt;
  for (Py_ssize_t i = 0; i < n; ++i) {
    interrupt.tick();
    py::handle v(PyList_GET_ITEM(cells.ptr(), i));
    if (is_missing_scalar(v)) continue;
    py::object r = round(v, d);
    PyList_SetItem(cells.ptr(), i, r.release().ptr());
  }
  py::object out = np_fn("empty")(n, py::arg("dtype") = builtin("object"));
  out[py::slice(py::none(), py::none(), py::none())] = cells;
  return is_series(col) ? rewrap(out, col) : out;
}

bool text_dtype(py::handle col) {
  if (!is_series(col) || num_kind(col) != 0) return false;
  py::object kind = mvl::attr_or(col.attr("dtype"), "kind", py::none());
  return PyUnicode_Check(kind.ptr()) && (mvl::str(kind) == "O" || mvl::str(kind) == "U");
}

py::object round_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col_arg_in, py::handle d) {
  py::object col_arg = py::reinterpret_borrow<py::object>(col_arg_in);
  // A decimal column by written digits, the commonest, with one reading of
  // its type (each reading of a column's type is pandas' Python code, and
  // the checks below for objects and texts read it three times).
  auto decimals = [&]() -> py::object {
    char kind = 0;
    int size = 0;
    if (!PyLong_CheckExact(d.ptr())) return {};
    py::object arr = plain_array(col_arg, kind, size);
    return arr && kind == 'f' ? rewrap(np_fn("round")(arr, d), col_arg) : py::object();
  };
  if (py::object out = decimals()) return out;
  if (is_array_like(col_arg) && num_kind(col_arg) == 'O') {
    py::object numbers = object_numbers(col_arg);
    if (!numbers) return round_cells(col_arg, d);
    col_arg = numbers;
    if (py::object out = decimals()) return out;
  } else if (text_dtype(col_arg)) {
    return round_cells(col_arg, d);
  }
  py::object col = widen_int(col_arg);
  int64_t lo, hi;
  if (PyLong_Check(d.ptr()) && holds(d, Py_LT, py::int_(0)) && int64_range(col, lo, hi)) {
    py::object ends = np_fn("round")(np_fn("array")(py::make_tuple(lo, hi), py::arg("dtype") = "float64"), d);
    double rlo = ends[py::int_(0)].cast<double>(), rhi = ends[py::int_(1)].cast<double>();
    if (!(rlo >= -9223372036854775808.0 && rhi < 9223372036854775808.0))
      return np_fn("round")(col.attr("astype")("float64"), d);
  }
  // What the column's own rounding computes (booleans it keeps as they are).
  if (PyLong_CheckExact(d.ptr())) {
    py::object arr = series_values(col, "iuf");
    if (arr) return rewrap(np_fn("round")(arr, d), col);
  }
  return np_fn("round")(col, d);
}
py::object mod_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col, py::handle d) {
  return np_fn("mod")(col, d);
}
py::object quotient_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col_arg,
                         py::handle d_arg) {
  py::object n = widen_int(col_arg), d = widen_int(d_arg);
  py::object q = np_fn("divmod")(n, d)[py::int_(0)];
  // -2**63 // -1 is 2**63, past int64 (numpy wraps it to -2**63): the
  // quotients then come as float64, that one as 2.0 ** 63.
  int64_t lo, hi;
  if (!int64_range(q, lo, hi) || lo != INT64_MIN) return q;
  py::object np = mvl::loaded("numpy");
  py::object wrapped =
      np.attr("logical_and")(np.attr("equal")(as_ndarray(n), INT64_MIN), np.attr("equal")(as_ndarray(d), -1));
  if (!mvl::truthy(np.attr("any")(wrapped))) return q;
  py::object f = np.attr("array")(as_ndarray(q), py::arg("dtype") = "float64");
  f = np.attr("where")(wrapped, 9223372036854775808.0, f);
  return like_result(f, q);
}
py::object log_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col, py::handle b) {
  py::object num = np_fn("log")(col), den = np_fn("log")(b);
  return steal(PyNumber_TrueDivide(num.ptr(), den.ptr()));
}
py::object trunc_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col, py::handle digits) {
  py::object stepper = stepper_of(digits, nullptr);
  py::object scaled = steal(PyNumber_Multiply(stepper.ptr(), col.ptr()));
  py::object t = np_fn("trunc")(scaled);
  return steal(PyNumber_TrueDivide(t.ptr(), stepper.ptr()));
}

const bool math_param_registered = register_bodies({
    {"mvl_round", impl<&round_>},
    {"mvl_power", impl<&power>},
    {"mvl_mod", impl<&mod>},
    {"mvl_log", impl<&log>},
    {"mvl_trunc", impl<&trunc>},
    {"mvl_quotient", impl<&quotient>},
    {"mvl_round_fast", impl<&round_fast>},
    {"mvl_power_fast", impl<&power_fast>},
    {"mvl_mod_fast", impl<&mod_fast>},
    {"mvl_log_fast", impl<&numbers2<&log_fast>>},
    {"mvl_trunc_fast", impl<&trunc_fast>},
    {"mvl_quotient_fast", impl<&numbers2<&quotient_fast>>},
    {"mvl_square_fast", impl<&numbers1<&square_fast>>},
});

}  // namespace
}  // namespace mvl::wrangle2::mathfn
