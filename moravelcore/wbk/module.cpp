#include <mvl/mvl.hpp>
#include <utility>
#include <vector>

#include "wbk_classes.hpp"
#include "wbk_docs.hpp"

namespace py = pybind11;

MVL_MODULE(wbk, m) {
  const std::string M = "moravelcore.wbk";
  // Bound at load, in this order, as the worksheet model's neighbours; a
  // module or name that is missing fails the import.
  m.attr("threading") = mvl::imp("threading");
  m.attr("uuid") = mvl::imp("uuid");
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  m.attr("Enum") = mvl::attr("enum", "Enum");
  m.attr("pd") = mvl::imp("pandas");
  const std::pair<const char*, std::vector<const char*>> bound[] = {
      {"req_base",
       {"ConnConf", "ConnConfFactory", "EngConf", "DaskEngConf", "RapidsEngConf", "RapidsDaskEngConf",
        "SparkEngConf", "PandasEngConf", "AutoEngConf"}},
      {"base_def", {"MVLEng", "BaseDef", "MvlDeserializer"}},
      {"steps", {"Step", "StepType", "StepParam"}},
      {"util", {"MathUtil", "NumberUtil"}}};
  for (const auto& [mod, names] : bound) {
    py::module_ pm = mvl::pkg(mod);
    for (const char* n : names) m.attr(n) = pm.attr(n);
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
  mvl::wbk::add_wbk_docs(m);
}
