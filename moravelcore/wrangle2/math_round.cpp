// Integer part and rounding to whole numbers (INT, INT2, FIX, AROUND,
// CEILING2, FLOOR2, CEILING, FLOOR).
#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "math_common.hpp"

namespace mvl::wrangle2::mathfn {
namespace {

py::object int_(py::handle n) { return steal(PyNumber_Long(n.ptr())); }

py::object int2(py::handle n) {
  // A missing value stays missing.
  if (is_missing_scalar(n)) return nan();
  return steal(PyNumber_Long(n.ptr()));
}

py::object fix(py::handle n) {
  // Toward zero, as a decimal: what the column-wise form and the catalogue say.
  py::object t = host_math("trunc")(n);
  return steal(PyNumber_Float(t.ptr()));
}

py::object around(py::handle n) {
  // The nearest integer, halves to the even one (both forms).
  return builtin("round")(n);
}

py::object around_fast(py::handle /*engine*/, py::handle /*row_count*/, py::object col) {
  // An object column (numbers beside None) has no rounding of its own, and
  // pandas hands it back unrounded: read it as decimals first (None is NaN,
  // a text fails the conversion).
  if (!PyFloat_Check(col.ptr()) && !PyLong_Check(col.ptr()) && mvl::has_attr(col, "dtype") &&
      mvl::has_attr(col, "astype")) {
    py::object kind = mvl::attr_or(col.attr("dtype"), "kind", py::none());
    if (PyUnicode_Check(kind.ptr()) && PyUnicode_CompareWithASCIIString(kind.ptr(), "O") == 0)
      col = col.attr("astype")("float64");
  }
  return ufunc("around", col);
}

// An integer cell is its exact integer: through a double, 2**63 - 1 would
// come back as 2**63.
py::object ceiling2(py::handle n) { return host_math("ceil")(exact_int(n)); }
py::object floor2(py::handle n) { return host_math("floor")(exact_int(n)); }

// CEILING and FLOOR: round to the places of the significance in a private
// copy of the thread's decimal context, so the caller's rounding mode stays.
py::object quantize(py::handle number, double sig, const char* mode) {
  if (sig > 1) mvl::not_implemented("significance > 1 not supported");
  if (sig < 0) mvl::not_implemented("significance < 0 not supported");
  py::object decimal = mvl::loaded("decimal");
  py::object ctx = decimal.attr("getcontext")().attr("copy")();
  ctx.attr("rounding") = decimal.attr(mode);
  py::object Decimal = decimal.attr("Decimal");
  py::object n = Decimal(py::str(number), py::arg("context") = ctx);
  py::object s = Decimal(py::str(py::float_(sig)), py::arg("context") = ctx);
  py::object q = n.attr("quantize")(s, py::arg("context") = ctx);
  return steal(PyNumber_Float(q.ptr()));
}

py::object ceiling(py::handle n, double significance) { return quantize(n, significance, "ROUND_CEILING"); }
py::object floor_(py::handle n, double significance) { return quantize(n, significance, "ROUND_FLOOR"); }

// A column's values are read, not kept: numpy.asarray gives the same array
// as numpy.array without copying the column first.
py::object values_of(py::handle col) {
  if (is_ndarray(col)) return py::reinterpret_borrow<py::object>(col);
  return np_fn("asarray")(col);
}

py::object int_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  return np_fn("trunc")(values_of(col));
}

// Whether every value truncates to an int64 the cast does not invent (NaN,
// an infinity, beyond 64 bits give no number).
bool all_castable(const double* in, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!(in[i] >= -9223372036854775808.0 && in[i] < 9223372036854775808.0)) return false;
  return true;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// One pass with the vector cast, which marks every value it cannot hold by
// -2**63; only when that mark appears are the values checked one by one.
__attribute__((target("avx512f,avx512dq"))) bool trunc_to_int64_avx512(const double* in, int64_t* out,
                                                                       size_t n) {
  const __m512i mark = _mm512_set1_epi64(INT64_MIN);
  __mmask8 marked = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m512i v = _mm512_cvttpd_epi64(_mm512_loadu_pd(in + i));
    marked |= _mm512_cmpeq_epi64_mask(v, mark);
    _mm512_storeu_si512(out + i, v);
  }
  if (!all_castable(in + i, n - i)) return false;
  for (; i < n; ++i) out[i] = (int64_t)in[i];
  return !marked || all_castable(in, n);
}
#endif

// Truncation toward zero and the cast in one pass; false when a value would
// make the cast invent a number.
bool trunc_to_int64(const double* in, int64_t* out, size_t n) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  if (avx512) return trunc_to_int64_avx512(in, out, n);
#endif
  constexpr size_t kBlock = 256;
  for (size_t start = 0; start < n; start += kBlock) {
    size_t end = std::min(n, start + kBlock);
    if (!all_castable(in + start, end - start)) return false;
    for (size_t i = start; i < end; ++i) out[i] = (int64_t)in[i];
  }
  return true;
}

py::object int2_fast(py::handle /*engine*/, py::handle /*row_count*/, py::handle col) {
  py::object np = mvl::loaded("numpy");
  py::object F = mvl::float_type();
  py::object I = mvl::int_type();
  py::object vals = number_text_values(col).attr("astype")(F, py::arg("copy") = false);
  if (py::int_(vals.attr("ndim")).cast<int>() == 1) {
    py::object in = np.attr("ascontiguousarray")(vals);
    py::buffer_info src = py::reinterpret_borrow<py::buffer>(in).request();
    py::object out = np.attr("empty")(src.size, py::arg("dtype") = I);
    py::buffer_info dst = py::reinterpret_borrow<py::buffer>(out).request(true);
    bool whole = true;
    const double* from = static_cast<const double*>(src.ptr);
    int64_t* to = static_cast<int64_t*>(dst.ptr);
    SignalCheck::released((size_t)src.size, [&](size_t a, size_t b) {
      if (whole) whole = trunc_to_int64(from + a, to + a, b - a);
    });
    if (whole) return out;
    // Missing values and numbers past 64 bits: the truncated decimals.
    return np.attr("trunc")(vals);
  }
  py::object t = np.attr("trunc")(vals);
  // The cast to integers would invent values for NaN, infinities and numbers
  // beyond 64 bits; with any of those the truncated decimals come back
  // instead, missing values kept. min and max see all three without a copy.
  if (py::int_(t.attr("ndim")).cast<int>() > 0 && py::int_(t.attr("size")).cast<long long>() == 0)
    return t.attr("astype")(I);
  double lo = py::float_(t.attr("min")()).cast<double>(), hi = py::float_(t.attr("max")()).cast<double>();
  if (!(lo >= -9223372036854775808.0 && hi < 9223372036854775808.0)) return t;
  return t.attr("astype")(I);
}

const bool math_round_registered = register_bodies({
    {"mvl_int", impl<&int_>},
    {"mvl_int2", impl<&int2>},
    {"mvl_fix", impl<&fix>},
    {"mvl_around", impl<&around>},
    {"mvl_ceiling2", impl<&ceiling2>},
    {"mvl_floor2", impl<&floor2>},
    {"mvl_ceiling", impl<&ceiling>},
    {"mvl_floor", impl<&floor_>},
    {"mvl_int_fast", impl<&numbers1<&int_fast>>},
    {"mvl_int2_fast", impl<&int2_fast>},
    // numpy.fix is numpy.trunc under a deprecated name.
    {"mvl_fix_fast", UFUNC("trunc")},
    {"mvl_around_fast", impl<&around_fast>},
    {"mvl_ceiling2_fast", UFUNC("ceil")},
    {"mvl_floor2_fast", UFUNC("floor")},
});

}  // namespace
}  // namespace mvl::wrangle2::mathfn
