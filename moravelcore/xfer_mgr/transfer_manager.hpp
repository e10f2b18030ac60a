// FileTransferManager: the state machine, worker connections and the
// handler of each direction.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_mgr {

void add_transfer_manager(py::module_& m);

}  // namespace mvl::xfer_mgr
