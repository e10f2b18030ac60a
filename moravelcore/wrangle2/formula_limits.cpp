/*
 * Estimates how large a result would be before the host builds it, and raises OverflowError when
 * the estimate passes the bound. Each check only inspects its operands and returns nothing, so the
 * caller runs it first and then does the real operation. Operands of other types return early,
 * which leaves their errors to the host. Sizes are compared as doubles, so a huge operand becomes
 * a large or infinite value instead of wrapping.
 */
#include "formula_limits.hpp"

#include <cmath>
#include <mvl/host.hpp>
#include <string>

#include "column_helpers.hpp"

namespace mvl::wrangle2 {

namespace {

bool is_seq(py::handle o) {
  return PyUnicode_Check(o.ptr()) || PyBytes_Check(o.ptr()) || PyList_Check(o.ptr()) ||
         PyTuple_Check(o.ptr()) || PyByteArray_Check(o.ptr());
}

[[noreturn]] void too_large(const char* fn, const std::string& what) {
  mvl::raise(PyExc_OverflowError, std::string(fn) + ": " + what);
}

}  // namespace

void check_repeat(const char* fn, py::handle a, py::handle b) {
  py::handle seq, count;
  if (is_seq(a) && PyLong_Check(b.ptr())) {
    seq = a;
    count = b;
  } else if (is_seq(b) && PyLong_Check(a.ptr())) {
    seq = b;
    count = a;
  } else {
    return;
  }
  int overflow = 0;
  long long n = PyLong_AsLongLongAndOverflow(count.ptr(), &overflow);
  // A zero or negative count builds an empty sequence; overflow < 0 means a count below the range
  // of long long.
  if (overflow < 0 || (overflow == 0 && n <= 0)) return;
  Py_ssize_t len = PyObject_Length(seq.ptr());
  if (len < 0) throw py::error_already_set();
  if (len == 0) return;
  // A count too big for long long is refused for any non-empty sequence. Otherwise 3 characters
  // times 40,000,000 make 120,000,000, above the bound of 100,000,000.
  if (overflow > 0 || (double)n * (double)len > (double)kMaxRepeatLen)
    too_large(fn, "the repeated text would be longer than " + std::to_string(kMaxRepeatLen) + " characters");
}

void check_format(const char* fn, py::handle text, py::handle args) {
  std::string s;
  if (PyUnicode_Check(text.ptr())) {
    // Only the directives' ASCII matters: other characters pass as they are.
    Py_ssize_t n = 0;
    const char* p = PyUnicode_AsUTF8AndSize(text.ptr(), &n);
    if (!p) {
      // Lone surrogates have no strict UTF-8 form, so the text is encoded again with surrogatepass
      // and its directives can still be scanned.
      mvl::clear_only(PyExc_UnicodeEncodeError);
      s = py::cast<std::string>(text.attr("encode")("utf-8", "surrogatepass"));
    } else {
      s.assign(p, (size_t)n);
    }
  } else if (PyBytes_Check(text.ptr())) {
    s.assign(PyBytes_AS_STRING(text.ptr()), (size_t)PyBytes_GET_SIZE(text.ptr()));
  } else if (PyByteArray_Check(text.ptr())) {
    s.assign(PyByteArray_AS_STRING(text.ptr()), (size_t)PyByteArray_GET_SIZE(text.ptr()));
  } else {
    return;
  }
  const size_t n = s.size();
  auto wide = [&] {
    too_large(fn, "a formatted field would be wider than " + std::to_string(kMaxRepeatLen) + " characters");
  };
  // The values a "*" takes, in order: the items of a tuple, else the one value.
  Py_ssize_t next = 0;
  // Without args only widths written as digits are checked. An argument that is not a tuple can
  // serve the first value alone.
  auto star = [&] {
    if (!args) return;
    PyObject* v = nullptr;
    if (PyTuple_Check(args.ptr())) {
      if (next < PyTuple_GET_SIZE(args.ptr())) v = PyTuple_GET_ITEM(args.ptr(), next);
    } else if (next == 0) {
      v = args.ptr();
    }
    ++next;
    if (!v || !PyLong_Check(v)) return;  // the host's own error follows
    double w = PyLong_AsDouble(v);
    if (w == -1.0 && mvl::clear_only(PyExc_OverflowError)) w = HUGE_VAL;
    // A negative width pads on the other side to the same length, so its magnitude is what counts.
    if (std::fabs(w) > (double)kMaxRepeatLen) wide();
  };
  auto number = [&](size_t& j) {
    if (j < n && s[j] == '*') {
      ++j;
      return star();
    }
    // Summed as a double, so a long run of digits grows towards infinity and cannot wrap to a
    // small width.
    double v = 0;
    while (j < n && s[j] >= '0' && s[j] <= '9') v = v * 10 + (s[j++] - '0');
    if (v > (double)kMaxRepeatLen) wide();
  };
  size_t i = 0;
  while (i < n) {
    if (s[i] != '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (j < n && s[j] == '%') {
      i = j + 1;
      continue;
    }
    if (j < n && s[j] == '(') {  // mapping key
      while (j < n && s[j] != ')') ++j;
      if (j < n) ++j;
    }
    while (j < n && std::string("-+ #0").find(s[j]) != std::string::npos) ++j;
    number(j);
    if (j < n && s[j] == '.') {
      ++j;
      number(j);
    }
    // Keeps later stars on the right item: for "%*.*f" with (10, 2, 3.5) the stars read items 0
    // and 1, this step passes 3.5, and the next directive starts at item 3.
    ++next;  // the value this directive formats
    i = j;
  }
}

void check_int_power(const char* fn, py::handle base, py::handle exp) {
  if (!PyLong_Check(base.ptr()) || !PyLong_Check(exp.ptr())) return;
  if (holds(exp, Py_LT, py::int_(0))) return;
  // |base| <= 1 never grows.
  py::object mag = py::reinterpret_steal<py::object>(PyNumber_Absolute(base.ptr()));
  if (!mag) throw py::error_already_set();
  // Also keeps zero away from the logarithm below.
  if (holds(mag, Py_LE, py::int_(1))) return;
  int64_t bits = py::cast<int64_t>(mag.attr("bit_length")());
  double e = PyLong_AsDouble(exp.ptr());
  if (e == -1.0 && mvl::clear_only(PyExc_OverflowError)) e = HUGE_VAL;
  // The result has about log2(|base|) * exp bits; for a base too long for a
  // double, bits - 1 is that logarithm to well within one part in a thousand.
  double lb = bits <= 1000 ? std::log2(PyLong_AsDouble(mag.ptr())) : (double)(bits - 1);
  // For base 10, log2 is about 3.32: exponent 3,000,000 gives about 9.97 million bits and passes,
  // while 4,000,000 gives about 13.3 million and is refused.
  if (lb * e > kMaxIntBits)
    too_large(fn,
              "the exact result would be larger than " + std::to_string((long long)kMaxIntBits) + " bits");
}

void check_factorial(const char* fn, py::handle n) {
  double v;
  if (PyLong_Check(n.ptr())) {
    v = PyLong_AsDouble(n.ptr());
    if (v == -1.0 && mvl::clear_only(PyExc_OverflowError)) v = HUGE_VAL;
  } else if (PyFloat_Check(n.ptr())) {
    v = PyFloat_AS_DOUBLE(n.ptr());
  } else {
    return;
  }
  if (!(v > 2)) return;  // negatives, NaN and small values: the host's own answer
  // log2(v!) by Stirling (lgamma), compared with the bound.
  double bits = std::isinf(v) ? HUGE_VAL : std::lgamma(v + 1) / std::log(2.0);
  // For v = 10 the estimate is about 21.8, and 10! = 3628800 takes 22 bits. An infinite v is
  // always refused.
  if (bits > kMaxIntBits)
    too_large(fn, "the factorial would be larger than " + std::to_string((long long)kMaxIntBits) + " bits");
}

}  // namespace mvl::wrangle2
