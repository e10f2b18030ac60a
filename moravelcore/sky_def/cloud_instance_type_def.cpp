/*
 * Builds the Python class CloudInstanceTypeDef, a record of one machine type's size, hardware,
 * regions and discount. The constructor stores what it is given, get_empty makes a placeholder
 * through that same constructor, and the free-tier property is worked out from the stored cloud
 * and type name on each read. CloudInstanceFamily must be bound first, since the parameter hints
 * use it.
 */
#include "cloud_instance_type_def.hpp"

namespace mvl::sky_def {

namespace {

// Constructor parameters, in field order; the float ones arrive converted.
void cloud_instance_type_def_init(py::handle self, py::handle cloud, py::handle instance_type, double power,
                                  py::handle cpu_cores, double memory_gb, py::handle gpu_cores,
                                  py::handle local_ssd, py::handle network, py::handle instance_family_list,
                                  py::handle available_regions, double discount,
                                  py::handle development_instance) {
  self.attr("cloud") = cloud;
  self.attr("instance_type") = instance_type;
  // Kept as a Python float even when the caller gave an integer: 1 is stored as 1.0. The same goes
  // for memory_gb and discount, while the core counts are stored as passed.
  self.attr("power") = py::float_(power);
  self.attr("cpu_cores") = cpu_cores;
  self.attr("memory_gb") = py::float_(memory_gb);
  self.attr("gpu_cores") = gpu_cores;
  self.attr("local_ssd") = local_ssd;
  self.attr("network") = network;
  self.attr("instance_family_list") = instance_family_list;
  self.attr("available_regions") = available_regions;
  self.attr("discount") = py::float_(discount);
  self.attr("development_instance") = development_instance;
}

py::object cloud_instance_type_def_printed(py::handle self) {
  // For the smallest T3 type this gives "cloud: AWS, instance_type: t3.micro".
  return py::str("cloud: {}, instance_type: {}").format(self.attr("cloud"), self.attr("instance_type"));
}

py::object get_empty() {
  const Globals& g = this_module();
  py::list families;
  families.append(g("CloudInstanceFamily").attr("GENERAL_PURPOSE"));
  // Carries a real type name but zero power, cores and memory, so it must not be used for sizing.
  // development_instance is left out and takes its default of False. Both lists are new on each
  // call, so changing one placeholder leaves the next one alone.
  return g("CloudInstanceTypeDef")(py::arg("cloud") = "AWS", py::arg("instance_type") = "m5.large",
                                   py::arg("power") = 0.0, py::arg("cpu_cores") = 0, py::arg("memory_gb") = 0,
                                   py::arg("gpu_cores") = 0, py::arg("local_ssd") = py::none(),
                                   py::arg("network") = py::none(),
                                   py::arg("instance_family_list") = families,
                                   py::arg("available_regions") = py::list(), py::arg("discount") = 0.0);
}

py::object cloud_instance_type_def_is_free_tier(py::handle self) {
  // The type is looked at only for the AWS cloud; both compared exactly.
  bool free = eq(self.attr("cloud"), py::str("AWS")) && eq(self.attr("instance_type"), py::str("t3.micro"));
  // AWS with "t3.micro" gives True; "aws" or "T3.Micro" gives False.
  return py::bool_(free);
}

}  // namespace

void add_cloud_instance_type_def(const Globals& g) {
  py::object opt_str = optional_of(str_type());
  py::object int_t = int_type();
  // The order must match the C++ parameters of cloud_instance_type_def_init.
  std::vector<Param> params = {
      "self",
      Param("cloud").str(),
      Param("instance_type").str(),
      Param("power").flt(),
      Param("cpu_cores").hint(int_t),
      Param("memory_gb").flt(),
      Param("gpu_cores").hint(int_t),
      Param("local_ssd").hint(opt_str),
      Param("network").hint(opt_str),
      Param("instance_family_list").hint(list_of(g("CloudInstanceFamily"))),
      Param("available_regions").hint(list_of(str_type())),
      Param("discount").flt(),
      Param("development_instance").def(py::bool_(false)),
  };

  ClassBuilder b("CloudInstanceTypeDef", g.module_name());
  b.method("__init__", std::move(params), impl<&cloud_instance_type_def_init>);
  b.method("__str__", {"self"}, impl<&cloud_instance_type_def_printed>, str_type());
  // The return type is given as text because the class is not built yet.
  b.static_method("get_empty", {}, impl<&get_empty>, py::str("CloudInstanceTypeDef"));
  b.prop("is_free_tier", impl<&cloud_instance_type_def_is_free_tier>);
  g.bind("CloudInstanceTypeDef", b.build());
}

}  // namespace mvl::sky_def
