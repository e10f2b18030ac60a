/*
 * Turns a static region table into CloudRegionDef objects at load and publishes them as
 * CloudRegions.region_list, with static lookups over that list. The lookups fetch the class and
 * its list through the module namespace when called, so they work on whatever region_list holds at
 * that time. CloudRegionDef has to be bound first, because building the list calls it.
 */
#include "cloud_regions.hpp"

namespace mvl::sky_def {

namespace {

struct RegionRow {
  const char* cloud;
  const char* name;
  const char* long_name;
  const char* short_name;
};

// Order matters: the local container region comes first (the default), and
// lookups return the first match.
constexpr RegionRow kRegions[] = {
    {"local", "container", "Local", "Container"},
    {"AWS", "us-east-1", "US East (N. Virginia)", "N. Virginia"},
    {"AWS", "us-east-2", "US East (Ohio)", "Ohio"},
    {"AWS", "us-west-1", "US West (N. California)", "N. California"},
    {"AWS", "us-west-2", "US West (Oregon)", "Oregon"},
    {"AWS", "af-south-1", "Africa (Cape Town)", "Africa"},
    {"AWS", "ap-east-1", "Asia Pacific (Hong Kong)", "Hong Kong"},
    {"AWS", "ap-south-1", "Asia Pacific (Mumbai)", "Mumbai"},
    {"AWS", "ap-northeast-3", "Asia Pacific (Osaka)", "Osaka"},
    {"AWS", "ap-northeast-2", "Asia Pacific (Seoul)", "Seoul"},
    {"AWS", "ap-southeast-1", "Asia Pacific (Singapore)", "Singapore"},
    {"AWS", "ap-southeast-2", "Asia Pacific (Sydney)", "Sydney"},
    {"AWS", "ap-northeast-1", "Asia Pacific (Tokyo)", "Tokyo"},
    {"AWS", "ca-central-1", "Canada (Central)", "Canada"},
    {"AWS", "eu-central-1", "Europe (Frankfurt)", "Frankfurt"},
    {"AWS", "eu-central-2", "Europe (Zurich)", "Zurich"},
    {"AWS", "eu-west-1", "Europe (Ireland)", "Ireland"},
    {"AWS", "eu-west-2", "Europe (London)", "London"},
    {"AWS", "eu-south-1", "Europe (Milan)", "Milan"},
    {"AWS", "eu-south-2", "Europe (Spain)", "Spain"},
    {"AWS", "eu-west-3", "Europe (Paris)", "Paris"},
    {"AWS", "eu-north-1", "Europe (Stockholm)", "Stockholm"},
    {"AWS", "me-south-1", "Middle East (Bahrain)", "Bahrain"},
    {"AWS", "me-central-1", "Middle East (UAE)", "UAE"},
    {"AWS", "sa-east-1", "South America (S\u00e3o Paulo)", "S\u00e3o Paulo"},
    {"AWS", "us-gov-east-1", "US GovCloud (East)", "US GovCloud East"},
    {"AWS", "us-gov-west-1", "US GovCloud (West)", "US GovCloud West"},
};

// Scans the list in order, comparing the cloud in upper case and the region name in lower case.
// find("aws", "US-EAST-2") skips the local row on its cloud, passes us-east-1 on its name and
// returns the us-east-2 record. With no match it ends in system_error, whose text carries both
// arguments as given.
py::object cloud_regions_find(py::handle cloud, py::handle region_name) {
  py::object regions = this_module()("CloudRegions").attr("region_list");
  for (py::handle r : regions) {
    // Same order of evaluation as the comparison reads: the record's side first.
    if (!eq(r.attr("cloud").attr("upper")(), cloud.attr("upper")())) continue;
    // Hands back the list's own record, not a copy, so a change made to it shows up in later
    // lookups.
    if (eq(r.attr("name").attr("lower")(), region_name.attr("lower")()))
      return py::reinterpret_borrow<py::object>(r);
  }
  system_error("Cold not find " + str(cloud) + " " + str(region_name));
}

// Relies on the local container row being first in region_list; an empty list would raise
// IndexError here.
py::object default_region() { return this_module()("CloudRegions").attr("region_list")[py::int_(0)]; }

// Finds the region by its key rather than by position, so it does not depend on the row order.
py::object get_local_container_region() {
  return this_module()("CloudRegions").attr("find")("local", "container");
}

}  // namespace

void add_cloud_regions(const Globals& g) {
  py::object region_def = g("CloudRegionDef");
  py::list rows;
  for (const RegionRow& r : kRegions) rows.append(region_def(r.cloud, r.name, r.long_name, r.short_name));

  py::object region_hint = region_def;
  ClassBuilder b("CloudRegions", g.module_name());
  b.attr("region_list", rows);
  b.static_method("default_region", {}, impl<&default_region>, region_hint);
  b.static_method("find", {Param("cloud").str(), Param("region_name").str()}, impl<&cloud_regions_find>,
                  region_hint);
  b.static_method("get_local_container_region", {}, impl<&get_local_container_region>, region_hint);
  g.bind("CloudRegions", b.build());
}

}  // namespace mvl::sky_def
