#include <mvl/mvl.hpp>
#include <utility>
#include <vector>

#include "wbk_classes.hpp"

namespace py = pybind11;

MVL_MODULE(wbk, m) {
  const std::string M = "moravelcore.wbk";
  // Bound at load, as the worksheet model's neighbours.
  for (const char* name : {"threading", "uuid", "datetime", "enum", "pandas"}) mvl::imp(name);
  // The names the model uses must exist: a missing one fails the import.
  const std::pair<const char*, std::vector<const char*>> bound[] = {
      {"req_base",
       {"ConnConf", "ConnConfFactory", "EngConf", "DaskEngConf", "RapidsEngConf", "RapidsDaskEngConf",
        "SparkEngConf", "PandasEngConf", "AutoEngConf"}},
      {"base_def", {"MVLEng", "BaseDef", "MvlDeserializer"}},
      {"steps", {"Step", "StepType", "StepParam"}},
      {"util", {"MathUtil", "NumberUtil"}}};
  for (const auto& [mod, names] : bound) {
    py::module_ pm = mvl::pkg(mod);
    for (const char* n : names) py::object(pm.attr(n));
  }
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
