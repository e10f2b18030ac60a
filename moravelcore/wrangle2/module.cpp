#include <mvl/mvl.hpp>

#include "wrangle_c2.hpp"

namespace py = pybind11;

namespace {
// The engine enumeration of base_def. While base_def is not yet part of the
// build the module still loads, with the hint written as text.
py::object engine_enum() {
  try {
    return mvl::pkg("base_def").attr("MVLEng");
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ModuleNotFoundError)) throw;
    py::object name = e.value().attr("name");
    if (name.is_none() || py::cast<std::string>(name) != "moravelcore.base_def") throw;
    return py::str("MVLEng");
  }
}
}  // namespace

PYBIND11_MODULE(wrangle2, m) {
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  py::module_ typing = mvl::imp("typing");
  m.attr("Union") = typing.attr("Union");
  m.attr("Any") = typing.attr("Any");
  m.attr("TYPE_CHECKING") = typing.attr("TYPE_CHECKING");
  m.attr("pd") = mvl::imp("pandas");
  py::object mveng = engine_enum();
  if (!py::isinstance<py::str>(mveng)) m.attr("MVLEng") = mveng;
  m.attr("WrangleC2") = mvl::wrangle2::build_wrangle_c2("moravelcore.wrangle2", mveng);
}
