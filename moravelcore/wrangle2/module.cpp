#include <mvl/mvl.hpp>

#include "wrangle_c2.hpp"

namespace py = pybind11;

MVL_MODULE(wrangle2, m) {
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  py::module_ typing = mvl::imp("typing");
  m.attr("Union") = typing.attr("Union");
  m.attr("Any") = typing.attr("Any");
  m.attr("TYPE_CHECKING") = typing.attr("TYPE_CHECKING");
  m.attr("pd") = mvl::imp("pandas");
  py::object mveng = mvl::pkg("base_def").attr("MVLEng");
  m.attr("MVLEng") = mveng;
  m.attr("WrangleC2") = mvl::wrangle2::build_wrangle_c2("moravelcore.wrangle2", mveng);
}
