/*
 * Fills the Python module with the names the worksheet manager works through: standard modules,
 * pandas, numpy and the package's own classes, then the manager class itself. The method bodies
 * read these names with this_module() when they are called, not when they are compiled or bound. A
 * name dropped here therefore lets the import succeed and fails later, in the first method that
 * asks for it.
 */
#include <mvl/mvl.hpp>

#include "wbkm_common.hpp"

namespace py = pybind11;
namespace wb = mvl::wbkm;

namespace mvl::wbkm {
py::object build_worksheet_manager();
}

// MVL_MODULE: a neighbour that cannot load fails this import with its own error.
MVL_MODULE(wbkm, m) {
  // Each module is bound under its own name; home_dir() and the Excel path checks reach os.path
  // through this attribute.
  for (const char* n : {"io", "json", "os", "re"}) m.attr(n) = mvl::imp(n);
  m.attr("pd") = mvl::imp("pandas");
  m.attr("np") = mvl::imp("numpy");

  // run_step, run_step_list and op_success() build their results from OPResult and Err, and the
  // uploads to a node take their target folders from BaseDef, so all three names must stay bound.
  mvl::bind_from(m, mvl::pkg("base_def"), {"OPResult", "Err", "BaseDef"});
  mvl::bind_from(m, mvl::pkg("base_conf"), {"log_manager_glbl", "base_conf_glbl"});
  mvl::bind_from(m, mvl::pkg("steps"), {"Step", "StepType", "StepParam"});
  mvl::bind_from(m, mvl::pkg("wbk"), {"Worksheet", "SamplingSettings", "ColViewStat", "ColStats",
                                      "ActivityLog", "ActivityType", "ActivityState"});
  // run_step makes a new WrangleC when it is given no dpc, and has_node_only_step calls the method
  // on the class itself.
  m.attr("WrangleC") = mvl::pkg("wrangle").attr("WrangleC");
  mvl::bind_from(m, mvl::pkg("req_base"), {"ConnConf", "DiskFileConnConf", "InMemoryConnConf", "EngConf"});
  // LoadRequest is looked up when a load through a node runs.
  mvl::bind_from(m, mvl::pkg("req_def"), {"RunStepsRequest", "ProfileWBKRequest"});
  mvl::bind_from(m, mvl::pkg("disk_file"), {"DiskFile", "WbkFile"});
  m.attr("MVLTimer") = mvl::pkg("util").attr("MVLTimer");
  m.attr("ModelSpecParser") = mvl::pkg("model_spec_parser").attr("ModelSpecParser");

  // Comes last: an exception from an import or lookup above leaves this body before the class is
  // built.
  m.attr("WorksheetManager") = wb::build_worksheet_manager();
}
