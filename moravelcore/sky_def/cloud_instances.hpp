// CloudInstances: the built-in instance-type table, its build and lookups.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

// Creates the class with its raw table and passes it through the module's
// `static_init` decorator, which builds the records, before binding it.
void add_cloud_instances(const Globals& g);

}  // namespace mvl::sky_def
