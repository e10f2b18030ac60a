// InstanceTemplatePayType: how a node machine image is sold.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_instance_template_pay_type(const Globals& g);

}  // namespace mvl::sky_def
