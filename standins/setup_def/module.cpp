#include <mvl/mvl.hpp>

#include "setup_def.hpp"

// Standard library only at load.
MVL_MODULE(setup_def, m) {
  m.attr("ConfType") = mvl::setup_def::make_conf_type();
  m.attr("MVLEnvironment") = mvl::setup_def::make_mvl_environment();
}
