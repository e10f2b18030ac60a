/*
 * Turns a static table of inbound rules, TCP ports 443 and 22, into SecurityGroupRule objects at
 * load and publishes them as SecurityGroupRules.inbound_list; SecurityGroupRule must be bound
 * first.
 */
#include "security_group_rules.hpp"

namespace mvl::sky_def {

namespace {

struct RuleRow {
  int from_port, to_port;
  const char* protocol;
  const char* description;
};

constexpr RuleRow kInbound[] = {
    {443, 443, "tcp", "Secure Http 443"},
    {22, 22, "tcp", "SSH Access"},
};

}  // namespace

void add_security_group_rules(const Globals& g) {
  py::object rule = g("SecurityGroupRule");
  py::list inbound;
  for (const RuleRow& r : kInbound) inbound.append(rule(r.from_port, r.to_port, r.protocol, r.description));
  ClassBuilder b("SecurityGroupRules", g.module_name());
  b.attr("inbound_list", inbound);
  g.bind("SecurityGroupRules", b.build());
}

}  // namespace mvl::sky_def
