// NodeManager: the interface of every Worker Node back end.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

void init(py::handle self) {
  py::module_ bc = mvl::pkg("base_conf");
  self.attr("base_conf") = bc.attr("base_conf_glbl");
  self.attr("logger") = bc.attr("log_manager_glbl").attr("get_logger")();
}

}  // namespace

void add_node_manager(const Globals& g) {
  ClassBuilder b("NodeManager", g.module_name());
  b.base(mvl::attr("abc", "ABC"));
  b.method("__init__", {"self"}, impl<&init>);
  b.abstract_method("launch_node",
                    {"self", "region", "instance_type_def", "instance_config", Param("auth").none(),
                     Param("username").none(), Param("dry_run").def(py::bool_(false)),
                     Param("wait_until_cloud_provider_ready").def(py::bool_(false))},
                    returns_none);
  b.abstract_method("list_instances", {"self", "region", Param("auth").none(), Param("username").none()},
                    returns_none);
  b.abstract_method(
      "start_node",
      {"self", "region", "auth", "instance_id",
       Param("wait_until_cloud_provider_ready").def(py::bool_(false)), Param("reboot").def(py::bool_(false))},
      returns_none);
  b.abstract_method("stop_node", {"self", "region", "auth", "instance_id"}, returns_none);
  b.abstract_method("terminate_node", {"self", "region", "auth", "instance_id"}, returns_none);
  b.abstract_method("list_instance_templates",
                    {"self", "region", "auth", Param("is_public").def(py::bool_(true))}, returns_none);
  g.bind("NodeManager", b.build());
}

}  // namespace mvl::sky_node
