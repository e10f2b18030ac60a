/*
 * Builds ActiveNodeConfig, a pair of a node and its credentials that converts to a dictionary and
 * back. Writing delegates to each part's own to_dict; reading hands the "node" and "auth" entries
 * to their factories, which return the objects the new pair is made from.
 */
#include "active_node_config.hpp"

namespace mvl::sky_def {

namespace {

void init(py::handle self, py::handle node, py::handle auth) {
  self.attr("node") = node;
  self.attr("auth") = auth;
}

py::object to_dict(py::handle self) {
  py::dict d;
  d["node"] = self.attr("node").attr("to_dict")();
  d["auth"] = self.attr("auth").attr("to_dict")();
  return d;
}

py::object from_dict(py::handle d) {
  const Globals& g = this_module();
  // The node first: a faulty node dictionary fails before "auth" is read.
  py::object node = g("SkyNodeFactory").attr("from_dict")(item(d, "node"));
  py::object auth = g("CloudAuthFactory").attr("from_dict")(item(d, "auth"));
  return g("ActiveNodeConfig")(py::arg("node") = node, py::arg("auth") = auth);
}

}  // namespace

// SkyNode and CloudAuth are looked up here for the parameter hints, so they must be bound earlier.
// The factories are looked up only when from_dict runs.
void add_active_node_config(const Globals& g) {
  ClassBuilder b("ActiveNodeConfig", g.module_name());
  b.method("__init__", {"self", Param("node").hint(g("SkyNode")), Param("auth").hint(g("CloudAuth"))},
           impl<&init>);
  b.method("to_dict", {"self"}, impl<&to_dict>, dict_type());
  // The return type is given as text because the class itself is not built until the next
  // statement.
  b.static_method("from_dict", {Param("d").dict().posonly()}, impl<&from_dict>, py::str("ActiveNodeConfig"));
  g.bind("ActiveNodeConfig", b.build());
}

}  // namespace mvl::sky_def
