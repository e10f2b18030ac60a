// Spread: AVEDEV and the STDEV and VAR families.
#include <mvl/mvl.hpp>

#include "fn_registry.hpp"
#include "stats_convert.hpp"

#include <cmath>

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

enum class Rule { Plain, A, Skipping };

py::list collect(Args& a, Rule rule) {
  py::tuple args = a.varargs();
  switch (rule) {
    case Rule::A: return a_list(args);
    case Rule::Skipping: return skipping_list(args);
    default: return plain_list(args);
  }
}

bool any_non_finite(const py::list& values) {
  for (py::handle v : values)
    if (PyFloat_Check(v.ptr()) && !std::isfinite(PyFloat_AS_DOUBLE(v.ptr()))) return true;
  return false;
}

// The host's stdev and pstdev fail with an AttributeError on a NaN or an
// infinity; such a spread is NaN. The variance still runs first, so too few
// values fail as the host makes them fail.
py::object deviation(Args& a, Rule rule, const char* fn, const char* var_fn) {
  py::list values = collect(a, rule);
  py::module_ st = mvl::imp("statistics");
  if (any_non_finite(values)) {
    st.attr(var_fn)(values);
    return py::float_(NAN);
  }
  return st.attr(fn)(values);
}

template <Rule R>
py::object stdev(Args& a) { return deviation(a, R, "stdev", "variance"); }
template <Rule R>
py::object pstdev(Args& a) { return deviation(a, R, "pstdev", "pvariance"); }
template <Rule R>
py::object variance(Args& a) { return mvl::imp("statistics").attr("variance")(collect(a, R)); }
template <Rule R>
py::object pvariance(Args& a) { return mvl::imp("statistics").attr("pvariance")(collect(a, R)); }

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

const bool registered = register_bodies({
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
