// NodeToLocalXferHandler: files from a Worker Node's disk into a local
// folder over one node-to-App stream.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_node_to_local_xfer_handler(const Globals& ns);

}  // namespace mvl::xfer_handler
