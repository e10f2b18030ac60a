// AWSCloudAuth: AWS keys or a named profile, with the single sign-on login.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_aws_cloud_auth(const Globals& g);

}  // namespace mvl::sky_def
