// CloudInstanceConfig: the launch settings of one new Worker Node.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_cloud_instance_config(const Globals& g);

}  // namespace mvl::sky_def
