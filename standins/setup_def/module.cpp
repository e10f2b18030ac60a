/*
 * Sets both enum classes on the module before the docstring step, which looks them up there.
 */
#include <mvl/mvl.hpp>

#include "setup_def.hpp"
#include "setup_def_docs.hpp"

// Standard library only at load.
MVL_MODULE(setup_def, m) {
  m.attr("ConfType") = mvl::setup_def::make_conf_type();
  m.attr("MVLEnvironment") = mvl::setup_def::make_mvl_environment();
  mvl::setup_def::add_setup_def_docs(m);
}
