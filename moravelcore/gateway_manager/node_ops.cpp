// Operations on a node as a whole: the launch probe and the default image,
// start, reboot and stop, the service restart and the replication.
#include "gateway_common.hpp"

namespace mvl::gateway_manager {

py::object try_launch_node(py::handle self, py::handle region, py::handle auth, py::handle type_def,
                           py::handle config, py::handle wait_until_cloud_provider_ready) {
  // The config is filled in place, as in launch_node, but here the region is not asked whether it
  // is local: a missing template is always looked up.
  if (config.attr("instance_template").is_none()) {
    bool gpu = py::object(type_def.attr("gpu_cores")) > py::int_(0);
    config.attr("instance_template") = self.attr("_get_default_instance_template")(
        py::arg("region") = region, py::arg("auth") = auth, py::arg("is_gpu") = gpu);
  }
  return self.attr("cloud_manager")
      .attr("try_launching_node")(
          py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_type_def") = type_def,
          py::arg("instance_config") = config,
          py::arg("wait_until_cloud_provider_ready") = wait_until_cloud_provider_ready);
}

py::object get_default_instance_template(py::handle self, py::handle region, py::handle auth,
                                         py::handle is_gpu) {
  // The development setting acts twice: its negation is passed to the listing call, and the pay
  // type filter below is dropped. The GPU flag must match in both modes.
  const bool dev = truthy(self.attr("base_conf").attr("development_settings__use_development_ami"));
  py::object listing =
      self.attr("cloud_manager").attr("list_current_instance_templates")(region, auth, py::bool_(!dev));
  py::object payg = this_module()("InstanceTemplatePayType").attr("MP_PAYG");
  py::list selected;
  for (py::handle t : listing) {
    if (!eq(t.attr("is_gpu"), is_gpu)) continue;
    if (!dev && !eq(t.attr("product_pay_type"), payg)) continue;
    selected.append(t);
  }
  // Raising here guarantees that the sorted list has a first element.
  if (selected.empty())
    system_error("No Default Instance template found. Please select an instance template.");
  // The host's sort is stable also in reverse: equal dates keep listing order.
  py::object newest_first =
      py::module_::import("builtins")
          .attr("sorted")(selected, py::arg("key") = mvl::attr("operator", "attrgetter")("created_date"),
                          py::arg("reverse") = true);
  // With templates created in March, May and May, the May one listed first is chosen.
  py::object chosen = newest_first[py::int_(0)];
  debug(self, "Instance_template_id: " + mvl::str(chosen.attr("instance_template_id")) + " will be used...");
  return chosen;
}

void start_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id,
                py::handle wait_until_cloud_provider_ready, py::handle reboot) {
  // The flag picks the word for the log and is also passed on; start and reboot share the same
  // cloud manager call.
  debug(self, std::string(truthy(reboot) ? "reboot" : "start") + " Worker Node operation started");
  self.attr("cloud_manager")
      .attr("start_node")(py::arg("region") = region, py::arg("auth") = auth,
                          py::arg("instance_id") = instance_id,
                          py::arg("wait_until_cloud_provider_ready") = wait_until_cloud_provider_ready,
                          py::arg("reboot") = reboot);
}

void stop_node(py::handle self, py::handle region, py::handle auth, py::handle instance_id) {
  debug(self, "Stopping Worker Node started");
  self.attr("cloud_manager")
      .attr("stop_node")(py::arg("region") = region, py::arg("auth") = auth,
                         py::arg("instance_id") = instance_id);
}

py::object restart_node_svc(py::handle self, py::handle node, py::handle restart_reason_to_log) {
  // The request travels over a worker created for it on the node. The test below looks at the
  // client, not at the outcome, to decide whether it can be sent.
  py::tuple res = self.attr("create_worker")(node);
  py::object client = res[0];
  // No worker to carry the request: the creation's own failure says why.
  if (client.is_none()) return res[2];
  py::object request =
      this_module()("RestartNodeSvcRequest")(py::arg("restart_reason_to_log") = restart_reason_to_log);
  return client.attr("api_get_op_result")(py::arg("request") = request);
}

py::object replicate_node(py::handle self, py::handle source, py::handle target) {
  // The key is read before anything is asked of the target, so a source without one aborts the
  // replication with no worker created.
  py::object pem =
      this_module()("InstanceFilesManager")().attr("get_key_pair_pem_content")(source.attr("uuid"));
  if (pem.is_none())
    return op_error(py::str("Unable to find source Worker Node pem data. Replication aborted."));
  // Describes the source, but is sent to the target: the target receives the source's name, DNS
  // address and key content.
  py::object request = this_module()("ReplicateNodeRequest")(
      py::arg("source_node_name") = source.attr("name"),
      py::arg("source_node_dns") = source.attr("dns_address"), py::arg("source_node_pem_data") = pem);
  // Only the worker id is used from this result; the client and the outcome are not read.
  py::tuple res = self.attr("create_worker")(target);
  py::object worker_id = res[1];
  // When the creation gave no id, the request goes to worker 0 of the target, and any failure then
  // shows in the result of that request.
  if (worker_id.is_none()) worker_id = py::int_(0);
  return self.attr("get_op_result")(py::arg("request") = request, py::arg("node") = target,
                                    py::arg("worker_id") = worker_id);
}

}  // namespace mvl::gateway_manager
