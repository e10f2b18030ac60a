// LocalCloudAuth: credentials of the local container cloud (none needed).
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_local_cloud_auth(const Globals& g);

}  // namespace mvl::sky_def
