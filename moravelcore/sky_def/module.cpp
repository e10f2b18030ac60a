#include <mvl/module.hpp>
#include <mvl/mvl.hpp>

#include "active_node_config.hpp"
#include "aws_cloud_auth.hpp"
#include "aws_sky_node.hpp"
#include "cloud_auth.hpp"
#include "cloud_auth_factory.hpp"
#include "cloud_instance_config.hpp"
#include "cloud_instance_family.hpp"
#include "cloud_instance_type_def.hpp"
#include "cloud_instances.hpp"
#include "cloud_region_def.hpp"
#include "cloud_regions.hpp"
#include "instance_template.hpp"
#include "instance_template_pay_type.hpp"
#include "local_cloud_auth.hpp"
#include "local_test_sky_node.hpp"
#include "module_globals.hpp"
#include "mp_subscription.hpp"
#include "mp_subscription_type.hpp"
#include "node_state.hpp"
#include "security_group_rule.hpp"
#include "security_group_rules.hpp"
#include "sky_node.hpp"
#include "sky_node_factory.hpp"
#include "static_init.hpp"
#include "sky_def_docs.hpp"

namespace py = pybind11;
namespace sd = mvl::sky_def;

// MVL_MODULE: a dependency that cannot load fails this import with its own error.
MVL_MODULE(sky_def, m) {
  // Imports first, in this order: base_conf's first import creates the
  // settings singletons before any class here exists.
  m.attr("datetime") = mvl::imp("datetime");
  m.attr("threading") = mvl::imp("threading");
  m.attr("ABC") = mvl::attr("abc", "ABC");
  m.attr("abstractmethod") = mvl::attr("abc", "abstractmethod");
  m.attr("Enum") = mvl::attr("enum", "Enum");
  for (const char* n : {"List", "Optional", "Union", "Tuple"}) m.attr(n) = mvl::attr("typing", n);
  m.attr("uuid4") = mvl::attr("uuid", "uuid4");
  m.attr("base_conf_glbl") = mvl::pkg("base_conf").attr("base_conf_glbl");
  mvl::bind_from(m, mvl::pkg("base_def"), {"BaseDef", "SSOException"});
  m.attr("SysCmd") = mvl::pkg("sock_protocol").attr("SysCmd");

  // Class statements in load order; each binds its class before the next runs.
  const sd::Globals& g = mvl::this_module();
  sd::add_cloud_region_def(g);
  sd::add_cloud_regions(g);
  sd::add_cloud_instance_family(g);
  sd::add_cloud_instance_type_def(g);
  sd::add_static_init(g);
  sd::add_cloud_instances(g);
  sd::add_cloud_instance_config(g);
  sd::add_cloud_auth(g);
  sd::add_local_cloud_auth(g);
  sd::add_aws_cloud_auth(g);
  sd::add_cloud_auth_factory(g);
  sd::add_node_state(g);
  sd::add_sky_node(g);
  sd::add_local_test_sky_node(g);
  sd::add_aws_sky_node(g);
  sd::add_sky_node_factory(g);
  sd::add_active_node_config(g);
  sd::add_security_group_rule(g);
  sd::add_security_group_rules(g);
  sd::add_instance_template_pay_type(g);
  sd::add_mp_subscription_type(g);
  sd::add_mp_subscription(g);
  sd::add_mp_listings(g);
  sd::add_instance_template(g);

  // How long the single sign-on login may take; read when a login runs.
  m.attr("SSO_LOGIN_TIMEOUT_SEC") = py::int_(120);
  sd::add_sky_def_docs(m);
}
