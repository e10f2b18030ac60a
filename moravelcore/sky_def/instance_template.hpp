// InstanceTemplate: one launchable node machine image, read from its name.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_instance_template(const Globals& g);

}  // namespace mvl::sky_def
