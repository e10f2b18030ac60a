#include <mvl/mvl.hpp>

#include "wbkm_common.hpp"

namespace py = pybind11;
namespace wb = mvl::wbkm;

namespace mvl::wbkm {
py::object build_worksheet_manager();
}

// MVL_MODULE: a neighbour that cannot load fails this import with its own error.
MVL_MODULE(wbkm, m) {
  for (const char* n : {"io", "json", "os", "re"}) m.attr(n) = mvl::imp(n);
  m.attr("pd") = mvl::imp("pandas");
  m.attr("np") = mvl::imp("numpy");

  py::module_ base_def = mvl::pkg("base_def");
  for (const char* n : {"OPResult", "Err", "BaseDef"}) m.attr(n) = base_def.attr(n);
  py::module_ base_conf = mvl::pkg("base_conf");
  m.attr("log_manager_glbl") = base_conf.attr("log_manager_glbl");
  m.attr("base_conf_glbl") = base_conf.attr("base_conf_glbl");
  py::module_ steps = mvl::pkg("steps");
  for (const char* n : {"Step", "StepType", "StepParam"}) m.attr(n) = steps.attr(n);
  py::module_ wbk = mvl::pkg("wbk");
  for (const char* n : {"Worksheet", "SamplingSettings", "ColViewStat", "ColStats", "ActivityLog",
                        "ActivityType", "ActivityState"})
    m.attr(n) = wbk.attr(n);
  m.attr("WrangleC") = mvl::pkg("wrangle").attr("WrangleC");
  py::module_ req_base = mvl::pkg("req_base");
  for (const char* n : {"ConnConf", "DiskFileConnConf", "InMemoryConnConf", "EngConf"})
    m.attr(n) = req_base.attr(n);
  // LoadRequest is looked up when a load through a node runs.
  py::module_ req_def = mvl::pkg("req_def");
  for (const char* n : {"RunStepsRequest", "ProfileWBKRequest"}) m.attr(n) = req_def.attr(n);
  py::module_ disk_file = mvl::pkg("disk_file");
  m.attr("DiskFile") = disk_file.attr("DiskFile");
  m.attr("WbkFile") = disk_file.attr("WbkFile");
  m.attr("MVLTimer") = mvl::pkg("util").attr("MVLTimer");
  m.attr("ModelSpecParser") = mvl::pkg("model_spec_parser").attr("ModelSpecParser");

  m.attr("WorksheetManager") = wb::build_worksheet_manager();
}
