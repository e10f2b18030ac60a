#include "active_node_config.hpp"

namespace mvl::sky_def {

void add_active_node_config(const Globals& g) {
  ClassBuilder b("ActiveNodeConfig", g.module_name());
  b.method("__init__", {"self", Param("node").hint(g("SkyNode")), Param("auth").hint(g("CloudAuth"))},
           [](Args& a) -> py::object {
             a[0].attr("node") = a[1];
             a[0].attr("auth") = a[2];
             return py::none();
           });
  b.method(
      "to_dict", {"self"},
      [](Args& a) -> py::object {
        py::dict d;
        d["node"] = a[0].attr("node").attr("to_dict")();
        d["auth"] = a[0].attr("auth").attr("to_dict")();
        return d;
      },
      dict_type());
  b.static_method(
      "from_dict", {Param("d").dict().posonly()},
      [g](Args& a) -> py::object {
        // The node first: a faulty node dictionary fails before "auth" is read.
        py::object node = g("SkyNodeFactory").attr("from_dict")(item(a[0], "node"));
        py::object auth = g("CloudAuthFactory").attr("from_dict")(item(a[0], "auth"));
        return g("ActiveNodeConfig")(py::arg("node") = node, py::arg("auth") = auth);
      },
      py::str("ActiveNodeConfig"));
  g.bind("ActiveNodeConfig", b.build());
}

}  // namespace mvl::sky_def
