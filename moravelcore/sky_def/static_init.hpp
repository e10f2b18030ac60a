// static_init(cls): class decorator that lets a class build its own static data.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_static_init(const Globals& g);

}  // namespace mvl::sky_def
