#include "sky_conf.hpp"

namespace mvl::sky_conf {

namespace {

py::object init(Args& a) {
  py::handle self = a[0];
  self.attr("cloud_region_def") = a[1];
  self.attr("cloud_auth") = a[2];
  self.attr("user_name") = a[3];
  self.attr("instance_profile_name") = a[4];
  return py::none();
}

}  // namespace

py::object make_sky_conf() {
  ClassBuilder b("SkyConf", mod("sky_conf"));
  b.method("__init__",
           {"self", "cloud_region_def", "cloud_auth", Param("user_name").none(),
            Param("instance_profile_name").none()},
           init);
  return b.build();
}

}  // namespace mvl::sky_conf
