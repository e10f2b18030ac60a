#include <mvl/mvl.hpp>

#include "runtime_helper.hpp"
#include "runtime_helper_docs.hpp"

MVL_MODULE(runtime_helper, m) {
  // The neighbours load first: base_conf's first import creates the settings
  // and logging singletons the helper reads.
  mvl::pkg("base_def");
  mvl::pkg("base_conf");
  mvl::pkg("sky_def");
  mvl::pkg("util");
  m.attr("RuntimeHelper") = mvl::runtime_helper::build_runtime_helper("moravelcore.runtime_helper");
  mvl::runtime_helper::add_runtime_helper_docs(m);
}
