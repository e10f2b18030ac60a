#include "security_group_rule.hpp"

namespace mvl::sky_def {

namespace {

constexpr const char* kFields[] = {"from_port", "to_port", "ip_protocol", "description"};

}  // namespace

void add_security_group_rule(const Globals& g) {
  py::object int_t = int_type();
  ClassBuilder b("SecurityGroupRule", g.module_name());
  b.method("__init__",
           {"self", Param("from_port").hint(int_t), Param("to_port").hint(int_t), Param("ip_protocol").str(),
            Param("description").none().hint(opt_str_hint(g))},
           [](Args& a) -> py::object {
             for (size_t i = 0; i < 4; ++i) a[0].attr(kFields[i]) = a[i + 1];
             return py::none();
           });
  b.method(
      "__eq__", {"self", "other"},
      [g](Args& a) -> py::object {
        if (!is_instance(a[1], g("SecurityGroupRule"))) return py::bool_(false);
        // The description does not make a rule different.
        for (size_t i = 0; i < 3; ++i)
          if (!eq(a[0].attr(kFields[i]), a[1].attr(kFields[i]))) return py::bool_(false);
        return py::bool_(true);
      },
      bool_type());
  b.method(
      "__str__", {"self"},
      [](Args& a) -> py::object {
        py::handle r = a[0];
        return py::str("SecurityGroupRule : from_port : " + str(r.attr("from_port")) + " , to_port: " +
                       str(r.attr("to_port")) + " , ip_protocol : " + str(r.attr("ip_protocol")) +
                       " , description: " + str(r.attr("description")));
      },
      str_type());
  g.bind("SecurityGroupRule", b.build());
}

}  // namespace mvl::sky_def
