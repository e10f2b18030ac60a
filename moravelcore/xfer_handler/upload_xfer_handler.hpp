// UploadXferHandler and its two directions, local to node and local to S3
// (through the node): one App-to-node chunk stream per transfer.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_upload_xfer_handler(const Globals& ns);
void add_upload_directions(const Globals& ns);

}  // namespace mvl::xfer_handler
