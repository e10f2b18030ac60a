// LocalTestSkyNode: the Worker Node in the local container.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_local_test_sky_node(const Globals& g);

}  // namespace mvl::sky_def
