/*
 * Holds the catalogue of instance types and builds the Python class CloudInstances, which searches
 * it. The constant rows first become a raw Python table on the class; build then turns each raw
 * row into a CloudInstanceTypeDef record in instance_type_list, and find and filter read only
 * those records. That list is shared class state, filled by static_init when the module loads and
 * replaced whole on each later call. CloudInstanceFamily, CloudInstanceTypeDef and CloudRegionDef
 * must be bound beforehand.
 */
#include "cloud_instances.hpp"

#include <cstdlib>
#include <cstring>

namespace mvl::sky_def {

namespace {

// A row holds one code, yet PG and PA each stand for two families, so such a type turns up under
// both when filtered. The families function does the translation.
enum Fam : unsigned char { PG, PA, G, M, A };  // the five family lists of the table

// Region lists; each row that names one gets its own list.
const std::vector<const char*> kRegionLists[] = {
    {},  // every region
    {"us-east-1", "us-east-2", "us-west-1", "us-west-2", "ap-south-1", "ap-northeast-2", "ap-southeast-1",
     "ap-southeast-2", "ap-northeast-1", "ca-central-1", "eu-central-1", "eu-west-1", "eu-west-2", "eu-west-3",
     "sa-east-1", "eu-north-1", "eu-south-1", "ap-east-1"},
    {"us-east-1", "us-east-2", "us-west-2", "ap-southeast-1", "ap-northeast-1", "eu-central-1", "eu-west-1"},
    {"us-east-1", "us-east-2", "us-west-2", "af-south-1", "ap-northeast-2", "ap-southeast-1", "ap-southeast-2",
     "ap-northeast-1", "eu-central-1", "eu-west-1", "eu-south-1", "eu-west-3", "eu-north-1"},
    {"us-east-1", "us-east-2", "us-west-1", "us-west-2", "ap-south-1", "ap-northeast-2", "ap-southeast-1",
     "ap-southeast-2", "ap-northeast-1", "ca-central-1", "eu-west-1", "eu-west-2", "eu-west-3", "sa-east-1"},
    {"us-east-1", "ap-south-1", "ap-southeast-1", "ap-northeast-1", "eu-central-1", "eu-west-1", "us-west-2",
     "ca-central-1"},
    {"us-east-1", "us-east-2", "us-west-2", "ap-southeast-1", "ap-northeast-1", "eu-central-1", "eu-west-1",
     "ca-central-1"},
    {"us-east-1", "us-east-2", "us-west-1", "us-west-2", "ap-south-1", "ap-northeast-2", "ap-southeast-1",
     "ap-southeast-2", "ap-northeast-1", "ca-central-1", "eu-central-1", "eu-west-1", "eu-west-2", "eu-west-3",
     "sa-east-1"},
    // "us-west-2" twice, as the listing has it.
    {"us-east-1", "us-west-2", "eu-west-1", "ca-central-1", "eu-central-1", "us-west-1", "us-west-2",
     "ap-northeast-1", "ap-south-1"},
    {"us-east-1", "us-east-2", "us-west-2", "ap-northeast-2", "ap-southeast-1", "ap-southeast-2", "ap-northeast-1",
     "ca-central-1", "eu-central-1", "eu-west-1", "eu-west-2"},
    {"us-east-1", "us-west-2", "ap-northeast-1"},
    {"us-east-1", "us-east-2", "us-west-2", "ap-northeast-2", "ap-northeast-1", "eu-central-1", "eu-west-1"},
};

// Numbers as written: "1" is an integer, "0.1" a float, as the raw table holds them.
struct TypeRow {
  // Also decides the development mark: build treats a cloud whose lower-cased name starts with
  // "local" as a development one.
  const char* cloud;
  const char* type;
  // Text, so that number can tell "34" from "34.0" by the decimal point; the same goes for
  // discount.
  const char* power;
  int cpu;
  int mem;
  int gpu;
  const char* ssd;  // nullptr: None
  const char* network;
  // One of the five codes above, turned into a list of enum members by families.
  Fam fam;
  int regions;  // index into kRegionLists
  const char* discount;
};

// Order matters: lookups return the first match, and filters keep this order.
constexpr TypeRow kTypes[] = {
    {"AWS", "t3.micro", "0.1", 2, 1, 0, nullptr, "~5", PG, 0, "0.0"},
    {"AWS", "m5.large", "1", 2, 8, 0, nullptr, "~10", PG, 0, "0.0"},
    {"AWS", "m5.xlarge", "2", 4, 16, 0, nullptr, "~10", G, 0, "25"},
    {"AWS", "m5.2xlarge", "4", 8, 32, 0, nullptr, "~10", G, 0, "37.5"},
    {"AWS", "m5.4xlarge", "8", 16, 64, 0, nullptr, "~10", G, 0, "51.13"},
    {"AWS", "m5.8xlarge", "16", 32, 128, 0, nullptr, "10", G, 0, "68.75"},
    {"AWS", "m5.12xlarge", "24", 48, 192, 0, nullptr, "10", G, 0, "73.96"},
    {"AWS", "m5.16xlarge", "32", 64, 256, 0, nullptr, "10", G, 0, "76.56"},
    {"AWS", "m5.24xlarge", "48", 96, 384, 0, nullptr, "20", G, 0, "79.17"},
    {"AWS", "m5.metal", "48", 96, 384, 0, nullptr, "25", G, 0, "79.17"},
    {"AWS", "m6i.large", "1", 2, 8, 0, nullptr, "~13", PG, 1, "0.0"},
    {"AWS", "m6i.xlarge", "2", 4, 16, 0, nullptr, "~13", G, 1, "25"},
    {"AWS", "m6i.2xlarge", "4", 8, 32, 0, nullptr, "~13", G, 1, "37.5"},
    {"AWS", "m6i.4xlarge", "8", 16, 64, 0, nullptr, "~13", G, 1, "53.13"},
    {"AWS", "m6i.8xlarge", "16", 32, 128, 0, nullptr, "12.5", G, 1, "68.75"},
    {"AWS", "m6i.12xlarge", "24", 48, 192, 0, nullptr, "19", G, 1, "73.96"},
    {"AWS", "m6i.16xlarge", "32", 64, 256, 0, nullptr, "25", G, 1, "76.56"},
    {"AWS", "m6i.24xlarge", "48", 96, 384, 0, nullptr, "37.5", G, 1, "79.17"},
    {"AWS", "m6i.32xlarge", "64", 128, 512, 0, nullptr, "50", G, 1, "82.42"},
    {"AWS", "m6i.metal", "64", 128, 512, 0, nullptr, "50", G, 1, "82.42"},
    {"AWS", "m5d.large", "1.1", 2, 8, 0, "75", "~10", G, 0, "15.04"},
    {"AWS", "m5d.xlarge", "2.3", 4, 16, 0, "150", "~10", G, 0, "36.28"},
    {"AWS", "m5d.2xlarge", "4.7", 8, 32, 0, "300", "~10", G, 0, "46.9"},
    {"AWS", "m5d.4xlarge", "9.4", 16, 64, 0, "2x300", "~10", G, 0, "60.18"},
    {"AWS", "m5d.8xlarge", "18.8", 32, 128, 0, "2x600", "10", G, 0, "73.45"},
    {"AWS", "m5d.12xlarge", "28.2", 48, 192, 0, "2x900", "10", G, 0, "77.88"},
    {"AWS", "m5d.16xlarge", "37.6", 64, 256, 0, "4x600", "20", G, 0, "80.09"},
    {"AWS", "m5d.24xlarge", "56.5", 96, 384, 0, "4x900", "25", G, 0, "82.3"},
    {"AWS", "m5d.metal", "56.5", 96, 384, 0, "4x900", "25", G, 0, "82.3"},
    {"AWS", "m5dn.large", "1.4", 2, 8, 0, "75", "~25", PG, 2, "29.41"},
    {"AWS", "m5dn.xlarge", "2.8", 4, 16, 0, "150", "~25", PG, 2, "47.06"},
    {"AWS", "m5dn.2xlarge", "5.6", 8, 32, 0, "300", "~25", PG, 2, "55.88"},
    {"AWS", "m5dn.4xlarge", "11.3", 16, 64, 0, "2x300", "~25", PG, 2, "66.91"},
    {"AWS", "m5dn.8xlarge", "22.6", 32, 128, 0, "2x600", "25", PG, 2, "77.94"},
    {"AWS", "m5dn.12xlarge", "34", 48, 192, 0, "2x900", "50", G, 2, "81.62"},
    {"AWS", "m5dn.16xlarge", "45.3", 64, 256, 0, "4x600", "75", G, 2, "83.46"},
    {"AWS", "m5dn.24xlarge", "68", 96, 384, 0, "4x900", "100", G, 2, "83.46"},
    {"AWS", "m5dn.metal", "68", 96, 384, 0, "4x900", "100", G, 2, "83.46"},
    {"AWS", "r5dn.24xlarge", "83.5", 96, 768, 0, "4x900", "100", M, 3, "85.03"},
    {"AWS", "r5dn.metal", "83.5", 96, 768, 0, "4x900", "100", M, 3, "85.03"},
    {"AWS", "r6i.24xlarge", "63", 96, 768, 0, nullptr, "37.5", M, 4, "82.14"},
    {"AWS", "r6i.metal", "84", 128, 1024, 0, nullptr, "50", M, 4, "85.12"},
    {"AWS", "r6i.32xlarge", "84", 128, 1024, 0, nullptr, "50", M, 4, "85.12"},
    {"AWS", "x2idn.32xlarge", "138.9", 128, 2048, 0, "2x1900", "100", M, 5, "86.5"},
    {"AWS", "x2iedn.32xlarge", "277.8", 128, 4096, 0, "2x1900", "100", M, 6, "87.85"},
    {"AWS", "g4dn.xlarge", "5.4", 4, 16, 1, "125", "~25", PA, 7, "31.56"},
    {"AWS", "g4dn.2xlarge", "7.8", 8, 32, 1, "225", "~25", PA, 7, "36.17"},
    {"AWS", "g4dn.4xlarge", "12.5", 16, 64, 1, "225", "~25", PA, 7, "50.17"},
    {"AWS", "g4dn.8xlarge", "22.6", 32, 128, 1, "900", "50", PA, 7, "66.91"},
    {"AWS", "g4dn.12xlarge", "40.7", 48, 192, 4, "900", "50", A, 7, "78.53"},
    {"AWS", "g4dn.16xlarge", "45.3", 64, 256, 1, "900", "50", A, 7, "77.94"},
    {"AWS", "g4dn.metal", "81.5", 96, 384, 8, "2x900", "100", A, 7, "86.2"},
    {"AWS", "g5.xlarge", "10.4", 4, 16, 1, "250", "~10", PA, 8, "40.36"},
    {"AWS", "g5.2xlarge", "12.6", 8, 32, 1, "450", "~10", PA, 8, "45.54"},
    {"AWS", "g5.4xlarge", "16.9", 16, 64, 1, "600", "~25", PA, 8, "55.67"},
    {"AWS", "g5.8xlarge", "25.5", 32, 128, 1, "900", "25", PA, 8, "65.69"},
    {"AWS", "g5.12xlarge", "59", 48, 192, 4, "3800", "40", PA, 8, "80.96"},
    {"AWS", "g5.16xlarge", "42.6", 64, 256, 1, "1900", "25", A, 8, "76.56"},
    {"AWS", "g5.24xlarge", "84.8", 96, 384, 4, "3800", "50", A, 8, "85.27"},
    {"AWS", "g5.48xlarge", "169.6", 192, 768, 8, "2x3800", "100", A, 8, "87.48"},
    {"AWS", "p3.2xlarge", "31.8", 8, 61, 1, nullptr, "~10", A, 9, "72.55"},
    {"AWS", "p3.8xlarge", "127.5", 32, 244, 4, nullptr, "10", A, 9, "85.29"},
    {"AWS", "p3.16xlarge", "255", 64, 488, 8, nullptr, "25", A, 9, "87.75"},
    {"AWS", "p3dn.24xlarge", "325.1", 96, 768, 8, "2x900", "100", A, 10, "87.7"},
    {"AWS", "p4d.24xlarge", "341.3", 96, 1152, 8, "8x1000", "400", A, 11, "87.92"},
    {"local", "local.container", "1", 4, 8, 0, nullptr, "10", PG, 0, "0.0"},
    {"AWS", "t3.small", "0.2", 2, 2, 0, nullptr, "~5", PG, 0, "0.0"},
    {"AWS", "t3.medium", "0.4", 2, 4, 0, nullptr, "~5", PG, 0, "0.0"},
    {"AWS", "t3.large", "0.8", 2, 8, 0, nullptr, "~5", PG, 0, "0.0"},
};

// A decimal point picks the type: "37.5" gives the float 37.5 and "25" the integer 25. Text that
// does not start with a number would silently give zero, so a typing slip in the table raises no
// error here.
py::object number(const char* text) {
  if (std::strchr(text, '.')) return py::float_(std::strtod(text, nullptr));
  return py::int_(std::strtol(text, nullptr, 10));
}

py::list families(const Globals& g, Fam f) {
  py::object fam = g("CloudInstanceFamily");
  py::list l;
  // A new code needs its own case. Without one the list stays empty, and filter, which asks for
  // membership, would never return the type.
  switch (f) {
    case PG: l.append(fam.attr("POPULAR")); l.append(fam.attr("GENERAL_PURPOSE")); break;
    case PA: l.append(fam.attr("POPULAR")); l.append(fam.attr("ACCELERATED_COMPUTING")); break;
    case G: l.append(fam.attr("GENERAL_PURPOSE")); break;
    case M: l.append(fam.attr("MEMORY_OPTIMIZED")); break;
    case A: l.append(fam.attr("ACCELERATED_COMPUTING")); break;
  }
  return l;
}

// The order of the appends is a contract with build, which reads the cells by position: 0 is the
// cloud, 2 the power, 8 the families, 9 the regions and 10 the discount. A column added in the
// middle shifts every later index there.
py::list raw_table(const Globals& g) {
  py::list table;
  for (const TypeRow& r : kTypes) {
    py::list regions;
    // The index is not range-checked. The lists run from 0 to 11, so p4d.24xlarge with 11 uses the
    // last one; add new lists at the end, or existing rows will point at the wrong regions.
    for (const char* code : kRegionLists[r.regions]) regions.append(py::str(code));
    py::list row;
    row.append(py::str(r.cloud));
    row.append(py::str(r.type));
    row.append(number(r.power));
    row.append(py::int_(r.cpu));
    row.append(py::int_(r.mem));
    row.append(py::int_(r.gpu));
    // Both branches are cast to py::object because a conditional expression needs one common type.
    row.append(r.ssd ? py::object(py::str(r.ssd)) : py::object(py::none()));
    row.append(py::str(r.network));
    row.append(families(g, r.fam));
    row.append(regions);
    row.append(number(r.discount));
    table.append(row);
  }
  return table;
}

py::object as_float(py::handle v) {
  PyObject* f = PyNumber_Float(v.ptr());
  // PyNumber_Float returns a new reference, or null with a Python error set. The null is rethrown
  // as a C++ exception, and the steal below takes over the reference without raising its count
  // again.
  if (!f) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(f);
}

// An integer passes unchanged; anything else through int().
py::object as_int(py::handle v) {
  // The exact check leaves out subclasses, so a bool goes through int() and True becomes 1. The
  // borrow adds a reference because the caller keeps its own.
  if (PyLong_CheckExact(v.ptr())) return py::reinterpret_borrow<py::object>(v);
  PyObject* i = PyNumber_Long(v.ptr());
  if (!i) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(i);
}

bool starts(py::handle text, const char* prefix) { return truthy(text.attr("startswith")(prefix)); }

// Works on the cls it is handed and does not look CloudInstances up by name, because the first
// call happens before that name is bound.
void build(py::handle cls) {
  // Starting from a new list keeps a repeated call from doubling the records. Code that still
  // holds the old list keeps the old records and does not see the new ones.
  cls.attr("instance_type_list") = py::list();
  py::object type_def = this_module()("CloudInstanceTypeDef");
  for (py::handle row : cls.attr("instance_type_def_list")) {
    py::dict kw;
    // Returns an owning object, so a cell stays alive while it is being converted.
    auto at = [&](int i) -> py::object { return row[py::int_(i)]; };
    py::object cloud = host_str(at(0));
    py::object instance_type = host_str(at(1));
    kw["cloud"] = cloud;
    kw["instance_type"] = instance_type;
    kw["power"] = as_float(at(2));
    kw["cpu_cores"] = as_int(at(3));
    // Cut to a whole number here, then made a float by the record's constructor: 8 ends as 8.0,
    // and a fractional 0.5 would end as 0.0.
    kw["memory_gb"] = as_int(at(4));
    kw["gpu_cores"] = as_int(at(5));
    kw["local_ssd"] = at(6);
    kw["network"] = at(7);
    kw["instance_family_list"] = at(8);
    kw["available_regions"] = at(9);
    kw["discount"] = as_float(at(10));
    py::object type_lower = instance_type.attr("lower")();
    // Marks the local cloud and each T3 type except t3.micro. So t3.small, t3.medium, t3.large and
    // local.container are development instances, while t3.micro and m5.large are not. Both tests
    // use lower-cased text, so the case used in the table does not matter.
    bool dev = starts(cloud.attr("lower")(), "local") ||
               (starts(type_lower, "t3") && !starts(type_lower, "t3.micro"));
    kw["development_instance"] = py::bool_(dev);
    py::object rec = type_def(**kw);
    cls.attr("instance_type_list").attr("append")(rec);
  }
}

// Compares both names without regard to case, so "aws" with "M5.Large" finds m5.large. Development
// instances are found too, since the mark is not checked here. It scans from the start on each
// call and reads the class by name, so CloudInstances must already be bound.
py::object find(py::handle cloud, py::handle instance_type) {
  for (py::handle t : this_module()("CloudInstances").attr("instance_type_list")) {
    if (!eq(t.attr("cloud").attr("upper")(), cloud.attr("upper")())) continue;
    if (eq(t.attr("instance_type").attr("lower")(), instance_type.attr("lower")()))
      return py::reinterpret_borrow<py::object>(t);
  }
  // Reached when no record matches; callers get an error rather than None.
  system_error("Cold not find " + str(cloud) + " " + str(instance_type));
}

bool contains(py::handle seq, py::handle v) {
  int c = PySequence_Contains(seq.ptr(), v.ptr());
  // A comparison that raises gives -1, which would count as true if it were converted straight to
  // bool.
  if (c < 0) throw py::error_already_set();
  return c == 1;
}

// A record must pass three tests: development mark, family, then region. Asking for
// MEMORY_OPTIMIZED in "af-south-1" leaves r5dn.24xlarge and r5dn.metal, the only ones of that
// family whose region list has it. No match gives an empty list, not an error.
py::object filter(py::handle cls, py::handle family, py::handle region_name, py::handle include_dev) {
  py::list out;
  const bool with_dev = truthy(include_dev);
  for (py::handle t : cls.attr("instance_type_list")) {
    if (truthy(t.attr("development_instance")) && !with_dev) continue;
    if (!contains(t.attr("instance_family_list"), family)) continue;
    // None means that the caller does not care about the region. An empty text is not None and
    // goes on to the test below.
    if (region_name.is_none()) {
      out.append(t);
      continue;
    }
    py::object regions = t.attr("available_regions");
    // An empty region list means available everywhere and has to be tested first, because a
    // membership test on it would drop the type. So m5.large passes for any region name, while
    // p3dn.24xlarge passes for just three.
    if (!truthy(regions) || contains(regions, region_name)) out.append(t);
  }
  return out;
}

// --- the class's members ---------------------------------------------------

void ci_static_init(py::handle cls) { build(cls); }

// The table again with the development instances, whatever BaseDef.DEBUG
// says; the flag is put back as it was.
void ci_add_dev_instances() {
  py::object base_def = loaded("moravelcore.base_def").attr("BaseDef");
  py::object was = base_def.attr("DEBUG");
  base_def.attr("DEBUG") = py::bool_(true);
  try {
    // Goes through static_init, which swaps in a new list, so calling this twice does not add
    // records twice.
    this_module()("CloudInstances").attr("static_init")();
  } catch (...) {
    // Python errors arrive here as C++ exceptions, so this branch covers them; the rethrow passes
    // the error on to the caller once the flag is back.
    base_def.attr("DEBUG") = was;
    throw;
  }
  base_def.attr("DEBUG") = was;
}

// Returns the first region whose cloud is exactly "local", without the case folding that find
// does. CloudRegions must be bound and its list filled before the call.
py::object ci_get_local_region() {
  for (py::handle r : this_module()("CloudRegions").attr("region_list"))
    if (eq(r.attr("cloud"), py::str("local"))) return py::reinterpret_borrow<py::object>(r);
  system_error("Cold not find local dev region");
}

py::object ci_get_default_instance_type_def(py::handle cloud, bool is_gpu) {
  // Both names occur only in AWS rows, so the cloud has to be "AWS" in some spelling of case;
  // "local" ends in the error from find. Renaming either row in the table means changing it here
  // too.
  const char* type = is_gpu ? "g4dn.xlarge" : "t3.micro";
  return this_module()("CloudInstances").attr("find")(cloud, type);
}

}  // namespace

void add_cloud_instances(const Globals& g) {
  py::object type_hint = g("CloudInstanceTypeDef");
  ClassBuilder b("CloudInstances", g.module_name());
  // Must come after CloudInstanceFamily is bound, because the rows hold its enum members.
  b.attr("instance_type_def_list", raw_table(g));
  // A placeholder, so that the attribute exists from the start; build replaces it.
  b.attr("instance_type_list", py::list());
  b.class_method("static_init", {"cls"}, impl<&ci_static_init>);
  b.static_method("add_dev_instances", {}, impl<&ci_add_dev_instances>);
  b.static_method("find", {Param("cloud").str(), Param("instance_type").str()}, impl<&find>, type_hint);
  b.static_method("get_local_region", {}, impl<&ci_get_local_region>, g("CloudRegionDef"));
  b.static_method("get_default_instance_type_def", {Param("cloud").str(), Param("is_gpu").hint(bool_type())},
                  impl<&ci_get_default_instance_type_def>, type_hint);
  // Unlike find, this is a class method and reads the list from the class it is called on.
  b.class_method("filter",
                 {"cls", Param("family").hint(g("CloudInstanceFamily")),
                  Param("region_name").none().hint(optional_of(str_type())),
                  Param("include_development_instances").def(py::bool_(false))},
                 impl<&filter>, list_of(type_hint));
  // The order is fixed: finish the class, let the decorator fill it, then bind the result.
  py::object cls = b.build();
  // The decorator builds the records before any importer can see the class.
  g.bind("CloudInstances", g("static_init")(cls));
}

}  // namespace mvl::sky_def
