#include <mvl/mvl.hpp>

#include "wbk_classes.hpp"

namespace py = pybind11;

MVL_MODULE(wbk, m) {
  const std::string M = "moravelcore.wbk";
  // Bound at load, as the worksheet model's neighbours.
  for (const char* name : {"threading", "uuid", "datetime", "enum", "pandas"}) mvl::imp(name);
  for (const char* name : {"req_base", "base_def", "steps", "util"}) mvl::pkg(name);
  py::object engine_default = mvl::pkg("base_def").attr("MVLEng").attr("AUTO");

  auto act = mvl::wbk::build_activity_classes(M);
  m.attr("ActivityType") = act.type;
  m.attr("ActivityState") = act.state;
  m.attr("ActivityLog") = act.log;
  m.attr("ColViewStat") = mvl::wbk::build_col_view_stat(M);
  m.attr("SamplingSettings") = mvl::wbk::build_sampling_settings(M, engine_default);
  m.attr("Worksheet") = mvl::wbk::build_worksheet(M);
  m.attr("ColStats") = mvl::wbk::build_col_stats(M);
}
