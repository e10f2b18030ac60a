// LocalToLocalXferHandler: copies between folders of the local disk.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_local_to_local_xfer_handler(const Globals& ns);

}  // namespace mvl::xfer_handler
