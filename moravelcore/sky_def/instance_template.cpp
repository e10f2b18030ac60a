/*
 * Builds the InstanceTemplate class, which reads processor type, versions and build date out of a
 * machine image name. create_from is the way in from an image's listed details: it matches the
 * name, picks the date, asks _get_pay_type about the product code and passes the results to the
 * constructor, or returns None for a name that does not match. friendly_name and product_url then
 * derive their text from the stored fields. The name pattern and the NAME_GROUP index attributes
 * of the class depend on each other and have to change together.
 */
#include "instance_template.hpp"

#include "mp_subscription.hpp"

namespace mvl::sky_def {

namespace {

constexpr const char* kDateFormat = "%Y-%m-%d_%H_%M_%S";
// Each version needs at least one dot, and its repeated inner group counts as a group too. For
// MORAVEL_AI_GPU_v_1.2.3_min_app_v_1.0_rec_app_v_1.4 groups() gives GPU, 1.2.3, .3, 1.0, .0, 1.4,
// .4, so the useful values sit at indexes 0, 1, 3 and 5.
constexpr const char* kNamePattern =
    R"(MORAVEL_AI_(CPU|GPU)_v_([0-9]+(\.[0-9]+)+)_min_app_v_([0-9]+(\.[0-9]+)+)_rec_app_v_([0-9]+(\.[0-9]+)+))";
// With a single group, findall returns plain strings rather than tuples, so the first item can go
// straight to strptime.
constexpr const char* kDatePattern = R"((\d+-\d+-\d+_\d+_\d+_\d+))";

constexpr const char* kInstanceTemplateFields[] = {"instance_template_id",
                                                   "name",
                                                   "product_pay_type",
                                                   "created_date",
                                                   "region",
                                                   "is_gpu",
                                                   "version",
                                                   "min_app_version",
                                                   "rec_app_version"};

// The build date of a node image name's date part; `fallback` when the part
// holds no readable date.
py::object build_date(py::handle date_part, py::object fallback) {
  const Globals& g = this_module();
  try {
    py::list found = imp("re").attr("findall")(kDatePattern, date_part);
    if (found.empty()) return fallback;
    py::object fmt = g("InstanceTemplate").attr("DATE_FORMAT");
    // The result carries no time zone, as DATE_FORMAT has no field for one.
    return g("datetime").attr("datetime").attr("strptime")(found[0], fmt);
  } catch (py::error_already_set& e) {
    catch_only(e);
    return fallback;  // a date such as month 13: the listed creation time stands
  }
}

py::object create_from(py::handle image_id, py::handle image_name, py::object created, py::handle region,
                       py::handle product_code) {
  py::object cls = this_module()("InstanceTemplate");
  // Only a name that carries the node image pattern is one of ours.
  if (image_name.is_none()) return py::none();
  // Splitting on a space gives at least one part, even for an empty name, so parts[0] exists. The
  // pattern is sought in that first part and the date in the second; later parts are not read.
  py::list parts = image_name.attr("split")(" ");
  py::object match = imp("re").attr("search")(kNamePattern, parts[0]);
  if (match.is_none()) return py::none();
  py::tuple groups = match.attr("groups")();
  // A name without its date part keeps the listed creation time.
  if (parts.size() > 1) created = build_date(parts[1], created);
  auto group = [&](const char* index_attr) -> py::object { return groups[cls.attr(index_attr)]; };
  py::dict kw;
  kw["instance_template_id"] = image_id;
  kw["name"] = image_name;
  kw["product_pay_type"] = cls.attr("_get_pay_type")(product_code);
  kw["created_date"] = created;
  kw["region"] = region;
  kw["is_gpu"] = py::bool_(eq(group("NAME_GROUP_PROCESSOR_TYPE_INDEX"), py::str("GPU")));
  kw["version"] = group("NAME_GROUP_VERSION_INDEX");
  kw["min_app_version"] = group("NAME_GROUP_MIN_APP_VERSION_INDEX");
  kw["rec_app_version"] = group("NAME_GROUP_REC_APP_VERSION_INDEX");
  return cls(**kw);
}

py::object pay_type(py::handle code) {
  const Globals& g = this_module();
  py::object types = g("InstanceTemplatePayType");
  // The BYOL codes are checked first because they are non-empty as well and would otherwise fall
  // into the MP_PAYG case below. Any other non-empty code counts as MP_PAYG, and None or an empty
  // string as DEV.
  for (const char* own : {"CpuByolMpSubscription", "GpuByolMpSubscription"})
    if (eq(code, g(own).attr("get_product_code")())) return types.attr("MP_BYOL");
  if (!code.is_none() && py::len(code) > 0) return types.attr("MP_PAYG");
  return types.attr("DEV");
}

py::object friendly_name(py::handle self) {
  py::object created = self.attr("created_date"), version = self.attr("version");
  // Without a date or a version the text cannot be composed, so the raw image name stands in.
  // Otherwise it starts like "MP_PAYG - GPU_v_1.2 - ", followed by the date in DATE_FORMAT and the
  // region code in brackets.
  if (created.is_none() || version.is_none()) return self.attr("name");
  py::object fmt = this_module()("InstanceTemplate").attr("DATE_FORMAT");
  std::string s = str(self.attr("product_pay_type").attr("name")) + " - ";
  s += truthy(self.attr("is_gpu")) ? "GPU" : "CPU";
  s += "_v_" + str(version) + " - " + str(created.attr("strftime")(fmt));
  s += " - [" + str(self.attr("region").attr("name")) + "]";
  return py::str(s);
}

py::object product_url(py::handle self) {
  const Globals& g = this_module();
  const bool payg = eq(self.attr("product_pay_type"), g("InstanceTemplatePayType").attr("MP_PAYG"));
  // Any pay type other than MP_PAYG, DEV included, leads to a BYOL listing; is_gpu picks between
  // the CPU and GPU one.
  const char* listing = truthy(self.attr("is_gpu"))
                            ? (payg ? "GpuPaygMpSubscription" : "GpuByolMpSubscription")
                            : (payg ? "CpuPaygMpSubscription" : "CpuByolMpSubscription");
  return product_page(g(listing).attr("get_product_code")());
}

void instance_template_init(py::handle self, py::handle instance_template_id, py::handle name,
                            py::handle product_pay_type, py::handle created_date, py::handle region,
                            py::handle is_gpu, py::handle version, py::handle min_app_version,
                            py::handle rec_app_version) {
  // Same order as kInstanceTemplateFields, as the loop pairs the two by index.
  const py::handle values[] = {
      instance_template_id, name,           product_pay_type, created_date, region, is_gpu, version,
      min_app_version,      rec_app_version};
  for (size_t i = 0; i < 9; ++i) self.attr(kInstanceTemplateFields[i]) = values[i];
}

py::object instance_template_printed(py::handle t) {
  return py::str("InstanceTemplate: id:" + str(t.attr("instance_template_id")) +
                 " , pay_type : " + str(t.attr("product_pay_type").attr("name")) +
                 ",  version : " + str(t.attr("version")) + " ,  name: " + str(t.attr("name")));
}

}  // namespace

void add_instance_template(const Globals& g) {
  py::object str_t = str_type(), opt_str = optional_of(str_t);
  py::object pay_types = g("InstanceTemplatePayType"), region_t = g("CloudRegionDef");
  py::object datetime_t = g("datetime").attr("datetime");

  ClassBuilder b("InstanceTemplate", g.module_name());
  b.attr("DATE_FORMAT", py::str(kDateFormat));
  // Indexes into groups(), which starts at 0; 2 and 4 are skipped because they hold the inner
  // version parts.
  b.attr("NAME_GROUP_PROCESSOR_TYPE_INDEX", py::int_(0));
  b.attr("NAME_GROUP_VERSION_INDEX", py::int_(1));
  b.attr("NAME_GROUP_MIN_APP_VERSION_INDEX", py::int_(3));
  b.attr("NAME_GROUP_REC_APP_VERSION_INDEX", py::int_(5));
  b.method("__init__",
           {"self", Param("instance_template_id").str(), Param("name").str(),
            Param("product_pay_type").hint(pay_types), Param("created_date").hint(datetime_t),
            Param("region").hint(region_t), Param("is_gpu").def(py::bool_(false)).hint(bool_type()),
            Param("version").none().hint(opt_str), Param("min_app_version").none().hint(opt_str),
            Param("rec_app_version").none().hint(opt_str)},
           impl<&instance_template_init>);
  b.method("__str__", {"self"}, impl<&instance_template_printed>, str_t);
  b.prop("friendly_name", impl<&friendly_name>);
  {
    FuncDef d = b.def("create_from",
                      {Param("image_template_id").str(), Param("image_template_name").str(),
                       Param("creation_date").hint(datetime_t), Param("region").hint(region_t),
                       Param("product_code_id").none().hint(opt_str)},
                      impl<&create_from>);
    // Given as text because the class does not exist yet while its own methods are being defined.
    d.return_annotation = optional_of(py::str("InstanceTemplate"));
    d.style = Style::General;
    b.func("create_from", staticmethod(make_func(std::move(d))));
  }
  // Positional only, which suits the way create_from calls it.
  b.static_method("_get_pay_type", {Param("product_code_id").posonly().hint(opt_str)}, impl<&pay_type>,
                  pay_types);
  b.prop("product_url", impl<&product_url>);
  g.bind("InstanceTemplate", b.build());
}

}  // namespace mvl::sky_def
