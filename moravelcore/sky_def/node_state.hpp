// NodeState: the states of a Worker Node.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_node_state(const Globals& g);

}  // namespace mvl::sky_def
