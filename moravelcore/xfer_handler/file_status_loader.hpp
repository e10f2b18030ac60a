// FileStatusLoader and its three loaders: the local disk, a Worker Node's
// disk and an S3 location listed by a Worker Node.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_file_status_loaders(const Globals& ns);

}  // namespace mvl::xfer_handler
