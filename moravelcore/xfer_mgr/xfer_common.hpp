// What the transfer front shares: its namespace and a few host services.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::xfer_mgr {

inline const char* kModule = "moravelcore.xfer_mgr";

// isinstance(obj, req_base.<cls>)
bool conf_is(py::handle obj, const char* cls);

// FileTransferType.<member> / FileTransferStatus.<member>
py::object transfer_type(const char* member);
py::object transfer_status(const char* member);

}  // namespace mvl::xfer_mgr
