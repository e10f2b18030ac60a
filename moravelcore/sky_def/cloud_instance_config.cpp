/*
 * Builds the Python class CloudInstanceConfig, a record of launch settings. The constructor copies
 * its arguments onto attributes and adds a fresh id, and one getter gives the profile name in a
 * form that is not None.
 */
#include "cloud_instance_config.hpp"

namespace mvl::sky_def {

namespace {

// Runs parallel to the values array in the constructor: entry i names the attribute that takes
// value i. A new field needs the same position in both, and a higher loop bound.
constexpr const char* kFields[] = {"disk_size",     "launch_instance_settings",
                                   "key_pair_name", "instance_template",
                                   "name",          "instance_profile_name"};

void cloud_instance_config_init(py::handle self, py::handle disk_size, py::handle launch_instance_settings,
                                py::handle key_pair_name, py::handle instance_template, py::handle name,
                                py::handle instance_profile_name) {
  // Not a parameter: two configs with equal settings still get different ids, kept as text rather
  // than as a UUID object.
  self.attr("uuid") = py::str(this_module()("uuid4")());
  const py::handle values[] = {disk_size, launch_instance_settings, key_pair_name, instance_template,
                               name,      instance_profile_name};
  for (size_t i = 0; i < 6; ++i) self.attr(kFields[i]) = values[i];
}

py::object get_safe_instance_profile_name(py::handle self) {
  py::object n = self.attr("instance_profile_name");
  // The attribute itself stays None; only the answer becomes empty text.
  return n.is_none() ? py::str("") : n;
}

}  // namespace

void add_cloud_instance_config(const Globals& g) {
  py::object opt_str = optional_of(str_type());
  ClassBuilder b("CloudInstanceConfig", g.module_name());
  b.method("__init__",
           {"self", Param("disk_size").hint(int_type()),
            Param("launch_instance_settings").none().hint(optional_of(dict_type())),
            Param("key_pair_name").none().hint(opt_str),
            // The image class comes later in the load: named as text.
            Param("instance_template").none().hint(optional_of(py::str("InstanceTemplate"))),
            Param("name").none().hint(opt_str), Param("instance_profile_name").none().hint(opt_str)},
           impl<&cloud_instance_config_init>);
  b.method("get_safe_instance_profile_name", {"self"}, impl<&get_safe_instance_profile_name>, str_type(),
           Check::Str);
  g.bind("CloudInstanceConfig", b.build());
}

}  // namespace mvl::sky_def
