// CloudInstanceFamily: the families by which instance types are offered.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_cloud_instance_family(const Globals& g);

}  // namespace mvl::sky_def
