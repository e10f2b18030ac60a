/*
 * Builds LocalTestSkyNode, a SkyNode subclass whose defaults all point at the local container. The
 * initialiser fills in region and instance type, lets SkyNode set up the object, then adds the
 * proxy switch and, without a proxy, its own port. The memory and core properties read their
 * figures through stat_int. SkyNode, NodeState, CloudRegionDef and CloudInstanceTypeDef must be
 * bound before the class is built.
 */
#include "local_test_sky_node.hpp"

#include "sky_node.hpp"

namespace mvl::sky_def {

namespace {

// use_proxy is read for truth after SkyNode's own initialisation.
void local_test_sky_node_init(py::handle self, py::object region, py::handle instance_id,
                              py::object instance_type_def, py::handle uuid, py::handle name,
                              py::handle dns_address, py::handle state, py::handle use_proxy) {
  const Globals& g = this_module();
  // None stands for the default region, looked up at call time rather than when the class is
  // built.
  if (region.is_none()) region = g("CloudRegions").attr("find")("local", "container");
  // Checked before SkyNode's initialiser runs, so a region of another cloud fails before the
  // object gets any fields. The check is skipped when assertions are off.
  if (assertions_on() && !eq(region.attr("cloud"), py::str("local"))) assertion_error();
  if (instance_type_def.is_none())
    instance_type_def = g("CloudInstances").attr("find")("local", "local.container");
  py::dict kw;
  kw["region"] = region;
  kw["instance_id"] = instance_id;
  kw["instance_type_def"] = instance_type_def;
  kw["uuid"] = uuid;
  kw["name"] = name;
  kw["dns_address"] = dns_address;
  kw["state"] = state;
  // Called on the class with self passed by hand, as super().__init__ would do. The port
  // assignment has to follow it, so that the direct port has the last word.
  g("SkyNode").attr("__init__")(self, **kw);
  self.attr("use_proxy") = use_proxy;
  // Reached directly, the container listens on the first internal port.
  if (!truthy(use_proxy)) self.attr("port") = g("SysCmd").attr("INTERNAL_PORT_RANGE_BEGIN");
}

// The node dictionary also carries what brings this node back on the right
// port: the proxy switch (and the instance profile name).
py::object local_test_sky_node_to_dict(py::handle self) {
  // Extends the dictionary SkyNode returns, so the keys added here replace any of the same name.
  py::dict d = this_module()("SkyNode").attr("to_dict")(self);
  d["use_proxy"] = self.attr("use_proxy");
  d["instance_profile_name"] = self.attr("instance_profile_name");
  return d;
}

py::object local_test_sky_node_is_free_tier(py::handle /*self*/) { return py::bool_(false); }
py::object local_test_sky_node_worker_count(py::handle /*self*/) {
  return this_module()("BaseDef").attr("DEFAULT_CONTAINER_WORKERS");
}
py::object total_mem_bytes(py::handle self) { return stat_int(self, "TOTAL_MEMORY"); }
// Goes through the total_mem_bytes property, so a subclass that overrides the byte count changes
// this figure too.
py::object total_mem_gb(py::handle self) { return gib(self.attr("total_mem_bytes")); }
py::object cpu_cores(py::handle self) { return stat_int(self, "CPU_CORES"); }

}  // namespace

void add_local_test_sky_node(const Globals& g) {
  py::object local = py::str("localhost");
  // The state default is taken from NodeState once, while the class is being built.
  py::object states = g("NodeState");

  ClassBuilder b("LocalTestSkyNode", g.module_name());
  b.base(g("SkyNode"));
  b.method(
      "__init__",
      {"self", Param("region").none().hint(optional_of(g("CloudRegionDef"))),
       Param("instance_id").def(local).str(),
       Param("instance_type_def").none().hint(optional_of(g("CloudInstanceTypeDef"))),
       Param("uuid").def(local), Param("name").def(local), Param("dns_address").def(local).str(),
       Param("state").def(states.attr("UNKNOWN")).hint(states), Param("use_proxy").def(py::bool_(false))},
      impl<&local_test_sky_node_init>);
  b.method("to_dict", {"self"}, impl<&local_test_sky_node_to_dict>, dict_type());
  b.prop("is_free_tier", impl<&local_test_sky_node_is_free_tier>);
  b.prop("worker_count", impl<&local_test_sky_node_worker_count>);
  b.prop("total_mem_bytes", impl<&total_mem_bytes>);
  b.prop("total_mem_gb", impl<&total_mem_gb>);
  b.prop("cpu_cores", impl<&cpu_cores>);
  g.bind("LocalTestSkyNode", b.build());
}

}  // namespace mvl::sky_def
