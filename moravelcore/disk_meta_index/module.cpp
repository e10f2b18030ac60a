#include <mvl/mvl.hpp>

#include "disk_meta_index.hpp"
#include "disk_meta_index_docs.hpp"

MVL_MODULE(disk_meta_index, m) {
  // Members of these modules are looked up at call time.
  mvl::pkg("base_def");
  mvl::pkg("base_conf");
  mvl::pkg("req_def");
  mvl::pkg("util");
  mvl::imp("dateutil.tz");
  mvl::disk_meta_index::add_disk_meta_index(m);
  mvl::disk_meta_index::add_disk_meta_index_docs(m);
}
