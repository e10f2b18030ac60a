#include <mvl/mvl.hpp>

#include "gateway_common.hpp"

namespace py = pybind11;
namespace gm = mvl::gateway_manager;

namespace mvl::gateway_manager {
py::object build_gateway_manager();
}

// MVL_MODULE: a neighbour that cannot load fails this import with its own error.
MVL_MODULE(gateway_manager, m) {
  // Host facilities first: the waits, the clock and the threads are looked up
  // here at each use, so a test can shrink every wait.
  m.attr("b64decode") = mvl::attr("base64", "b64decode");
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  m.attr("threading") = mvl::imp("threading");
  m.attr("sleep") = mvl::attr("time", "sleep");
  m.attr("pd") = mvl::imp("pandas");

  py::module_ req_base = mvl::pkg("req_base");
  for (const char* n : {"MVLRequest", "MVLResponse"}) m.attr(n) = req_base.attr(n);
  py::module_ req_def = mvl::pkg("req_def");
  for (const char* n : {"PingRequest", "ViewLogsRequest", "ViewLogsResponse", "CloneLogsRequest",
                        "CreateWorkerRequest", "CreateWorkerResponse", "KillWorkerRequest",
                        "KillWorkersRequest", "RestartNodeSvcRequest", "ReplicateNodeRequest"})
    m.attr(n) = req_def.attr(n);
  py::module_ sky_def = mvl::pkg("sky_def");
  for (const char* n : {"SkyNode", "CloudRegionDef", "CloudAuth", "CloudInstanceTypeDef",
                        "CloudInstanceConfig", "InstanceTemplate", "NodeState", "InstanceTemplatePayType"})
    m.attr(n) = sky_def.attr(n);
  m.attr("CloudManager") = mvl::pkg("sky_node").attr("CloudManager");
  py::module_ base_conf = mvl::pkg("base_conf");
  m.attr("log_manager_glbl") = base_conf.attr("log_manager_glbl");
  m.attr("base_conf_glbl") = base_conf.attr("base_conf_glbl");
  py::module_ base_def = mvl::pkg("base_def");
  m.attr("OPResult") = base_def.attr("OPResult");
  m.attr("BaseDef") = base_def.attr("BaseDef");
  m.attr("InstanceFilesManager") = mvl::pkg("host_files_mgr").attr("InstanceFilesManager");
  m.attr("member_node_conf_glbl") = mvl::pkg("member_node_conf").attr("member_node_conf_glbl");
  m.attr("WebSocketClient") = mvl::pkg("sock_client").attr("WebSocketClient");

  m.attr("GatewayManager") = gm::build_gateway_manager();
  // The host's exit hooks run after its ordinary threads (the refills among
  // them) have ended, and before logging shuts down.
  mvl::imp("atexit").attr("register")(gm::build_exit_hook());
}
