/*
 * Builds SecurityGroupRule, a record of a port range, protocol and optional description, with
 * equality over the fields that define the rule. The constructor and the comparison share one
 * field table, whose order matters to both.
 */
#include "security_group_rule.hpp"

namespace mvl::sky_def {

namespace {

// Description must stay last: the comparison covers the first three entries, and the constructor
// pairs its values with these names by index.
constexpr const char* kSecurityGroupRuleFields[] = {"from_port", "to_port", "ip_protocol", "description"};

void security_group_rule_init(py::handle self, py::handle from_port, py::handle to_port,
                              py::handle ip_protocol, py::handle description) {
  const py::handle values[] = {from_port, to_port, ip_protocol, description};
  for (size_t i = 0; i < 4; ++i) self.attr(kSecurityGroupRuleFields[i]) = values[i];
}

// Two rules for 22 to 22 over tcp are equal even if their descriptions differ. An object of
// another type gives False rather than an error, and the comparison stops at the first differing
// field.
py::object rule_eq(py::handle self, py::handle other) {
  if (!is_instance(other, this_module()("SecurityGroupRule"))) return py::bool_(false);
  // The description does not make a rule different.
  for (size_t i = 0; i < 3; ++i)
    if (!eq(self.attr(kSecurityGroupRuleFields[i]), other.attr(kSecurityGroupRuleFields[i])))
      return py::bool_(false);
  return py::bool_(true);
}

py::object security_group_rule_printed(py::handle r) {
  return py::str("SecurityGroupRule : from_port : " + str(r.attr("from_port")) +
                 " , to_port: " + str(r.attr("to_port")) + " , ip_protocol : " + str(r.attr("ip_protocol")) +
                 " , description: " + str(r.attr("description")));
}

}  // namespace

void add_security_group_rule(const Globals& g) {
  py::object int_t = int_type();
  ClassBuilder b("SecurityGroupRule", g.module_name());
  b.method("__init__",
           {"self", Param("from_port").hint(int_t), Param("to_port").hint(int_t), Param("ip_protocol").str(),
            Param("description").none().hint(optional_of(str_type()))},
           impl<&security_group_rule_init>);
  b.method("__eq__", {"self", "other"}, impl<&rule_eq>, bool_type());
  b.method("__str__", {"self"}, impl<&security_group_rule_printed>, str_type());
  g.bind("SecurityGroupRule", b.build());
}

}  // namespace mvl::sky_def
