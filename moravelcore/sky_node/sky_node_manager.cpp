// SkyNodeManager: the cloud back end, with the node security group, its
// inbound rules and the key pairs.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

// Accounts already hold groups of this name: another name would add a second
// group in every VPC.
constexpr const char* kGroupName = "self.moravel_security_group_name";

py::object nothing(Args&) { return py::none(); }

// The template: the security group first, then the instance, every argument
// by name.
py::object launch_node(Args& a) {
  py::handle self = a[0];
  py::object group_id = self.attr("_check_and_get_security_group_id")(a[1], a[4]);
  return self.attr("_launch_node")(
      py::arg("region") = a[1], py::arg("auth") = a[4], py::arg("instance_type_def") = a[2],
      py::arg("instance_config") = a[3], py::arg("security_group_id") = group_id, py::arg("username") = a[5],
      py::arg("dry_run") = a[6], py::arg("wait_until_cloud_provider_ready") = a[7]);
}

py::object check_and_get_security_group_id(Args& a) {
  py::handle self = a[0];
  py::str name(kGroupName);
  py::object id = self.attr("_get_security_group_id")(a[1], a[2], name);
  if (!nonempty_text(id)) {
    log(self, "debug", py::str(std::string("Security Group does not exist. Creating : ") + kGroupName));
    id = self.attr("_create_security_group")(a[1], a[2], name);
  }
  self.attr("_add_not_existing_inbound_rules")(a[1], a[2], id);
  return id;
}

// Rules are only ever added; a rule counts as present when its ports and
// protocol are equal (SecurityGroupRule's equality).
py::object add_not_existing_inbound_rules(Args& a) {
  py::handle self = a[0];
  py::list missing;
  py::object listed = self.attr("_list_inbound_security_group_rules")(a[1], a[2], a[3]);
  py::object required = sky_def("SecurityGroupRules").attr("inbound_list");
  for (py::handle rule : required) {
    py::object found;
    for (py::handle l : listed) {
      if (mvl::eq(l, rule)) {
        found = py::reinterpret_borrow<py::object>(l);
        break;
      }
    }
    if (found) {
      log(self, "debug", py::str("Inbound Rule Found : " + mvl::str(found)));
    } else {
      log(self, "debug", py::str("Inbound Rule Not Found : " + mvl::str(rule)));
      missing.append(rule);
    }
  }
  if (py::len(missing) > 0) {
    self.attr("_add_inbound_security_group_rules")(a[1], a[2], a[3], missing);
    log(self, "debug", py::str("Added not existing rules"));
  } else {
    log(self, "debug", py::str("All rules exists. Nothing to do"));
  }
  return py::none();
}

}  // namespace

void add_sky_node_manager(const Globals& g) {
  ClassBuilder b("SkyNodeManager", g.module_name());
  b.base(g("NodeManager"));
  b.base(mvl::attr("abc", "ABC"));
  b.method("launch_node",
           {"self", "region", "instance_type_def", "instance_config", Param("auth").none(),
            Param("username").none(), Param("dry_run").def(py::bool_(false)),
            Param("wait_until_cloud_provider_ready").def(py::bool_(false))},
           launch_node);
  b.abstract_method("_launch_node",
                    {"self", "region", "instance_type_def", "instance_config", "auth", "security_group_id",
                     "username", Param("dry_run").def(py::bool_(false)),
                     Param("wait_until_cloud_provider_ready").def(py::bool_(false))},
                    nothing);
  b.abstract_method("create_key_pair", {"self", "region", "auth", "key_pair_name", "username"}, nothing);
  b.abstract_method("delete_key_pair", {"self", "region", "auth", "key_pair_name"}, nothing);
  b.abstract_method("_get_security_group_id", {"self", "region", "auth", "name"}, nothing);
  b.abstract_method("_create_security_group", {"self", "region", "auth", "name"}, nothing);
  b.abstract_method("_list_inbound_security_group_rules", {"self", "region", "auth", "security_group_id"},
                    nothing);
  b.abstract_method("_add_inbound_security_group_rules",
                    {"self", "region", "auth", "security_group_id", "rules"}, nothing);
  b.method("_check_and_get_security_group_id", {"self", "region", "auth"}, check_and_get_security_group_id);
  b.method("_add_not_existing_inbound_rules", {"self", "region", "auth", "security_group_id"},
           add_not_existing_inbound_rules);
  g.bind("SkyNodeManager", b.build());
}

}  // namespace mvl::sky_node
