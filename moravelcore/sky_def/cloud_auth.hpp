// CloudAuth: abstract cloud credentials.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_cloud_auth(const Globals& g);

}  // namespace mvl::sky_def
