// MpSubscription and its four marketplace listings (CPU/GPU, pay-as-you-go or
// own licence).
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_mp_subscription(const Globals& g);
// The four listing classes, in load order.
void add_mp_listings(const Globals& g);

// The product page address of a listing's product code.
py::object product_page(py::handle product_code);

}  // namespace mvl::sky_def
