#include "xfer_common.hpp"

namespace mvl::xfer_mgr {

namespace {
Globals& globals() {
  static Globals* g = new Globals();  // the module lives as long as the process
  return *g;
}
}  // namespace

void bind_module(py::module_& m) { globals() = Globals(m); }

py::object own(const char* name) { return globals()(name); }

bool conf_is(py::handle obj, const char* cls) { return is_instance(obj, attr("moravelcore.req_base", cls)); }

py::object transfer_type(const char* member) { return own("FileTransferType").attr(member); }
py::object transfer_status(const char* member) { return own("FileTransferStatus").attr(member); }

}  // namespace mvl::xfer_mgr
