// CloudRegions: the built-in region table and its lookups.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_cloud_regions(const Globals& g);

}  // namespace mvl::sky_def
