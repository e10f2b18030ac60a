#include <mvl/mvl.hpp>

#include "transfer_def.hpp"
#include "transfer_manager.hpp"
#include "xfer_common.hpp"

MVL_MODULE(xfer_mgr, m) {
  using namespace mvl::xfer_mgr;
  // Members of these modules are looked up at call time.
  mvl::pkg("base_conf");
  mvl::pkg("req_base");
  mvl::pkg("sky_def");
  mvl::pkg("xfer_handler");
  add_enums(m);
  add_transfer_def(m);
  add_transfer_manager(m);
}
