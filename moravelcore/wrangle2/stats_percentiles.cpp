// PERCENTILE, PERCENTILE_INC, PERCENTILE_EXC, QUARTILE, QUARTILE_INC,
// QUARTILE_EXC: numpy's linear interpolation over the values, the last
// argument choosing the point.
#include <mvl/mvl.hpp>

#include "fn_registry.hpp"
#include "stats_convert.hpp"

namespace mvl::wrangle2 {
namespace {

using mvl::Args;

// The last argument as a float, checked before any value is read.
double last_as_float(const py::tuple& args) {
  size_t n = py::len(args);
  if (n == 0) no_arguments();
  return plain_float(args[n - 1]);
}

py::object percentile(Args& a) {
  py::tuple args = a.varargs();
  double k = last_as_float(args);
  if (k < 0 || k > 1) mvl::value_error("Wrong % argument " + mvl::str(py::float_(k)));
  py::list values = plain_list(args, 0, py::len(args) - 1);
  return mvl::attr("numpy", "percentile")(values, k * 100);
}

py::object quartile(Args& a) {
  py::tuple args = a.varargs();
  double quart = last_as_float(args);
  double q;
  if (quart == 0)
    q = 0;
  else if (quart == 1)
    q = 0.25;
  else if (quart == 2)
    q = 0.5;
  else if (quart == 3)
    q = 0.75;
  else if (quart == 4)
    q = 1;
  else
    mvl::value_error("Wrong quart argument, requires 0,1,2,3,4. Got " + mvl::str(py::float_(quart)));
  py::list values = plain_list(args, 0, py::len(args) - 1);
  return mvl::attr("numpy", "quantile")(values, q);
}

const bool stats_percentiles_registered = register_bodies({
    {"mvl_percentile", percentile},
    {"mvl_percentile_inc", percentile},
    {"mvl_percentile_exc", percentile},
    {"mvl_quartile", quartile},
    {"mvl_quartile_inc", quartile},
    {"mvl_quartile_exc", quartile},
});

}  // namespace
}  // namespace mvl::wrangle2
