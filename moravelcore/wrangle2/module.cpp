#include <mvl/mvl.hpp>

#include "wrangle_c2.hpp"

namespace py = pybind11;

PYBIND11_MODULE(wrangle2, m) {
  // Formula functions read these module-level names.
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  m.attr("pd") = mvl::imp("pandas");
  m.attr("WrangleC2") = mvl::wrangle2::build_wrangle_c2("moravelcore.wrangle2");
}
