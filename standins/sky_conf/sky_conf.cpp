/*
 * Builds a plain record class whose constructor stores its four arguments as given, without
 * checking or converting them. The user name and the instance profile name may be None, so readers
 * of the record must allow for that.
 */
#include "sky_conf.hpp"

namespace mvl::sky_conf {

namespace {

void init(py::handle self, py::handle cloud_region_def, py::handle cloud_auth, py::handle user_name,
          py::handle instance_profile_name) {
  self.attr("cloud_region_def") = cloud_region_def;
  self.attr("cloud_auth") = cloud_auth;
  self.attr("user_name") = user_name;
  self.attr("instance_profile_name") = instance_profile_name;
}

}  // namespace

py::object make_sky_conf() {
  ClassBuilder b("SkyConf", mod("sky_conf"));
  b.method("__init__",
           {"self", "cloud_region_def", "cloud_auth", Param("user_name").none(),
            Param("instance_profile_name").none()},
           impl<&init>);
  return b.build();
}

}  // namespace mvl::sky_conf
