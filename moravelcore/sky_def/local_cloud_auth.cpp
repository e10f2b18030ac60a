/*
 * Builds LocalCloudAuth, a CloudAuth subclass for a cloud without credentials. An instance is
 * given just the cloud name "local", which to_dict writes back as its one key, and is_ready
 * answers true without looking at the instance. CloudAuth must be bound before this runs, since it
 * is the base.
 */
#include "local_cloud_auth.hpp"

namespace mvl::sky_def {

namespace {

void local_cloud_auth_init(py::handle self) { self.attr("cloud") = py::str("local"); }

py::object local_cloud_auth_to_dict(py::handle self) {
  py::dict d;
  d["cloud"] = self.attr("cloud");
  return d;
}

py::object local_cloud_auth_printed(py::handle /*self*/) { return py::str("Local Cloud Auth - none needed"); }

py::object local_cloud_auth_is_ready(py::handle /*self*/) { return py::bool_(true); }

}  // namespace

void add_local_cloud_auth(const Globals& g) {
  ClassBuilder b("LocalCloudAuth", g.module_name());
  b.base(g("CloudAuth"));
  b.method("__init__", {"self"}, impl<&local_cloud_auth_init>);
  b.method("to_dict", {"self"}, impl<&local_cloud_auth_to_dict>, dict_type());
  b.method("__str__", {"self"}, impl<&local_cloud_auth_printed>, str_type());
  b.method("get_ready", {"self"}, {});
  b.prop("is_ready", impl<&local_cloud_auth_is_ready>);
  g.bind("LocalCloudAuth", b.build());
}

}  // namespace mvl::sky_def
