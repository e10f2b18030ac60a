/*
 * Turns the cloud section of the base configuration into a SkyConf, reading the section again at
 * each call. The region is resolved first, because its cloud decides which auth object is built. A
 * missing section, region name or needed AWS profile gives None instead of an error.
 */
#include "sky_conf.hpp"

namespace mvl::sky_conf {

namespace {

void sky_conf_manager_init(py::handle self, py::handle sdk_interaction) {
  self.attr("sdk_interaction") = sdk_interaction;
}

// A section value, None when the key is missing or empty.
py::object value(py::handle section, const char* key) {
  py::object v = section.attr("get")(key);
  if (v.is_none() || (is_str(v) && PyUnicode_GET_LENGTH(v.ptr()) == 0)) return py::none();
  return v;
}

py::object get_default_sky_conf(py::handle /*self*/) {
  py::object base_conf = mvl::pkg("base_conf").attr("base_conf_glbl");
  py::object section = base_conf.attr("cloud_default_config");
  if (section.is_none()) return py::none();
  py::object cloud = value(section, "cloud");
  if (cloud.is_none()) cloud = py::str("AWS");
  py::object region_name = value(section, "cloud_region");
  if (region_name.is_none()) return py::none();
  // Reached only once a region name is known, so an unconfigured user returns before this module
  // is needed.
  py::module_ sky_def = mvl::pkg("sky_def");
  py::object region;
  try {
    region = sky_def.attr("CloudRegions").attr("find")(cloud, region_name);
  } catch (py::error_already_set& e) {
    // SystemError is the one error named here as meaning an unknown region, which callers see as
    // None.
    catch_only(e, PyExc_SystemError);
    return py::none();
  }
  py::object auth;
  // Tests the cloud of the region found, not the configured text, so the credentials always follow
  // the region.
  if (eq(region.attr("cloud"), py::str("AWS"))) {
    // Credentials come from the named profile only: base.conf never holds keys.
    py::object profile = value(section, "aws_profile");
    if (profile.is_none()) return py::none();
    auth = sky_def.attr("AWSCloudAuth")(py::arg("aws_profile") = profile);
  } else {
    auth = sky_def.attr("LocalCloudAuth")();
  }
  py::object user_name = value(section, "user_name");
  // A missing or empty user name falls back to the current user, whereas a missing instance
  // profile is passed on as None.
  if (user_name.is_none()) user_name = base_conf.attr("current_username");
  return this_module()("SkyConf")(region, auth, py::arg("user_name") = user_name,
                                   py::arg("instance_profile_name") = value(section, "instance_profile_name"));
}

}  // namespace

py::object make_sky_conf_manager() {
  ClassBuilder b("SkyConfManager", mod("sky_conf"));
  b.method("__init__", {"self", Param("sdk_interaction").none()}, impl<&sky_conf_manager_init>);
  b.method("get_default_sky_conf", {"self"}, impl<&get_default_sky_conf>);
  return b.build();
}

}  // namespace mvl::sky_conf
