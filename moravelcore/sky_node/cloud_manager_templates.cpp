// Before a launch: the dry-run probe, the node image listing and the image of
// one marketplace listing.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

py::object cm_try_launching_node(const Globals& g, Args& a) {
  py::object nm = a[0].attr("_get_node_manager")(a[1]);
  py::object pair = nm.attr("launch_node")(
      py::arg("region") = a[1], py::arg("auth") = a[2], py::arg("instance_type_def") = a[3],
      py::arg("instance_config") = a[4], py::arg("username") = "dry_run", py::arg("dry_run") = true,
      py::arg("wait_until_cloud_provider_ready") = a[5]);
  py::object result = pair[py::int_(1)];
  // The cloud's "would have succeeded" answer to a dry run.
  if (mvl::eq(result.attr("error_code"), g("OPResultErrorCode").attr("DRY_RUN_OPERATION")))
    return g("OPResult")(py::arg("success") = true);
  return result;
}

py::object cm_list_current_instance_templates(Args& a) {
  py::object nm = a[0].attr("_get_node_manager")(a[1]);
  return nm.attr("list_instance_templates")(py::arg("region") = a[1], py::arg("auth") = a[2],
                                            py::arg("is_public") = a[3]);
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

py::object cm_get_default_instance_template(const Globals& g, Args& a) {
  py::handle self = a[0];
  py::object templates =
      self.attr("list_current_instance_templates")(a[1], a[2], py::arg("is_public") = true);
  if (templates.is_none() || !truthy(templates)) return py::none();
  for (const Row& row : kListingRows) {
    if (!mvl::is_instance(a[3], g(row.listing_class))) continue;
    py::object pay_type = g("InstanceTemplatePayType").attr(row.pay_type);
    return self.attr("_CloudManager__extract_instance_template")(templates, pay_type, py::bool_(row.is_gpu));
  }
  return py::none();
}

py::object cm_extract_instance_template(Args& a) {
  for (py::handle t : a[0]) {
    if (!mvl::eq(t.attr("is_gpu"), a[2])) continue;
    if (mvl::eq(t.attr("product_pay_type"), a[1])) return py::reinterpret_borrow<py::object>(t);
  }
  return py::none();
}

}  // namespace mvl::sky_node
