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

  mvl::bind_from(m, mvl::pkg("req_base"), {"MVLRequest", "MVLResponse"});
  mvl::bind_from(m, mvl::pkg("req_def"), {"PingRequest", "ViewLogsRequest", "ViewLogsResponse",
                                          "CloneLogsRequest", "CreateWorkerRequest", "CreateWorkerResponse",
                                          "KillWorkerRequest", "KillWorkersRequest", "RestartNodeSvcRequest",
                                          "ReplicateNodeRequest"});
  mvl::bind_from(m, mvl::pkg("sky_def"), {"SkyNode", "CloudRegionDef", "CloudAuth", "CloudInstanceTypeDef",
                                          "CloudInstanceConfig", "InstanceTemplate", "NodeState",
                                          "InstanceTemplatePayType"});
  m.attr("CloudManager") = mvl::pkg("sky_node").attr("CloudManager");
  mvl::bind_from(m, mvl::pkg("base_conf"), {"log_manager_glbl", "base_conf_glbl"});
  mvl::bind_from(m, mvl::pkg("base_def"), {"OPResult", "BaseDef"});
  m.attr("InstanceFilesManager") = mvl::pkg("host_files_mgr").attr("InstanceFilesManager");
  m.attr("member_node_conf_glbl") = mvl::pkg("member_node_conf").attr("member_node_conf_glbl");
  m.attr("WebSocketClient") = mvl::pkg("sock_client").attr("WebSocketClient");

  m.attr("GatewayManager") = gm::build_gateway_manager();
  // The host's exit hooks run after its ordinary threads (the refills among
  // them) have ended, and before logging shuts down.
  mvl::imp("atexit").attr("register")(gm::build_exit_hook());
}
