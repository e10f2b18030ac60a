/*
 * Fills the runflow module with the names its functions use and then adds the pipeline class. The
 * neighbours' classes and settings are bound first, and build_pipeline runs last with the module's
 * globals. The functions look these names up through this_module() when they are called.
 */
#include <mvl/mvl.hpp>

#include "runflow_common.hpp"

namespace py = pybind11;

namespace mvl::runflow {
py::object build_pipeline(const mvl::Globals& g);
}

// MVL_MODULE: a neighbour that cannot load fails this import with its own error.
MVL_MODULE(runflow, m) {
  mvl::bind_from(m, mvl::pkg("base_def"), {"MVLEng", "OPResult", "BaseDef"});
  mvl::bind_from(m, mvl::pkg("base_conf"), {"log_manager_glbl", "base_conf_glbl"});
  mvl::bind_from(m, mvl::pkg("steps"), {"Step", "StepType", "StepParam"});
  m.attr("WrangleC") = mvl::pkg("wrangle").attr("WrangleC");
  m.attr("Worksheet") = mvl::pkg("wbk").attr("Worksheet");
  m.attr("WorksheetManager") = mvl::pkg("wbkm").attr("WorksheetManager");
  mvl::bind_from(m, mvl::pkg("sky_def"), {"CloudRegions", "CloudInstances", "CloudAuth", "AWSCloudAuth",
                                          "LocalCloudAuth", "CloudRegionDef", "CloudInstanceTypeDef",
                                          "ActiveNodeConfig", "CloudInstanceConfig"});
  m.attr("InstanceFilesManager") = mvl::pkg("host_files_mgr").attr("InstanceFilesManager");
  m.attr("GatewayManager") = mvl::pkg("gateway_manager").attr("GatewayManager");
  mvl::bind_from(m, mvl::pkg("req_base"), {"ConnConf", "ConnConfFactory", "EngConf", "EngConfFactory",
                                           "DiskFileConnConf"});

  // Dropping a name bound above may go unnoticed at import: create_auth, for example, asks for
  // AWSCloudAuth only when it runs.
  m.attr("DataPipelineInternal") = mvl::runflow::build_pipeline(mvl::this_module());
}
