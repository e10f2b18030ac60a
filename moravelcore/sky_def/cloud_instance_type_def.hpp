// CloudInstanceTypeDef: one instance type of the catalogue.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_cloud_instance_type_def(const Globals& g);

}  // namespace mvl::sky_def
