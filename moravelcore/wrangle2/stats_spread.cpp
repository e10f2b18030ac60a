// Spread: AVEDEV and the STDEV and VAR families.
#include <cmath>
#include <mvl/mvl.hpp>
#include <vector>

#include "fn_registry.hpp"
#include "stats_convert.hpp"
#include "stats_exact.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

enum class Rule { Plain, A, Skipping };

bool any_non_finite(const py::list& values) {
  for (py::handle v : values)
    if (PyFloat_Check(v.ptr()) && !std::isfinite(PyFloat_AS_DOUBLE(v.ptr()))) return true;
  return false;
}

// The collected values as numbers, without building the host's list: each
// value is the float() of its argument, or under the A-rule the integer 0
// or 1 (`ints` counts those; `ones` those that are 1).
struct Collected {
  static constexpr size_t kInline = 32;
  double inline_values[kInline];
  bool inline_int[kInline];
  std::vector<double> more_values;
  std::vector<bool> more_int;
  size_t n = 0, ints = 0, ones = 0;
  bool finite = true;

  void add(double v, bool is_int) {
    if (n < kInline) {
      inline_values[n] = v;
      inline_int[n] = is_int;
    } else {
      if (n == kInline) {
        more_values.assign(inline_values, inline_values + kInline);
        more_int.assign(inline_int, inline_int + kInline);
      }
      more_values.push_back(v);
      more_int.push_back(is_int);
    }
    ++n;
    if (is_int) {
      ++ints;
      if (v != 0) ++ones;
    } else if (!std::isfinite(v)) {
      finite = false;
    }
  }
  const double* values() const { return n <= kInline ? inline_values : more_values.data(); }
  bool is_int(size_t i) const { return n <= kInline ? inline_int[i] : more_int[i]; }

  // The list the host's statistics functions are handed (the float() of an
  // argument is a float of the same value, so it is built from the value).
  py::list host_list() const {
    py::list out(n);
    const double* v = values();
    for (size_t i = 0; i < n; ++i) {
      PyObject* o = is_int(i) ? PyLong_FromLong((long)v[i]) : PyFloat_FromDouble(v[i]);
      if (!o) throw py::error_already_set();
      PyList_SET_ITEM(out.ptr(), i, o);
    }
    return out;
  }
};

// float(v): exact floats as they are, anything else through the host.
// Null with the host's error set when float() refuses the value.
bool to_double(PyObject* v, double& out) {
  if (PyFloat_CheckExact(v)) {
    out = PyFloat_AS_DOUBLE(v);
    return true;
  }
  PyObject* f = PyNumber_Float(v);
  if (!f) return false;
  out = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return true;
}

void collect_values(Args& a, Rule rule, Collected& c) {
  const Py_ssize_t count = a.n_varargs();
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject* v = a.vararg(i).ptr();
    double d;
    if (rule == Rule::A && (v == Py_False || v == Py_True)) {
      c.add(v == Py_True ? 1.0 : 0.0, true);
    } else if (to_double(v, d)) {
      c.add(d, false);
    } else if (rule == Rule::Plain) {
      throw py::error_already_set();
    } else {
      // The A-rule and the skipping rule absorb a failed conversion, never an interrupt.
      mvl::clear_only();
      if (rule == Rule::A) c.add(0.0, true);
    }
  }
}

enum class Measure { Variance, StdDev };

// The host's variance of non-finite values: 0 plus the non-finite values in
// order (finite ones drop out), over n - 1 or n. Added by the host's own
// float arithmetic, so a NaN keeps the sign the host's addition gives it.
py::object non_finite_variance(const Collected& c, bool sample) {
  py::object total = py::int_(0);
  const double* v = c.values();
  for (size_t i = 0; i < c.n; ++i) {
    if (c.is_int(i) || std::isfinite(v[i])) continue;
    py::float_ x(v[i]);
    PyObject* t = PyNumber_Add(total.ptr(), x.ptr());
    if (!t) throw py::error_already_set();
    total = py::reinterpret_steal<py::object>(t);
  }
  py::int_ n(sample ? c.n - 1 : c.n);
  PyObject* r = PyNumber_TrueDivide(total.ptr(), n.ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

// The host's result, computed here where the values allow; the host's own
// function otherwise (too few values, a result beyond the normal doubles).
py::object spread(Args& a, Rule rule, Measure measure, bool sample) {
  Collected c;
  collect_values(a, rule, c);
  const char* host_fn =
      measure == Measure::Variance ? (sample ? "variance" : "pvariance") : (sample ? "stdev" : "pstdev");
  const bool enough = c.n >= (sample ? 2u : 1u);
  double out;
  if (enough && !c.finite) {
    // The host's deviation fails on such values; the spread is NaN.
    if (measure == Measure::StdDev) return py::float_(NAN);
    return non_finite_variance(c, sample);
  }
  if (enough && c.ints == c.n && c.n < (size_t(1) << 31)) {
    // Only the A-rule's integers 0 and 1: an exact fraction, whole or not.
    uint64_t num = (uint64_t)c.ones * (c.n - c.ones);
    uint64_t den = (uint64_t)c.n * (sample ? c.n - 1 : c.n);
    if (measure == Measure::Variance && num % den == 0) return py::int_(num / den);
    bool ok = measure == Measure::Variance ? exact_ratio(num, den, out) : exact_sqrt_ratio(num, den, out);
    if (ok) return py::float_(out);
  } else if (enough) {
    bool ok = measure == Measure::Variance ? exact_variance(c.values(), c.n, sample, out)
                                           : exact_stdev(c.values(), c.n, sample, out);
    if (ok) return py::float_(out);
  }
  py::list values = c.host_list();
  py::module_ st = mvl::imp("statistics");
  if (measure == Measure::StdDev && any_non_finite(values)) {
    st.attr(sample ? "variance" : "pvariance")(values);
    return py::float_(NAN);
  }
  return st.attr(host_fn)(values);
}

template <Rule R>
py::object stdev(Args& a) {
  return spread(a, R, Measure::StdDev, true);
}
template <Rule R>
py::object pstdev(Args& a) {
  return spread(a, R, Measure::StdDev, false);
}
template <Rule R>
py::object variance(Args& a) {
  return spread(a, R, Measure::Variance, true);
}
template <Rule R>
py::object pvariance(Args& a) {
  return spread(a, R, Measure::Variance, false);
}

// Mean absolute deviation from the host's mean; with no values the host's
// own division by zero.
py::object avedev(Args& a) {
  py::list values = plain_list(a.varargs());
  py::int_ n(py::len(values));
  py::object total = mvl::attr("builtins", "sum")(values);
  PyObject* m = PyNumber_TrueDivide(total.ptr(), n.ptr());
  if (!m) throw py::error_already_set();
  double mean = PyFloat_AsDouble(m);
  Py_DECREF(m);
  double dev = 0;
  for (py::handle v : values) dev += std::fabs(PyFloat_AS_DOUBLE(v.ptr()) - mean);
  return py::float_(dev / (double)py::len(values));
}

const bool stats_spread_registered = register_bodies({
    {"mvl_avedev", avedev},
    {"mvl_stdev", stdev<Rule::Plain>},
    {"mvl_stdev_s", stdev<Rule::Skipping>},
    {"mvl_stdeva", stdev<Rule::A>},
    {"mvl_stdevp", pstdev<Rule::Plain>},
    {"mvl_stdev_p", pstdev<Rule::A>},
    {"mvl_stdevpa", pstdev<Rule::A>},
    {"mvl_var", variance<Rule::Plain>},
    {"mvl_var_s", variance<Rule::Plain>},
    {"mvl_vara", variance<Rule::A>},
    {"mvl_varp", pvariance<Rule::Plain>},
    {"mvl_var_p", pvariance<Rule::Plain>},
    {"mvl_varpa", pvariance<Rule::A>},
});

}  // namespace
}  // namespace mvl::wrangle2
