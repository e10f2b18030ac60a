#include "cloud_instance_type_def.hpp"

namespace mvl::sky_def {

namespace {

// Constructor parameters, in field order; the float ones arrive converted.
constexpr const char* kFields[] = {"cloud",     "instance_type", "power",
                                   "cpu_cores", "memory_gb",     "gpu_cores",
                                   "local_ssd", "network",       "instance_family_list",
                                   "available_regions", "discount", "development_instance"};
constexpr bool is_float_field(size_t i) { return i == 2 || i == 4 || i == 10; }

}  // namespace

void add_cloud_instance_type_def(const Globals& g) {
  py::object opt_str = optional_of(g, str_type());
  py::object int_t = int_type();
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
      Param("instance_family_list").hint(list_of(g, g("CloudInstanceFamily"))),
      Param("available_regions").hint(list_of(g, str_type())),
      Param("discount").flt(),
      Param("development_instance").def(py::bool_(false)),
  };

  ClassBuilder b("CloudInstanceTypeDef", g.module_name());
  b.method("__init__", std::move(params), [](Args& a) -> py::object {
    for (size_t i = 0; i < 12; ++i) {
      if (is_float_field(i))
        a[0].attr(kFields[i]) = py::float_(a.f(i + 1));
      else
        a[0].attr(kFields[i]) = a[i + 1];
    }
    return py::none();
  });
  b.method(
      "__str__", {"self"},
      [](Args& a) -> py::object {
        return py::str("cloud: {}, instance_type: {}").format(a[0].attr("cloud"), a[0].attr("instance_type"));
      },
      str_type());
  b.static_method(
      "get_empty", {},
      [g](Args&) -> py::object {
        py::list families;
        families.append(g("CloudInstanceFamily").attr("GENERAL_PURPOSE"));
        return g("CloudInstanceTypeDef")(
            py::arg("cloud") = "AWS", py::arg("instance_type") = "m5.large", py::arg("power") = 0.0,
            py::arg("cpu_cores") = 0, py::arg("memory_gb") = 0, py::arg("gpu_cores") = 0,
            py::arg("local_ssd") = py::none(), py::arg("network") = py::none(),
            py::arg("instance_family_list") = families, py::arg("available_regions") = py::list(),
            py::arg("discount") = 0.0);
      },
      py::str("CloudInstanceTypeDef"));
  b.prop("is_free_tier", [](Args& a) -> py::object {
    // The type is looked at only for the AWS cloud; both compared exactly.
    bool free = eq(a[0].attr("cloud"), py::str("AWS")) && eq(a[0].attr("instance_type"), py::str("t3.micro"));
    return py::bool_(free);
  });
  g.bind("CloudInstanceTypeDef", b.build());
}

}  // namespace mvl::sky_def
