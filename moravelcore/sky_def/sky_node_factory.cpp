/*
 * Rebuilds a node record from its dictionary form. It finds the instance type by cloud and name,
 * rebuilds the region, and lets the region's cloud choose the class: AWSSkyNode for AWS,
 * LocalTestSkyNode for local. Another cloud is reported as an error before the remaining fields
 * are read.
 */
#include "sky_node_factory.hpp"

namespace mvl::sky_def {

namespace {

// Keys read in this order, so the first missing one is the one reported.
constexpr const char* kNodeKeys[] = {"instance_id", "uuid", "name", "dns_address"};

py::object sky_node_factory_from_dict(py::handle d) {
  const Globals& g = this_module();
  py::object type_cloud = item(d, "instance_type_cloud");
  py::object type_name = item(d, "instance_type_name");
  py::object type_def =
      g("CloudInstances").attr("find")(py::arg("cloud") = type_cloud, py::arg("instance_type") = type_name);
  py::object region = g("CloudRegionDef").attr("from_dict")(item(d, "region"));
  py::object cloud = region.attr("cloud");
  // Case is ignored, so "aws" and "AWS" choose the same class.
  const bool aws = eq(cloud.attr("upper")(), py::str("AWS"));
  if (!aws && !eq(cloud.attr("lower")(), py::str("local"))) system_error("Unknown cloud " + str(cloud));

  py::dict kw;
  kw["region"] = region;
  kw["instance_type_def"] = type_def;
  for (const char* k : kNodeKeys) kw[k] = item(d, k);
  kw["state"] = g("NodeState").attr("from_value")(item(d, "state"));
  if (aws) {
    kw["key_pair_name"] = item(d, "key_pair_name");
    return g("AWSSkyNode")(**kw);
  }
  // Written by the local node itself; older dictionaries lack them.
  py::object get = py::reinterpret_borrow<py::object>(d).attr("get");
  kw["use_proxy"] = get("use_proxy", false);
  py::object node = g("LocalTestSkyNode")(**kw);
  // Set after construction, not passed as a keyword; an absent key gives None.
  node.attr("instance_profile_name") = get("instance_profile_name");
  return node;
}

}  // namespace

// The return annotation looks up both node classes at once, so they must be bound before this
// runs.
void add_sky_node_factory(const Globals& g) {
  ClassBuilder b("SkyNodeFactory", g.module_name());
  b.static_method("from_dict", {Param("d").dict().posonly()}, impl<&sky_node_factory_from_dict>,
                  g("Union")[py::make_tuple(g("AWSSkyNode"), g("LocalTestSkyNode"))]);
  g.bind("SkyNodeFactory", b.build());
}

}  // namespace mvl::sky_def
