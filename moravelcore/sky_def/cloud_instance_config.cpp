#include "cloud_instance_config.hpp"

namespace mvl::sky_def {

namespace {

constexpr const char* kFields[] = {"disk_size",     "launch_instance_settings",
                                   "key_pair_name", "instance_template",
                                   "name",          "instance_profile_name"};

}  // namespace

void add_cloud_instance_config(const Globals& g) {
  py::object opt_str = opt_str_hint(g);
  ClassBuilder b("CloudInstanceConfig", g.module_name());
  b.method("__init__",
           {"self", Param("disk_size").hint(int_type()),
            Param("launch_instance_settings").none().hint(optional_of(g, dict_type())),
            Param("key_pair_name").none().hint(opt_str),
            // The image class comes later in the load: named as text.
            Param("instance_template").none().hint(optional_of(g, py::str("InstanceTemplate"))),
            Param("name").none().hint(opt_str), Param("instance_profile_name").none().hint(opt_str)},
           [g](Args& a) -> py::object {
             a[0].attr("uuid") = py::str(g("uuid4")());
             for (size_t i = 0; i < 6; ++i) a[0].attr(kFields[i]) = a[i + 1];
             return py::none();
           });
  b.method(
      "get_safe_instance_profile_name", {"self"},
      [](Args& a) -> py::object {
        py::object n = a[0].attr("instance_profile_name");
        return n.is_none() ? py::str("") : n;
      },
      str_type(), Check::Str);
  g.bind("CloudInstanceConfig", b.build());
}

}  // namespace mvl::sky_def
