// XferHandler: the abstract base of the eight transfer handlers.
#pragma once

#include "xfer_common.hpp"

namespace mvl::xfer_handler {

void add_xfer_handler(const Globals& ns);

// The five parameters that end every handler constructor.
std::vector<Param> base_five();
// Runs XferHandler.__init__ with the five values bound at `first`.
void init_base(const Globals& ns, Args& a, size_t first);

// One progress report: the check and call of _send_file_transfer_info.
void report(py::handle self, py::handle file_path, py::handle length);

}  // namespace mvl::xfer_handler
