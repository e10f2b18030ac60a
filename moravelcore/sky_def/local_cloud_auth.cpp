#include "local_cloud_auth.hpp"

namespace mvl::sky_def {

void add_local_cloud_auth(const Globals& g) {
  ClassBuilder b("LocalCloudAuth", g.module_name());
  b.base(g("CloudAuth"));
  b.method("__init__", {"self"}, [](Args& a) -> py::object {
    a[0].attr("cloud") = py::str("local");
    return py::none();
  });
  b.method(
      "to_dict", {"self"},
      [](Args& a) -> py::object {
        py::dict d;
        d["cloud"] = a[0].attr("cloud");
        return d;
      },
      dict_type());
  b.method(
      "__str__", {"self"}, [](Args&) -> py::object { return py::str("Local Cloud Auth - none needed"); },
      str_type());
  b.method("get_ready", {"self"}, [](Args&) -> py::object { return py::none(); });
  b.prop("is_ready", [](Args&) -> py::object { return py::bool_(true); });
  g.bind("LocalCloudAuth", b.build());
}

}  // namespace mvl::sky_def
