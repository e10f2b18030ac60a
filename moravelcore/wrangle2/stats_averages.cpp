// Central values: AVERAGE, AVERAGEA, HARMEAN, MODE, MODE_SNGL.
#include <mvl/mvl.hpp>

#include "column_helpers.hpp"
#include "fn_registry.hpp"
#include "stats_convert.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

// sum(values) / len(values) as the host computes them (0 / 0 with none).
py::object mean_of(const py::list& values) {
  py::object total = mvl::attr("builtins", "sum")(values);
  PyObject* r = PyNumber_TrueDivide(total.ptr(), py::int_(py::len(values)).ptr());
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

py::object average(Args& a) { return mean_of(plain_list(a.varargs())); }
py::object averagea(Args& a) { return mean_of(a_list(a.varargs())); }

py::object raw_list(Args& a) {
  PyObject* l = PySequence_List(a.varargs().ptr());
  if (!l) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(l);
}

py::object harmean(Args& a) { return mvl::imp("statistics").attr("harmonic_mean")(raw_list(a)); }
// A missing value would count as a value of its own (each NaN apart, as NaN
// equals nothing), so the mode depended on where it stood: it makes the
// row's result missing instead.
py::object mode(Args& a) {
  if (any_missing_vararg(a)) return missing_float();
  return mvl::imp("statistics").attr("mode")(raw_list(a));
}

const bool stats_averages_registered = register_bodies({
    {"mvl_average", average},
    {"mvl_averagea", averagea},
    {"mvl_harmean", harmean},
    {"mvl_mode", mode},
    {"mvl_mode_sngl", mode},
});

}  // namespace
}  // namespace mvl::wrangle2
