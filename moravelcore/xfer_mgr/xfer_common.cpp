/*
 * Tests connections against classes and fetches enum members by name, which needs add_enums to
 * have run first.
 */
#include "xfer_common.hpp"

namespace mvl::xfer_mgr {

bool conf_is(py::handle obj, const char* cls) { return is_instance(obj, attr("moravelcore.req_base", cls)); }

py::object transfer_type(const char* member) { return this_module()("FileTransferType").attr(member); }
py::object transfer_status(const char* member) { return this_module()("FileTransferStatus").attr(member); }

}  // namespace mvl::xfer_mgr
