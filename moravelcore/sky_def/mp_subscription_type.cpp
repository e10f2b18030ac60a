/*
 * Binds an enum with one member for each pairing of processor (CPU, GPU) and licence form (PAYG,
 * BYOL).
 */
#include "mp_subscription_type.hpp"

namespace mvl::sky_def {

void add_mp_subscription_type(const Globals& g) {
  g.bind("MPSubscriptionType",
         make_str_enum({.name = "MPSubscriptionType",
                        .module = g.module_name(),
                        .members = named_members({"CPU_PAYG", "GPU_PAYG", "CPU_BYOL", "GPU_BYOL"}),
                        .text = EnumText::Default}));
}

}  // namespace mvl::sky_def
