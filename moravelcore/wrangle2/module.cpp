#include <mvl/mvl.hpp>

#include "formula_operators.hpp"
#include "row_columns.hpp"
#include "wrangle_c2.hpp"

namespace py = pybind11;

MVL_MODULE(wrangle2, m) {
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  mvl::bind_from(m, mvl::imp("typing"), {"Union", "Any", "TYPE_CHECKING"});
  m.attr("pd") = mvl::imp("pandas");
  py::object mveng = mvl::pkg("base_def").attr("MVLEng");
  m.attr("MVLEng") = mveng;
  m.attr("WrangleC2") = mvl::wrangle2::build_wrangle_c2("moravelcore.wrangle2", mveng);
  // The guarded operators translated formulas call (moravelcore.wrangle reads them).
  m.attr("_formula_operators") = mvl::wrangle2::build_formula_operators();
  // Column loops of row-only functions (moravelcore.wrangle reads them).
  m.attr("_row_columns") = mvl::wrangle2::build_row_columns();
  // The seconds a pattern of a formula, filter or split may take on one text.
  m.attr("PATTERN_TIME_LIMIT") = py::float_(5.0);
}
