// MPSubscriptionType: the four marketplace subscription kinds.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_mp_subscription_type(const Globals& g);

}  // namespace mvl::sky_def
