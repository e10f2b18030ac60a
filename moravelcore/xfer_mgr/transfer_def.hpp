// FileTransferType, FileTransferStatus and FileTransferDef.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_mgr {

void add_enums(py::module_& m);
void add_transfer_def(py::module_& m);

}  // namespace mvl::xfer_mgr
