// Operations on a node as a whole: the launch probe and the default image,
// start, reboot and stop, the service restart and the replication.
#include "gateway_common.hpp"

namespace mvl::gateway_manager {

// self, region, auth, instance_type_def, instance_config, wait_until_cloud_provider_ready
py::object try_launch_node(Args& a) {
  py::handle self = a[0], region = a[1], auth = a[2], type_def = a[3], config = a[4];
  if (config.attr("instance_template").is_none()) {
    bool gpu = py::object(type_def.attr("gpu_cores")) > py::int_(0);
    config.attr("instance_template") = self.attr("_get_default_instance_template")(
        py::arg("region") = region, py::arg("auth") = auth, py::arg("is_gpu") = gpu);
  }
  return self.attr("cloud_manager")
      .attr("try_launching_node")(
          py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_type_def") = type_def,
          py::arg("instance_config") = config, py::arg("wait_until_cloud_provider_ready") = a[5]);
}

// self, region, auth, is_gpu
py::object get_default_instance_template(Args& a) {
  py::handle self = a[0], is_gpu = a[3];
  const bool dev = truthy(self.attr("base_conf").attr("development_settings__use_development_ami"));
  py::object listing =
      self.attr("cloud_manager").attr("list_current_instance_templates")(a[1], a[2], py::bool_(!dev));
  py::object payg = g()("InstanceTemplatePayType").attr("MP_PAYG");
  py::list selected;
  for (py::handle t : listing) {
    if (!eq(t.attr("is_gpu"), is_gpu)) continue;
    if (!dev && !eq(t.attr("product_pay_type"), payg)) continue;
    selected.append(t);
  }
  if (selected.empty())
    system_error("No Default Instance template found. Please select an instance template.");
  // The host's sort is stable also in reverse: equal dates keep listing order.
  py::object newest_first =
      py::module_::import("builtins")
          .attr("sorted")(selected, py::arg("key") = mvl::attr("operator", "attrgetter")("created_date"),
                          py::arg("reverse") = true);
  py::object chosen = newest_first[py::int_(0)];
  debug(self, "Instance_template_id: " + mvl::str(chosen.attr("instance_template_id")) + " will be used...");
  return chosen;
}

// self, region, auth, instance_id, wait_until_cloud_provider_ready, reboot
py::object start_node(Args& a) {
  py::handle self = a[0];
  debug(self, std::string(truthy(a[5]) ? "reboot" : "start") + " Worker Node operation started");
  self.attr("cloud_manager")
      .attr("start_node")(py::arg("region") = a[1], py::arg("auth") = a[2], py::arg("instance_id") = a[3],
                          py::arg("wait_until_cloud_provider_ready") = a[4], py::arg("reboot") = a[5]);
  return py::none();
}

// self, region, auth, instance_id
py::object stop_node(Args& a) {
  py::handle self = a[0];
  debug(self, "Stopping Worker Node started");
  self.attr("cloud_manager")
      .attr("stop_node")(py::arg("region") = a[1], py::arg("auth") = a[2], py::arg("instance_id") = a[3]);
  return py::none();
}

// self, node, restart_reason_to_log
py::object restart_node_svc(Args& a) {
  py::handle self = a[0];
  py::tuple res = self.attr("create_worker")(a[1]);
  py::object client = res[0];
  // No worker to carry the request: the creation's own failure says why.
  if (client.is_none()) return res[2];
  py::object request = g()("RestartNodeSvcRequest")(py::arg("restart_reason_to_log") = a[2]);
  return client.attr("api_get_op_result")(py::arg("request") = request);
}

// self, source_node, target_node
py::object replicate_node(Args& a) {
  py::handle self = a[0], source = a[1], target = a[2];
  py::object pem = g()("InstanceFilesManager")().attr("get_key_pair_pem_content")(source.attr("uuid"));
  if (pem.is_none())
    return op_error(py::str("Unable to find source Worker Node pem data. Replication aborted."));
  py::object request = g()("ReplicateNodeRequest")(py::arg("source_node_name") = source.attr("name"),
                                                   py::arg("source_node_dns") = source.attr("dns_address"),
                                                   py::arg("source_node_pem_data") = pem);
  py::tuple res = self.attr("create_worker")(target);
  py::object worker_id = res[1];
  if (worker_id.is_none()) worker_id = py::int_(0);
  return self.attr("get_op_result")(py::arg("request") = request, py::arg("node") = target,
                                    py::arg("worker_id") = worker_id);
}

}  // namespace mvl::gateway_manager
