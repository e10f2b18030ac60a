// The docstrings of GatewayManager (gateway_docs.cpp).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::gateway_manager {

void add_gateway_manager_docs(mvl::ClassBuilder& b);

}  // namespace mvl::gateway_manager
