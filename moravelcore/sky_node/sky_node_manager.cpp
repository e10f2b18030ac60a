// SkyNodeManager: the cloud back end, with the node security group, its
// inbound rules and the key pairs.
#include "sky_node_common.hpp"

namespace mvl::sky_node {

namespace {

// Accounts already hold groups of this name: another name would add a second
// group in every VPC.
constexpr const char* kGroupName = "self.moravel_security_group_name";

// The template: the security group first, then the instance, every argument
// by name.
py::object sky_node_manager_launch_node(py::handle self, py::handle region, py::handle instance_type_def,
                                        py::handle instance_config, py::handle auth, py::handle username,
                                        py::handle dry_run, py::handle wait_until_ready) {
  // The group comes before the instance because its id is an argument of the launch; an error
  // raised while finding or filling the group ends here, before _launch_node is called.
  py::object group_id = self.attr("_check_and_get_security_group_id")(region, auth);
  return self.attr("_launch_node")(
      py::arg("region") = region, py::arg("auth") = auth, py::arg("instance_type_def") = instance_type_def,
      py::arg("instance_config") = instance_config, py::arg("security_group_id") = group_id,
      py::arg("username") = username, py::arg("dry_run") = dry_run,
      py::arg("wait_until_cloud_provider_ready") = wait_until_ready);
}

// Looks the group up by name, creates it when the lookup brings no usable id, and returns the id
// either way. The steps go through self, so a provider class supplies the cloud calls and this
// function keeps only their order.
py::object check_and_get_security_group_id(py::handle self, py::handle region, py::handle auth) {
  py::str name(kGroupName);
  py::object id = self.attr("_get_security_group_id")(region, auth, name);
  if (!nonempty_text(id)) {
    log_to(self.attr("logger"), "debug",
           py::str(std::string("Security Group does not exist. Creating : ") + kGroupName));
    id = self.attr("_create_security_group")(region, auth, name);
  }
  // Runs for a group that was found as well as for one just created: an existing group that lacks
  // a required rule gains it at the next launch. The group must have its id by now, as rules are
  // listed and added by it.
  self.attr("_add_not_existing_inbound_rules")(region, auth, id);
  return id;
}

// Rules are only ever added; a rule counts as present when its ports and
// protocol are equal (SecurityGroupRule's equality).
void add_not_existing_inbound_rules(py::handle self, py::handle region, py::handle auth,
                                    py::handle security_group_id) {
  // Gathers the rules to add in the order of inbound_list. With three required rules of which the
  // group already lists one, the loop leaves two here and they go out in one call.
  py::list missing;
  // Listed once, before anything is added: each required rule is compared with this same listing.
  py::object listed = self.attr("_list_inbound_security_group_rules")(region, auth, security_group_id);
  py::object required = sky_def("SecurityGroupRules").attr("inbound_list");
  for (py::handle rule : required) {
    // Starts as a null object and stays null when no listed rule equals the required one. The test
    // after the loop looks at that pointer, not at the Python truth of the rule.
    py::object found;
    for (py::handle l : listed) {
      if (mvl::eq(l, rule)) {
        found = py::reinterpret_borrow<py::object>(l);
        break;
      }
    }
    if (found) {
      log_to(self.attr("logger"), "debug", py::str("Inbound Rule Found : " + mvl::str(found)));
    } else {
      log_to(self.attr("logger"), "debug", py::str("Inbound Rule Not Found : " + mvl::str(rule)));
      missing.append(rule);
    }
  }
  // With nothing missing the provider is not called, so repeating a launch against a complete
  // group sends no request to add rules.
  if (py::len(missing) > 0) {
    self.attr("_add_inbound_security_group_rules")(region, auth, security_group_id, missing);
    log_to(self.attr("logger"), "debug", py::str("Added not existing rules"));
  } else {
    log_to(self.attr("logger"), "debug", py::str("All rules exists. Nothing to do"));
  }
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
           impl<&sky_node_manager_launch_node>);
  // launch_node passes these arguments by keyword, so an implementation must keep the parameter
  // names: a renamed one would raise TypeError at launch.
  b.abstract_method("_launch_node",
                    {"self", "region", "instance_type_def", "instance_config", "auth", "security_group_id",
                     "username", Param("dry_run").def(py::bool_(false)),
                     Param("wait_until_cloud_provider_ready").def(py::bool_(false))},
                    returns_none);
  b.abstract_method("create_key_pair", {"self", "region", "auth", "key_pair_name", "username"},
                    returns_none);
  b.abstract_method("delete_key_pair", {"self", "region", "auth", "key_pair_name"}, returns_none);
  // The security group hooks are called by position, from the two functions above, so here it is
  // the order of the parameters that implementations must keep.
  b.abstract_method("_get_security_group_id", {"self", "region", "auth", "name"}, returns_none);
  b.abstract_method("_create_security_group", {"self", "region", "auth", "name"}, returns_none);
  b.abstract_method("_list_inbound_security_group_rules", {"self", "region", "auth", "security_group_id"},
                    returns_none);
  b.abstract_method("_add_inbound_security_group_rules",
                    {"self", "region", "auth", "security_group_id", "rules"}, returns_none);
  // Bound as an ordinary method although launch_node is its caller here: the call is looked up on
  // self, so a subclass can replace the whole group step.
  b.method("_check_and_get_security_group_id", {"self", "region", "auth"},
           impl<&check_and_get_security_group_id>);
  b.method("_add_not_existing_inbound_rules", {"self", "region", "auth", "security_group_id"},
           impl<&add_not_existing_inbound_rules>);
  g.bind("SkyNodeManager", b.build());
}

}  // namespace mvl::sky_node
