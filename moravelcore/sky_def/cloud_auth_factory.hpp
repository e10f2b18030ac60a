// CloudAuthFactory: credentials rebuilt from their dictionary form.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_cloud_auth_factory(const Globals& g);

}  // namespace mvl::sky_def
