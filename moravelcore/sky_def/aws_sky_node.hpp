// AWSSkyNode: a Worker Node on an AWS EC2 instance.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_aws_sky_node(const Globals& g);

}  // namespace mvl::sky_def
