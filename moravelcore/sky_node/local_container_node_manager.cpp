// LocalContainerNodeManager: the single local Worker Node container, through
// its RuntimeHelper.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

py::object helper(py::handle self) { return self.attr("runtime_helper"); }

py::object local_container_node_manager_list_instances(py::handle self, py::handle /*region*/,
                                                       py::handle /*auth*/, py::handle /*username*/) {
  py::object node = helper(self).attr("get_existing_node")();
  py::list out;
  if (!node.is_none()) out.append(node);
  return out;
}

// A dry run answers as EC2 would for a launch that would succeed, and runs
// nothing. A real launch always runs "latest".
py::object launch_node(py::handle self, py::handle /*region*/, py::handle /*instance_type_def*/,
                       py::handle /*instance_config*/, py::handle /*auth*/, py::handle /*username*/,
                       bool dry_run, py::handle /*wait_until_ready*/) {
  if (dry_run)
    return py::make_tuple(
        py::none(), base_def("OPResult")(
                        py::arg("error") = true,
                        py::arg("error_code") = base_def("OPResultErrorCode").attr("DRY_RUN_OPERATION")));
  return helper(self).attr("run_mvl_container_image")("latest");
}

void local_container_node_manager_start_node(py::handle self, py::handle /*region*/, py::handle /*auth*/,
                                             py::handle /*instance_id*/, py::handle /*wait_until_ready*/,
                                             py::handle reboot) {
  helper(self).attr("start_moravel_container")(py::arg("reboot") = reboot);
}

void local_container_node_manager_stop_node(py::handle self, py::handle /*region*/, py::handle /*auth*/,
                                            py::handle /*instance_id*/) {
  helper(self).attr("stop_moravel_container")();
}

void local_container_node_manager_terminate_node(py::handle self, py::handle /*region*/, py::handle /*auth*/,
                                                 py::handle /*instance_id*/) {
  helper(self).attr("delete_moravel_container")();
}

py::object local_container_node_manager_list_instance_templates(py::handle self, py::handle /*region*/,
                                                                py::handle /*auth*/,
                                                                py::handle /*is_public*/) {
  py::object versions = helper(self).attr("list_mvl_container_image_versions")();
  py::list out;
  if (versions.is_none() || !truthy(versions)) return out;
  py::object template_type = sky_def("InstanceTemplate");
  py::object dev = sky_def("InstanceTemplatePayType").attr("DEV");
  for (py::handle v : versions) {
    out.append(template_type(py::arg("instance_template_id") = v, py::arg("name") = v,
                             py::arg("product_pay_type") = dev,
                             py::arg("created_date") = mvl::attr("datetime", "datetime").attr("now")(),
                             py::arg("region") = sky_def("CloudRegions").attr("get_local_container_region")(),
                             py::arg("version") = v));
  }
  return out;
}

}  // namespace

void add_local_container_node_manager(const Globals& g) {
  ClassBuilder b("LocalContainerNodeManager", g.module_name());
  b.base(g("NodeManager"));
  py::object base = g("NodeManager");
  b.method("__init__", {"self"}, [base](Args& a) -> py::object {
    py::handle self = a[0];
    base.attr("__init__")(self);
    self.attr("runtime_helper") = mvl::pkg("runtime_helper").attr("RuntimeHelper")();
    return py::none();
  });
  b.method("list_instances", {"self", "region", Param("auth").none(), Param("username").none()},
           impl<&local_container_node_manager_list_instances>);
  b.method("launch_node",
           {"self", "region", "instance_type_def", "instance_config", Param("auth").none(),
            Param("username").none(), Param("dry_run").def(py::bool_(false)),
            Param("wait_until_cloud_provider_ready").def(py::bool_(false))},
           impl<&launch_node>);
  b.method(
      "start_node",
      {"self", "region", "auth", Param("instance_id").str(),
       Param("wait_until_cloud_provider_ready").def(py::bool_(false)), Param("reboot").def(py::bool_(false))},
      impl<&local_container_node_manager_start_node>);
  b.method("stop_node", {"self", "region", "auth", Param("instance_id").str()},
           impl<&local_container_node_manager_stop_node>);
  b.method("terminate_node", {"self", "region", "auth", Param("instance_id").str()},
           impl<&local_container_node_manager_terminate_node>);
  b.method("list_instance_templates", {"self", "region", "auth", Param("is_public").def(py::bool_(true))},
           impl<&local_container_node_manager_list_instance_templates>);
  g.bind("LocalContainerNodeManager", b.build());
}

}  // namespace mvl::sky_node
