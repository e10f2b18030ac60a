#include <mvl/mvl.hpp>

#include "cloud_manager.hpp"
#include "sky_node_common.hpp"
#include "sky_node_docs.hpp"

namespace py = pybind11;
namespace sn = mvl::sky_node;

namespace {

struct Import {
  const char* module;
  std::initializer_list<const char*> names;  // empty: the module itself
};

// The names the module binds at load, in this order: the first import that
// fails ends the load with its own error. base_conf's first import creates
// the settings and logging singletons the classes read.
const Import kImports[] = {
    {"datetime", {"datetime"}},
    {"logging", {}},
    {"threading", {}},
    {"botocore.exceptions", {"BotoCoreError", "ClientError"}},
    {"boto3", {"Session"}},
    {"botocore.client", {"BaseClient"}},
    {"moravelcore.req_def", {"PingRequest"}},
    {"moravelcore.sky_conf", {"SkyConfManager"}},
    {"moravelcore.sky_def",
     {"CloudInstanceTypeDef", "CloudRegionDef", "CloudInstanceConfig", "CloudInstances", "CloudAuth",
      "AWSCloudAuth", "SkyNode", "AWSSkyNode", "NodeState", "SecurityGroupRule", "SecurityGroupRules",
      "InstanceTemplate", "MpSubscription", "CpuPaygMpSubscription", "InstanceTemplatePayType",
      "GpuPaygMpSubscription", "CpuByolMpSubscription", "GpuByolMpSubscription", "CloudRegions"}},
    {"moravelcore.base_conf", {"base_conf_glbl", "log_manager_glbl"}},
    {"moravelcore.base_def", {"OPResult", "OPResultErrorCode", "SdkInteraction"}},
    {"moravelcore.runtime_helper", {"RuntimeHelper"}},
    {"moravelcore.util", {"ObjectMetaTextUtil"}},
    {"moravelcore.sock_client", {"WebSocketClient"}},
};

}  // namespace

// Everything is bound through the module's namespace, not the module object.
MVL_MODULE(sky_node, m [[maybe_unused]]) {
  const mvl::Globals& g = mvl::this_module();
  for (const Import& imp : kImports) {
    py::module_ src = mvl::imp(imp.module);
    if (imp.names.size() == 0) {
      g.bind(imp.module, src);
      continue;
    }
    for (const char* name : imp.names) g.bind(name, src.attr(name));
  }

  // Class statements in load order; each binds its class before the next runs.
  sn::add_node_manager(g);
  sn::add_sky_node_manager(g);
  // Serialises the creation of AWS sessions and EC2 clients in the process.
  g.bind("aws_node_manager_client_lock", g("threading").attr("Lock")());
  // The owners whose images alone count as Worker Node machine images; read
  // at each listing.
  g.bind("AWS_TRUSTED_IMAGE_OWNERS", py::list(py::make_tuple("aws-marketplace")));
  sn::add_aws_node_manager(g);
  sn::add_local_container_node_manager(g);
  sn::add_cloud_manager(g);
  sn::add_sky_node_docs(m);
}
