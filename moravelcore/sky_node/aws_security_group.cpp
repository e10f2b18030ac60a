// The node security group on EC2 and its inbound rules.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

// Finds, creates and fills the security group that nodes are launched into, one EC2 request per
// step. Lookup and creation choose the VPC in the same way: the custom network's if one is set,
// otherwise the region's default VPC, fetched through the method on self. The group id that either
// returns is what the two rule methods take, one reading the inbound rules and the other adding to
// them. Nothing is cached between calls, so each one asks EC2 again.
py::object get_default_vpc_id(py::handle self, py::handle region, py::handle auth) {
  assert_aws_auth(auth);
  py::list filters;
  filters.append(filter_of("isDefault", py::str("true")));
  py::object resp = ec2(self, region, auth).attr("describe_vpcs")(py::arg("Filters") = filters);
  py::object vpcs = resp[py::str("Vpcs")];
  // EC2 answers with an empty list, not an error, when the default VPC was deleted. The message
  // names the two settings that make this lookup unnecessary.
  if (py::len(vpcs) == 0)
    mvl::value_error("The region " + mvl::str(region.attr("name")) +
                     " has no default VPC: set [network] aws_custom_vpc and aws_custom_subnet");
  return vpcs[py::int_(0)][py::str("VpcId")];
}

// Gives the group's id, or None when no group matches. A client error from EC2 also ends in None
// after the debug line, so None does not prove that the group is absent.
py::object get_security_group_id(py::handle self, py::handle region, py::handle auth, py::handle name) {
  assert_aws_auth(auth);
  std::string not_exists = "Security Group : " + mvl::str(name) + " Not Exists";
  try {
    py::list filters;
    filters.append(filter_of("group-name", name));
    // Without a custom network the group of the default VPC: a same-named
    // group in another VPC cannot take the node's subnet.
    py::object vpc;
    if (!custom_network(self, &vpc)) vpc = self.attr("_get_default_vpc_id")(region, auth);
    filters.append(filter_of("vpc-id", vpc));
    py::object resp = ec2(self, region, auth).attr("describe_security_groups")(py::arg("Filters") = filters);
    py::object groups = resp.attr("get")("SecurityGroups");
    // Group names are unique within a VPC, so with both filters set the first match is the only
    // one.
    if (!groups.is_none() && py::len(groups) > 0) return groups[py::int_(0)][py::str("GroupId")];
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, client_error());
  }
  log_to(self.attr("logger"), "debug", py::str(not_exists));
  return py::none();
}

// The VPC must be chosen exactly as in the lookup, or the next lookup would miss the group made
// here. EC2 refuses a second group of the same name in one VPC, and that error goes to the caller.
py::object create_security_group(py::handle self, py::handle region, py::handle auth, py::handle name) {
  assert_aws_auth(auth);
  py::object vpc;
  if (!custom_network(self, &vpc)) vpc = self.attr("_get_default_vpc_id")(region, auth);
  py::object resp = ec2(self, region, auth)
                        .attr("create_security_group")(py::arg("Description") = "Moravel AI security group",
                                                       py::arg("GroupName") = name, py::arg("VpcId") = vpc);
  log_to(self.attr("logger"), "info", py::str("Security Group : " + mvl::str(name) + " created"));
  return resp[py::str("GroupId")];
}

py::object list_inbound_rules(py::handle self, py::handle region, py::handle auth,
                              py::handle security_group_id) {
  assert_aws_auth(auth);
  py::list filters;
  filters.append(filter_of("group-id", security_group_id));
  py::object resp =
      ec2(self, region, auth).attr("describe_security_group_rules")(py::arg("Filters") = filters);
  py::object rule_type = sky_def("SecurityGroupRule");
  py::list out;
  for (py::handle r : resp[py::str("SecurityGroupRules")]) {
    // EC2 lists both directions together, and a new group normally starts with an outbound rule
    // that allows everything; without this test it would show up as an inbound one.
    if (truthy(r[py::str("IsEgress")])) continue;
    py::object from = r[py::str("FromPort")];
    py::object to = r[py::str("ToPort")];
    py::object proto = r[py::str("IpProtocol")];
    // Only ports and protocol are kept, so an entry for HTTPS becomes (443, 443, "tcp"). Source
    // range and description are dropped.
    out.append(rule_type(from, to, proto));
  }
  return out;
}

// Collects all rules into a single request. EC2 rejects the whole request if one of them is
// already in the group, so rules that exist have to be left out by the caller.
void add_inbound_rules(py::handle self, py::handle region, py::handle auth, py::handle security_group_id,
                       py::handle rules) {
  assert_aws_auth(auth);
  py::list permissions;
  for (py::handle rule : rules) {
    py::dict range;
    // The App's address is unknown at launch; 443 demands a client
    // certificate of the App CA, ssh the key pair.
    range["CidrIp"] = "0.0.0.0/0";
    range["Description"] = rule.attr("description");
    py::list ranges;
    ranges.append(range);
    py::dict p;
    // Both ends of the port range are inclusive: a single port such as 22 has 22 as its from_port
    // and its to_port.
    p["FromPort"] = rule.attr("from_port");
    p["IpProtocol"] = rule.attr("ip_protocol");
    p["ToPort"] = rule.attr("to_port");
    p["IpRanges"] = ranges;
    permissions.append(p);
  }
  ec2(self, region, auth)
      .attr("authorize_security_group_ingress")(py::arg("GroupId") = security_group_id,
                                                py::arg("IpPermissions") = permissions);
}

}  // namespace

void add_aws_security_group(ClassBuilder& b) {
  // The lookup and the creation above call this method by its Python name, so the name here and in
  // those calls must change together.
  b.method("_get_default_vpc_id", {"self", "region", "auth"}, impl<&get_default_vpc_id>);
  b.method("_get_security_group_id", {"self", "region", "auth", "name"}, impl<&get_security_group_id>);
  b.method("_create_security_group", {"self", "region", "auth", "name"}, impl<&create_security_group>);
  b.method("_list_inbound_security_group_rules", {"self", "region", "auth", "security_group_id"},
           impl<&list_inbound_rules>);
  b.method("_add_inbound_security_group_rules", {"self", "region", "auth", "security_group_id", "rules"},
           impl<&add_inbound_rules>);
}

}  // namespace mvl::sky_node
