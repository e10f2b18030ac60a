/*
 * Turns a dictionary of credentials back into an object: its "cloud" entry picks either
 * AWSCloudAuth, filled from four more entries, or LocalCloudAuth, built without arguments. Both
 * classes must be bound first, as the return annotation names them.
 */
#include "cloud_auth_factory.hpp"

namespace mvl::sky_def {

namespace {

// Each name serves both as dictionary key and as constructor keyword.
constexpr const char* kAwsKeys[] = {"aws_access_key_id", "aws_secret_access_key", "aws_session_token",
                                    "aws_profile"};

py::object cloud_auth_factory_from_dict(py::handle d) {
  const Globals& g = this_module();
  py::str cloud = host_str(item(d, "cloud"));
  // Case is ignored: "aws" matches here, and "Local" matches below.
  if (eq(cloud.attr("upper")(), py::str("AWS"))) {
    py::dict kw;
    for (const char* k : kAwsKeys) kw[k] = item(d, k);
    return g("AWSCloudAuth")(**kw);
  }
  if (eq(cloud.attr("lower")(), py::str("local"))) return g("LocalCloudAuth")();
  // Quotes the name as given, not a case-changed copy.
  system_error("Unknown cloud " + str(cloud));
}

}  // namespace

void add_cloud_auth_factory(const Globals& g) {
  ClassBuilder b("CloudAuthFactory", g.module_name());
  // By position or by name, as the other methods here.
  FuncDef d = b.def("from_dict", {Param("d").dict()}, impl<&cloud_auth_factory_from_dict>);
  d.return_annotation = g("Union")[py::make_tuple(g("AWSCloudAuth"), g("LocalCloudAuth"))];
  d.style = Style::General;
  b.func("from_dict", staticmethod(make_func(std::move(d))));
  g.bind("CloudAuthFactory", b.build());
}

}  // namespace mvl::sky_def
