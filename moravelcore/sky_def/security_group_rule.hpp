// SecurityGroupRule: one inbound firewall rule of the node security group.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_security_group_rule(const Globals& g);

}  // namespace mvl::sky_def
