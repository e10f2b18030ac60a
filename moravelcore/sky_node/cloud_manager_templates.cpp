// Before a launch: the dry-run probe, the node image listing and the image of
// one marketplace listing.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

py::object cm_try_launching_node(py::handle self, py::handle region, py::handle auth,
                                 py::handle instance_type_def, py::handle instance_config,
                                 py::handle wait_until_ready) {
  py::object nm = self.attr("_get_node_manager")(region);
  py::object pair = nm.attr("launch_node")(
      py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_type_def") = instance_type_def,
      py::arg("instance_config") = instance_config, py::arg("username") = "dry_run",
      py::arg("dry_run") = true, py::arg("wait_until_cloud_provider_ready") = wait_until_ready);
  py::object result = pair[py::int_(1)];
  const Globals& g = this_module();
  // The cloud's "would have succeeded" answer to a dry run.
  if (mvl::eq(result.attr("error_code"), g("OPResultErrorCode").attr("DRY_RUN_OPERATION")))
    return g("OPResult")(py::arg("success") = true);
  return result;
}

py::object cm_list_current_instance_templates(py::handle self, py::handle region, py::handle auth,
                                              py::handle is_public) {
  py::object nm = self.attr("_get_node_manager")(region);
  return nm.attr("list_instance_templates")(py::arg("region") = region, py::arg("auth") = auth,
                                            py::arg("is_public") = is_public);
}

namespace {

struct Row {
  const char* listing_class;
  const char* pay_type;
  bool is_gpu;
};

// Tested in this order; a listing of a derived class takes its base's row.
constexpr Row kListingRows[] = {
    {"CpuPaygMpSubscription", "MP_PAYG", false},
    {"GpuPaygMpSubscription", "MP_PAYG", true},
    {"CpuByolMpSubscription", "MP_BYOL", false},
    {"GpuByolMpSubscription", "MP_BYOL", true},
};

}  // namespace

py::object cm_get_default_instance_template(py::handle self, py::handle region, py::handle auth,
                                            py::handle mp_subscription) {
  py::object templates =
      self.attr("list_current_instance_templates")(region, auth, py::arg("is_public") = true);
  if (templates.is_none() || !truthy(templates)) return py::none();
  const Globals& g = this_module();
  for (const Row& row : kListingRows) {
    if (!mvl::is_instance(mp_subscription, g(row.listing_class))) continue;
    py::object pay_type = g("InstanceTemplatePayType").attr(row.pay_type);
    return self.attr("_CloudManager__extract_instance_template")(templates, pay_type, py::bool_(row.is_gpu));
  }
  return py::none();
}

py::object cm_extract_instance_template(py::handle instance_templates, py::handle pay_type,
                                        py::handle is_gpu) {
  for (py::handle t : instance_templates) {
    if (!mvl::eq(t.attr("is_gpu"), is_gpu)) continue;
    if (mvl::eq(t.attr("product_pay_type"), pay_type)) return py::reinterpret_borrow<py::object>(t);
  }
  return py::none();
}

}  // namespace mvl::sky_node
