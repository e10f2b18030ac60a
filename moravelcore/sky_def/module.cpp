#include <mvl/module.hpp>
#include <mvl/mvl.hpp>

#include "cloud_instance_family.hpp"
#include "cloud_instance_type_def.hpp"
#include "cloud_instances.hpp"
#include "cloud_region_def.hpp"
#include "cloud_regions.hpp"
#include "module_globals.hpp"
#include "static_init.hpp"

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
  py::module_ base_def = mvl::pkg("base_def");
  m.attr("BaseDef") = base_def.attr("BaseDef");
  m.attr("SSOException") = base_def.attr("SSOException");
  m.attr("SysCmd") = mvl::pkg("sock_protocol").attr("SysCmd");

  // Class statements in load order; each binds its class before the next runs.
  const sd::Globals g(m);
  sd::add_cloud_region_def(g);
  sd::add_cloud_regions(g);
  sd::add_cloud_instance_family(g);
  sd::add_cloud_instance_type_def(g);
  sd::add_static_init(g);
  sd::add_cloud_instances(g);
}
