#include <mvl/mvl.hpp>

#include "cloud_xfer_handlers.hpp"
#include "file_status_loader.hpp"
#include "local_to_local_xfer_handler.hpp"
#include "node_side_xfer_handlers.hpp"
#include "node_to_local_xfer_handler.hpp"
#include "upload_xfer_handler.hpp"
#include "xfer_common.hpp"
#include "xfer_handler_base.hpp"
#include "xfer_handler_docs.hpp"

MVL_MODULE(xfer_handler, m [[maybe_unused]]) {
  using namespace mvl::xfer_handler;
  // Loaded first: the settings module creates the process's logging manager
  // and settings; boto3 makes the S3 clients. Members are looked up on these
  // modules at call time.
  mvl::pkg("base_conf");
  mvl::pkg("sock_protocol");
  mvl::pkg("base_def");
  mvl::pkg("req_base");
  mvl::pkg("req_def");
  mvl::pkg("disk_file");
  mvl::pkg("util");
  mvl::pkg("sock_client");
  mvl::imp("boto3");
  mvl::imp("botocore.client");
  const mvl::Globals& ns = mvl::this_module();
  add_file_status_loaders(ns);
  add_xfer_handler(ns);
  add_upload_xfer_handler(ns);
  add_node_to_local_xfer_handler(ns);
  add_local_to_local_xfer_handler(ns);
  add_upload_directions(ns);
  add_cloud_xfer_handlers(ns);
  add_node_side_xfer_handlers(ns);
  mvl::xfer_handler::add_xfer_handler_docs(m);
}
