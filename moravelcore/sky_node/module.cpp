#include <mvl/mvl.hpp>

#include "sky_node_common.hpp"

namespace py = pybind11;
namespace sn = mvl::sky_node;

MVL_MODULE(sky_node, m) {
  // The neighbours load first: base_conf's first import creates the settings
  // and logging singletons the back ends read.
  mvl::pkg("base_def");
  mvl::pkg("base_conf");
  mvl::pkg("sky_def");
  mvl::pkg("runtime_helper");

  // Class statements in load order; each binds its class before the next runs.
  const sn::Globals g(m);
  sn::add_node_manager(g);
  sn::add_sky_node_manager(g);
  // Serialises the creation of AWS sessions and EC2 clients in the process.
  g.bind("aws_node_manager_client_lock", mvl::attr("threading", "Lock")());
  // The owners whose images alone count as Worker Node machine images; read
  // at each listing.
  g.bind("AWS_TRUSTED_IMAGE_OWNERS", py::list(py::make_tuple("aws-marketplace")));
  sn::add_aws_node_manager(g);
  sn::add_local_container_node_manager(g);
}
