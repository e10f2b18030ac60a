// CloudManager's class statement: its constant, then its operations in their
// order of definition. The bodies live in the cloud_manager_*.cpp families.
#include "cloud_manager.hpp"

namespace mvl::sky_node {

// Assembles the Python class CloudManager at run time and binds it in the module. The hint types
// are looked up first, small helpers then make the parameters that many methods share, and each
// method is registered with its signature, its C++ body and, where given, its return annotation.
// Two functions take no self and are wrapped as static methods by hand. The class is built and
// bound only at the end, once its members have all been added.
void add_cloud_manager(const Globals& g) {
  py::module_ typing = mvl::imp("typing");
  // Both types are packed into one tuple because the subscript takes a single object: this gives
  // Tuple[a, b], the hint for methods that return a value together with an OPResult.
  auto pair_of = [&](py::handle a, py::handle b) { return typing.attr("Tuple")[py::make_tuple(a, b)]; };
  const py::object str_t = mvl::str_type();
  const py::object bool_t = mvl::bool_type();
  const py::object f = py::bool_(false), t = py::bool_(true);
  // These names are read while the class is being assembled, so they must be bound in the module
  // before this function runs.
  const py::object region_t = g("CloudRegionDef"), auth_t = g("CloudAuth"), node_t = g("SkyNode");
  const py::object type_def_t = g("CloudInstanceTypeDef"), config_t = g("CloudInstanceConfig");
  const py::object result_t = g("OPResult"), template_t = g("InstanceTemplate");
  // The helpers return a new Param at each call, so refining it for one method leaves the others
  // as they were.
  auto region = [&]() { return Param("region").hint(region_t); };
  auto auth = [&]() { return Param("auth").hint(auth_t); };
  auto auth_or_none = [&]() { return Param("auth").none().hint(optional_of(auth_t)); };
  auto username_or_none = [&]() { return Param("username").none().hint(optional_of(str_t)); };
  // Waiting is off unless the caller asks for it. As the parameter has a default, it stands after
  // the required ones in each signature.
  auto wait = [&]() { return Param("wait_until_cloud_provider_ready").def(f).hint(bool_t); };
  auto instance_id = [&]() { return Param("instance_id").str(); };

  ClassBuilder b("CloudManager", g.module_name());
  // A class attribute, so all instances share the one group name.
  b.attr("moravel_security_group_name", py::str("moravel-security-group"));
  b.method("__init__", {"self", Param("sdk_interaction").none().hint(optional_of(g("SdkInteraction")))},
           impl<&cm_init>);
  // Registered as a property: callers read it without parentheses, and each read scans the node
  // list afresh.
  b.prop("has_free_tier", impl<&cm_has_free_tier>);
  b.method("get_ready_node_next_in_line", {"self"}, impl<&cm_get_ready_node_next_in_line>,
           optional_of(node_t));
  b.method("add_to_sock_client_pool", {"self", Param("sock_client").hint(g("WebSocketClient"))},
           impl<&cm_add_to_sock_client_pool>);
  b.method("get_from_sock_client_pool", {"self", Param("node_uuid").str()},
           impl<&cm_get_from_sock_client_pool>, optional_of(g("WebSocketClient")));
  b.method("find_node_by_instance_id", {"self", instance_id()}, impl<&cm_find_node_by_instance_id>,
           optional_of(node_t));
  b.method("find_node_by_uuid", {"self", Param("uuid").str()}, impl<&cm_find_node_by_uuid>,
           optional_of(node_t));
  b.method("_change_node_state", {"self", instance_id(), Param("node_state").hint(g("NodeState"))},
           impl<&cm_change_node_state>);
  b.method("_set_node_list", {"self", Param("node_list").hint(list_of(node_t))}, impl<&cm_set_node_list>);
  b.method("refresh_node_list", {"self", region(), auth_or_none(), username_or_none()},
           impl<&cm_refresh_node_list>);
  {
    // One parameter, still taken by name as well.
    FuncDef d = b.def("_get_node_manager", {region()}, impl<&cm_get_node_manager>);
    // The return annotation is set directly on the definition, since this function does not go
    // through b.method.
    d.return_annotation = g("NodeManager");
    d.style = Style::General;
    // The static wrapper keeps the instance out of the arguments: the body takes only the region,
    // although callers reach it through self. The definition is moved from here and must not be
    // used afterwards.
    b.func("_get_node_manager", mvl::staticmethod(make_func(std::move(d))));
  }
  // The node half of the pair is optional because a refused launch gives None together with an
  // OPResult that holds the error.
  b.method("launch_node",
           {"self", region(), auth(), Param("instance_type_def").hint(type_def_t),
            Param("instance_config").hint(config_t), Param("username").str(), wait()},
           impl<&cm_launch_node>, pair_of(optional_of(node_t), result_t));
  // Unlike launch_node it takes no username and returns the OPResult alone, without a node.
  b.method("try_launching_node",
           {"self", region(), auth(), Param("instance_type_def").hint(type_def_t),
            Param("instance_config").hint(config_t), wait()},
           impl<&cm_try_launching_node>, result_t);
  // None is a valid answer here, and the list refresh treats it as an empty node list.
  b.method("list_instances", {"self", region(), auth_or_none(), username_or_none()}, impl<&cm_list_instances>,
           optional_of(list_of(node_t)));
  // Both flags default to false, so a plain call starts the node without a reboot and without
  // waiting.
  b.method("start_node",
           {"self", region(), auth(), instance_id(), wait(), Param("reboot").def(f).hint(bool_t)},
           impl<&cm_start_node>);
  b.method("stop_node", {"self", region(), auth(), instance_id()}, impl<&cm_stop_node>);
  b.method("terminate_node", {"self", region(), auth(), instance_id()}, impl<&cm_terminate_node>);
  b.method("create_key_pair",
           {"self", region(), auth(), Param("key_pair_name").str(), Param("username").str()},
           impl<&cm_create_key_pair>, pair_of(optional_of(str_t), result_t));
  b.method("delete_key_pair", {"self", region(), auth(), Param("key_pair_name").str()},
           impl<&cm_delete_key_pair>);
  // Public templates are the default; a caller has to pass False to ask for the others.
  b.method("list_current_instance_templates",
           {"self", region(), auth_or_none(), Param("is_public").def(t).hint(bool_t)},
           impl<&cm_list_current_instance_templates>, list_of(template_t));
  b.method("get_default_instance_template",
           {"self", region(), auth(), Param("mp_subscription").hint(g("MpSubscription"))},
           impl<&cm_get_default_instance_template>, optional_of(template_t));
  // Private to the class: stored under the name the host's name mangling
  // gives it, so only the class's own code reaches it.
  FuncDef extract =
      b.def("__extract_instance_template",
            {Param("instance_templates").hint(list_of(template_t)),
             Param("pay_type").hint(g("InstanceTemplatePayType")), Param("is_gpu").hint(bool_t)},
            impl<&cm_extract_instance_template>);
  // The function's own name stays unmangled, as it would for a method written in Python; only the
  // attribute under which the class stores it carries the _CloudManager prefix.
  extract.return_annotation = optional_of(template_t);
  b.func("_CloudManager__extract_instance_template", mvl::staticmethod(make_func(std::move(extract))));
  g.bind("CloudManager", b.build());
}

}  // namespace mvl::sky_node
