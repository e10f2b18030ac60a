// Exponential, logarithm, root and sign functions (EXP ... NEGATIVE).
#include <cmath>
#include <cstdint>
#include <cstring>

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

// --- cube roots ---------------------------------------------------------------
//
// The cube root rounded to the nearest double, so the same bits on every CPU
// and C library (numpy's and the C library's are off by one unit for exact
// cubes such as 27 on some machines). A double estimate is corrected by
// comparing exact integer cubes of the candidate midpoints.

using u128 = unsigned __int128;

// 192-bit unsigned integer, most significant word last.
struct U192 {
  uint64_t w[3];
};

// a**3 for a < 2**55.
inline U192 cube192(uint64_t a) {
  u128 sq = (u128)a * a;
  u128 lo = (u128)(uint64_t)sq * a;
  u128 hi = (u128)(uint64_t)(sq >> 64) * a;
  u128 mid = (lo >> 64) + (u128)(uint64_t)hi;
  return U192{{(uint64_t)lo, (uint64_t)mid, (uint64_t)(mid >> 64) + (uint64_t)(hi >> 64)}};
}

inline bool less192(const U192& a, const U192& b) {
  for (int i = 2; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  return false;
}

inline double from_bits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

inline uint64_t to_bits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

constexpr uint64_t kHidden = uint64_t(1) << 52;

double exact_cbrt(double x) {
  uint64_t u = to_bits(x);
  uint64_t sign = u & (uint64_t(1) << 63);
  int field = (int)((u >> 52) & 0x7ff);
  uint64_t frac = u & (kHidden - 1);
  if (field == 0x7ff || (field == 0 && frac == 0)) return x;  // NaN, infinities, zeros (-0.0 stays)
  // x = mant * 2**(e - 52), mant of 53 bits.
  uint64_t mant;
  int e;
  if (field == 0) {
    int shift = __builtin_clzll(frac) - 11;
    mant = frac << shift;
    e = -1022 - shift;
  } else {
    mant = frac | kHidden;
    e = field - 1023;
  }
  // e = 3q + r: the root is cbrt(m) * 2**q with m = mant * 2**(r - 52) in
  // [1, 8). Divided while positive, so without a branch on the sign.
  int q = (int)((unsigned)(e + 3069) / 3u) - 1023;
  int r = e - 3 * q;
  double m = from_bits((uint64_t)(r + 1023) << 52 | (mant & (kHidden - 1)));
  // Estimate: a polynomial for the root of the mantissa in [1, 2) (relative
  // error below 1.5e-6), times the root of 2**r, then one Halley step.
  double f = from_bits((uint64_t)1023 << 52 | (mant & (kHidden - 1)));
  double p = 0x1.e558a8d1d2199p-2 +
             f * (0x1.abf96a32b9e39p-1 +
                  f * (-0x1.dd3c6dd5f0a46p-2 +
                       f * (0x1.9ace42b691eccp-3 + f * (-0x1.96aee2d2947c7p-5 + f * 0x1.580271234952fp-8))));
  static constexpr double kRootOfTwoTo[3] = {1.0, 0x1.428a2f98d728bp+0, 0x1.965fea53d6e3dp+0};
  p *= kRootOfTwoTo[r];
  double p3 = p * p * p;
  double y = p + p * (m - p3) / (2.0 * p3 + m);
  if (!(y >= 1.0 && y <= 2.0)) y = 1.5;  // the steps below find the root from anywhere in [1, 2]
  // Y = cbrt(m) * 2**52 rounded: with N = m * 2**156 = mant * 2**(r + 104),
  // Y is right when (2Y - 1)**3 < 8N < (2Y + 1)**3 (odd cubes never equal 8N).
  uint64_t Y = (uint64_t)(y * 0x1p52);  // exact: y has 52 bits after the point
  int t = r + 107 - 64;
  U192 n8{{0, mant << t, mant >> (64 - t)}};
  // The estimate is within a unit or so: a step past a midpoint makes the
  // other side's test hold already.
  if (!less192(n8, cube192(2 * Y + 1))) {
    do ++Y;
    while (!less192(n8, cube192(2 * Y + 1)));
  } else {
    while (!less192(cube192(2 * Y - 1), n8)) --Y;
  }
  if (Y == 2 * kHidden) {
    Y = kHidden;
    ++q;
  }
  return from_bits(sign | (uint64_t)(q + 1023) << 52 | (Y - kHidden));
}

void cbrt_values(const double* in, double* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = exact_cbrt(in[i]);
}

py::object cbrt(py::handle n) {
  // A true cube root, as the column-wise form gives; the power 1/3 is off in
  // the last digit for exact cubes such as 64.
  if (real_number(n)) return steal(PyFloat_FromDouble(exact_cbrt(mvl::as_double(n))));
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

// The roots of float64 values as a new float64 array of their shape.
py::object cbrt_array(py::handle values) {
  py::object in = np_fn("ascontiguousarray")(values, py::arg("dtype") = "float64");
  py::object out = np_fn("empty_like")(in);
  py::buffer_info src = py::reinterpret_borrow<py::buffer>(in).request();
  py::buffer_info dst = py::reinterpret_borrow<py::buffer>(out).request(true);
  const double* from = static_cast<const double*>(src.ptr);
  double* to = static_cast<double*>(dst.ptr);
  SignalCheck::released((size_t)src.size, [&](size_t a, size_t b) { cbrt_values(from + a, to + a, b - a); });
  // numpy 1 makes a 0-d array one-dimensional here.
  return out.attr("reshape")(values.attr("shape"));
}

// The numpy type numpy's cube root gives for a numpy kind and size: floats
// keep theirs, integers get the narrowest float that holds them.
const char* cbrt_type(char kind, int size) {
  if (kind == 'f') return size == 2 ? "float16" : size == 4 ? "float32" : size == 8 ? "float64" : nullptr;
  if (kind == 'i' || kind == 'u') return size == 1 ? "float16" : size == 2 ? "float32" : "float64";
  return nullptr;
}

py::object cbrt_of_numpy(py::handle arr) {
  int size = 0;
  char kind = num_kind(arr, &size);
  const char* type = cbrt_type(kind, size);
  if (!type) return {};
  py::object out = cbrt_array(arr);
  return std::strcmp(type, "float64") == 0 ? out : out.attr("astype")(type);
}

bool is_dask_collection(py::handle v) {
  return !is_array_like(v) && mvl::has_attr(v, "map_partitions") && mvl::has_attr(v, "_meta");
}

py::object cbrt_fast(py::handle engine, py::handle row_count, py::handle col_arg) {
  py::object col = widen_bool(col_arg);
  if (is_dask_collection(col)) {
    // Each partition through this same function, so Dask's values are ours.
    py::object self = mvl::this_module()("WrangleC2").attr("mvl_cbrt_fast");
    py::object meta = cbrt_fast(engine, row_count, col.attr("_meta"));
    py::object per_part = mvl::attr("functools", "partial")(self, engine, row_count);
    return col.attr("map_partitions")(per_part, py::arg("meta") = meta);
  }
  if (py::object arr = series_values(col, "iuf")) {
    if (py::object out = cbrt_of_numpy(arr)) return rewrap(out, col);
  } else if (!is_series(col) &&
             (is_ndarray(col) || PyList_Check(col.ptr()) || PyTuple_Check(col.ptr()) || num_kind(col) != 0)) {
    py::object arr = np_fn("asarray")(col);
    if (py::object out = cbrt_of_numpy(arr)) {
      if (py::int_(out.attr("ndim")).cast<int>() == 0) return out[py::tuple()];
      return out;
    }
  } else if (is_series(col) && num_kind(col) == 0) {
    py::object kind = mvl::attr_or(col.attr("dtype"), "kind", py::none());
    if (PyUnicode_Check(kind.ptr()) && py::len(kind) == 1 && std::strchr("iufb", mvl::str(kind)[0])) {
      // pandas' nullable and Arrow numbers: pandas decides the result's type
      // and missing cells, the values are ours.
      py::object ref = np_fn("cbrt")(col);
      py::object values = col.attr("to_numpy")(py::arg("dtype") = "float64", py::arg("na_value") = nan());
      py::object out = cbrt_array(values);
      py::object dtype = ref.attr("dtype");
      py::object arr;
      if (py::isinstance(dtype, np_fn("dtype"))) {
        arr = out.attr("astype")(dtype);
      } else {
        py::object mask = ref.attr("isna")().attr("to_numpy")(py::arg("dtype") = "bool");
        py::object typed = out.attr("astype")(dtype.attr("numpy_dtype"));
        // pandas 3 keeps Arrow numbers in Arrow; pandas 2 gives its own nullable floats.
        if (mvl::is_instance(dtype, mvl::attr("pandas", "ArrowDtype")))
          arr = mvl::attr("pandas.arrays", "ArrowExtensionArray")(mvl::attr("pyarrow", "array")(
              typed, py::arg("type") = dtype.attr("pyarrow_dtype"), py::arg("mask") = mask));
        else
          arr = mvl::attr("pandas.arrays", "FloatingArray")(typed, mask);
      }
      return mvl::loaded("pandas").attr("Series")(arr, py::arg("index") = ref.attr("index"),
                                                  py::arg("name") = ref.attr("name"));
    }
  }
  // Texts, objects and the like: numpy's own answer (its refusal).
  return ufunc("cbrt", col);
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
    bool whole = true;
    const int64_t* from = static_cast<const int64_t*>(src.ptr);
    int64_t* to = static_cast<int64_t*>(dst.ptr);
    SignalCheck::released((size_t)src.size, [&](size_t a, size_t b) {
      whole = int64_abs(from + a, to + a, b - a) && whole;
    });
    return rewrap(whole ? out : np_fn("absolute")(as_float64(arr)), col);
  }
  return rewrap(np_fn("absolute")(arr), col);
}

// -2**63 has no positive int64: with it the column is computed as float64.
py::object abs_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col_arg) {
  // A decimal column, the commonest, with one reading of its type.
  char kind = 0;
  int size = 0;
  if (py::object arr = plain_array(col_arg, kind, size); arr && kind == 'f')
    return rewrap(np_fn("absolute")(arr), col_arg);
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
    {"mvl_sqrtpi_fast", impl<&numbers1<&sqrtpi_fast>>},
    {"mvl_cbrt_fast", impl<&numbers1<&cbrt_fast>>},
    {"mvl_abs_fast", impl<&numbers1<&abs_fast>>},
    {"mvl_sign_fast", UFUNC("sign")},
    {"mvl_negative_fast", impl<&numbers1<&negative_fast>>},
});

}  // namespace
}  // namespace mvl::wrangle2::mathfn
