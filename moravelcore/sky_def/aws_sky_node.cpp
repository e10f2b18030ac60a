#include "aws_sky_node.hpp"

namespace mvl::sky_def {

namespace {

constexpr const char* kArgs[] = {
    "region",      "instance_id", "instance_type_def",     "uuid",         "name",
    "dns_address", "state",       "instance_profile_name", "key_pair_name"};

}  // namespace

void add_aws_sky_node(const Globals& g) {
  py::object opt_str = opt_str_hint(g);
  py::object states = g("NodeState");

  ClassBuilder b("AWSSkyNode", g.module_name());
  b.base(g("SkyNode"));
  b.method(
      "__init__",
      {"self", Param("region").hint(g("CloudRegionDef")), Param("instance_id").str(),
       Param("instance_type_def").hint(g("CloudInstanceTypeDef")), Param("uuid").str(), Param("name").str(),
       Param("dns_address").str(), Param("state").def(states.attr("UNKNOWN")).hint(states),
       Param("instance_profile_name").none().hint(opt_str), Param("key_pair_name").none().hint(opt_str)},
      [g](Args& a) -> py::object {
        if (assertions_on() && !eq(a[1].attr("cloud"), py::str("AWS"))) assertion_error();
        py::dict kw;
        for (size_t i = 0; i < 9; ++i) kw[kArgs[i]] = a[i + 1];
        g("SkyNode").attr("__init__")(a[0], **kw);
        return py::none();
      });
  b.prop("is_free_tier",
         [](Args& a) -> py::object { return a[0].attr("instance_type_def").attr("is_free_tier"); });
  b.prop("worker_count", [](Args&) -> py::object { return py::int_(100); });
  g.bind("AWSSkyNode", b.build());
}

}  // namespace mvl::sky_def
