// SkyNodeFactory: node records rebuilt from the node dictionary.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_sky_node_factory(const Globals& g);

}  // namespace mvl::sky_def
