// ActiveNodeConfig: the node in use together with its credentials.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_active_node_config(const Globals& g);

}  // namespace mvl::sky_def
