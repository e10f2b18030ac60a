// NodeToSameNodeXferHandler and NodeToCloudXferHandler: one request that the
// Worker Node carries out alone.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_node_side_xfer_handlers(const Globals& ns);

}  // namespace mvl::xfer_handler
