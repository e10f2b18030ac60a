#include <mvl/mvl.hpp>

#include "instance_files_manager.hpp"
#include "host_files_mgr_docs.hpp"

MVL_MODULE(host_files_mgr, m) {
  // The settings module creates the process-wide logging manager and settings
  // when first imported; this module's objects read both at call time.
  mvl::pkg("base_conf");
  m.attr("InstanceFilesManager") =
      mvl::host_files_mgr::build_instance_files_manager("moravelcore.host_files_mgr");
  mvl::host_files_mgr::add_host_files_mgr_docs(m);
}
