#include <mvl/mvl.hpp>

#include "runflow_common.hpp"

namespace py = pybind11;

namespace mvl::runflow {
py::object build_pipeline(const mvl::Globals& g);
}

// MVL_MODULE: a neighbour that cannot load fails this import with its own error.
MVL_MODULE(runflow, m) {
  py::module_ base_def = mvl::pkg("base_def");
  for (const char* n : {"MVLEng", "OPResult", "BaseDef"}) m.attr(n) = base_def.attr(n);
  py::module_ base_conf = mvl::pkg("base_conf");
  m.attr("log_manager_glbl") = base_conf.attr("log_manager_glbl");
  m.attr("base_conf_glbl") = base_conf.attr("base_conf_glbl");
  py::module_ steps = mvl::pkg("steps");
  for (const char* n : {"Step", "StepType", "StepParam"}) m.attr(n) = steps.attr(n);
  m.attr("WrangleC") = mvl::pkg("wrangle").attr("WrangleC");
  m.attr("Worksheet") = mvl::pkg("wbk").attr("Worksheet");
  m.attr("WorksheetManager") = mvl::pkg("wbkm").attr("WorksheetManager");
  py::module_ sky_def = mvl::pkg("sky_def");
  for (const char* n : {"CloudRegions", "CloudInstances", "CloudAuth", "AWSCloudAuth", "LocalCloudAuth",
                        "CloudRegionDef", "CloudInstanceTypeDef", "ActiveNodeConfig", "CloudInstanceConfig"})
    m.attr(n) = sky_def.attr(n);
  m.attr("InstanceFilesManager") = mvl::pkg("host_files_mgr").attr("InstanceFilesManager");
  m.attr("GatewayManager") = mvl::pkg("gateway_manager").attr("GatewayManager");
  py::module_ req_base = mvl::pkg("req_base");
  for (const char* n : {"ConnConf", "ConnConfFactory", "EngConf", "EngConfFactory", "DiskFileConnConf"})
    m.attr(n) = req_base.attr(n);

  m.attr("DataPipelineInternal") = mvl::runflow::build_pipeline(mvl::this_module());
}
