#include "local_test_sky_node.hpp"

#include "sky_node.hpp"

namespace mvl::sky_def {

namespace {

constexpr const char* kBaseArgs[] = {"region",      "instance_id", "instance_type_def", "uuid", "name",
                                     "dns_address", "state"};

void init(const Globals& g, Args& a) {
  py::handle self = a[0];
  py::object region = a.obj(1);
  if (region.is_none()) region = g("CloudRegions").attr("find")("local", "container");
  if (assertions_on() && !eq(region.attr("cloud"), py::str("local"))) assertion_error();
  py::object type_def = a.obj(3);
  if (type_def.is_none()) type_def = g("CloudInstances").attr("find")("local", "local.container");
  py::dict kw;
  for (size_t i = 0; i < 7; ++i) kw[kBaseArgs[i]] = a[i + 1];
  kw["region"] = region;
  kw["instance_type_def"] = type_def;
  g("SkyNode").attr("__init__")(self, **kw);
  self.attr("use_proxy") = a[8];
  // Reached directly, the container listens on the first internal port.
  if (!truthy(a[8])) self.attr("port") = g("SysCmd").attr("INTERNAL_PORT_RANGE_BEGIN");
}

}  // namespace

void add_local_test_sky_node(const Globals& g) {
  py::object local = py::str("localhost");
  py::object states = g("NodeState");

  ClassBuilder b("LocalTestSkyNode", g.module_name());
  b.base(g("SkyNode"));
  b.method(
      "__init__",
      {"self", Param("region").none().hint(optional_of(g, g("CloudRegionDef"))),
       Param("instance_id").def(local).str(),
       Param("instance_type_def").none().hint(optional_of(g, g("CloudInstanceTypeDef"))),
       Param("uuid").def(local), Param("name").def(local), Param("dns_address").def(local).str(),
       Param("state").def(states.attr("UNKNOWN")).hint(states), Param("use_proxy").def(py::bool_(false))},
      [g](Args& a) -> py::object {
        init(g, a);
        return py::none();
      });
  // The node dictionary also carries what brings this node back on the
  // right port: the proxy switch (and the instance profile name).
  b.method(
      "to_dict", {"self"},
      [g](Args& a) -> py::object {
        py::dict d = g("SkyNode").attr("to_dict")(a[0]);
        d["use_proxy"] = a[0].attr("use_proxy");
        d["instance_profile_name"] = a[0].attr("instance_profile_name");
        return d;
      },
      dict_type());
  b.prop("is_free_tier", [](Args&) -> py::object { return py::bool_(false); });
  b.prop("worker_count", [g](Args&) -> py::object { return g("BaseDef").attr("DEFAULT_CONTAINER_WORKERS"); });
  b.prop("total_mem_bytes", [g](Args& a) -> py::object { return stat_int(g, a[0], "TOTAL_MEMORY"); });
  b.prop("total_mem_gb", [](Args& a) -> py::object { return gib(a[0].attr("total_mem_bytes")); });
  b.prop("cpu_cores", [g](Args& a) -> py::object { return stat_int(g, a[0], "CPU_CORES"); });
  g.bind("LocalTestSkyNode", b.build());
}

}  // namespace mvl::sky_def
