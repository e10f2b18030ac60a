// CloudToCloudXferHandler and CloudToLocalXferHandler: S3 objects copied or
// downloaded by the handler's own S3 client.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_cloud_xfer_handlers(const Globals& ns);

}  // namespace mvl::xfer_handler
