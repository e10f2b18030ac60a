// CloudRegionDef: one cloud region (cloud, region code, display names).
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_cloud_region_def(const Globals& g);

}  // namespace mvl::sky_def
