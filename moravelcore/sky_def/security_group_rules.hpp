// SecurityGroupRules: the default inbound rules every AWS node needs.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_security_group_rules(const Globals& g);

}  // namespace mvl::sky_def
