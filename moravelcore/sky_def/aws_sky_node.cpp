/*
 * Builds the Python class AWSSkyNode on top of SkyNode and binds it into the module. Its
 * constructor checks the region's cloud, then hands its arguments to the SkyNode constructor and
 * stores nothing itself; the two properties answer from the instance type and from a constant.
 * SkyNode, NodeState, CloudRegionDef and CloudInstanceTypeDef must be bound before
 * add_aws_sky_node runs, because it looks them up at once.
 */
#include "aws_sky_node.hpp"

namespace mvl::sky_def {

namespace {

void aws_sky_node_init(py::handle self, py::handle region, py::handle instance_id,
                       py::handle instance_type_def, py::handle uuid, py::handle name, py::handle dns_address,
                       py::handle state, py::handle instance_profile_name, py::handle key_pair_name) {
  // The comparison is exact, so "aws" fails it; with assertions off the region is not examined
  // here.
  if (assertions_on() && !eq(region.attr("cloud"), py::str("AWS"))) assertion_error();
  py::dict kw;
  kw["region"] = region;
  kw["instance_id"] = instance_id;
  kw["instance_type_def"] = instance_type_def;
  kw["uuid"] = uuid;
  kw["name"] = name;
  kw["dns_address"] = dns_address;
  kw["state"] = state;
  kw["instance_profile_name"] = instance_profile_name;
  kw["key_pair_name"] = key_pair_name;
  // Called on the base class with self passed explicitly, since self.__init__ would lead back to
  // this function.
  this_module()("SkyNode").attr("__init__")(self, **kw);
}

py::object is_free_tier(py::handle self) { return self.attr("instance_type_def").attr("is_free_tier"); }

py::object worker_count(py::handle /*self*/) { return py::int_(100); }

}  // namespace

void add_aws_sky_node(const Globals& g) {
  py::object opt_str = optional_of(str_type());
  py::object states = g("NodeState");

  ClassBuilder b("AWSSkyNode", g.module_name());
  b.base(g("SkyNode"));
  b.method(
      "__init__",
      {"self", Param("region").hint(g("CloudRegionDef")), Param("instance_id").str(),
       Param("instance_type_def").hint(g("CloudInstanceTypeDef")), Param("uuid").str(), Param("name").str(),
       Param("dns_address").str(), Param("state").def(states.attr("UNKNOWN")).hint(states),
       Param("instance_profile_name").none().hint(opt_str), Param("key_pair_name").none().hint(opt_str)},
      impl<&aws_sky_node_init>);
  b.prop("is_free_tier", impl<&is_free_tier>);
  b.prop("worker_count", impl<&worker_count>);
  g.bind("AWSSkyNode", b.build());
}

}  // namespace mvl::sky_def
