// The docstrings of the environments and configuration kinds: what help() and an editor's hover show, and
// what the stubs carry.
#include "setup_def_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::setup_def {

void add_setup_def_docs(py::module_& m) {
  document(m.attr("ConfType"),
           {{"", "The kinds of team configuration: APP, CORE and NODE."},
            {"name_to_lower", "The member's name in lower case (\"app\")."}});
  document(m.attr("MVLEnvironment"),
           {{"", "The deployment environments: DEV, TEST and PROD."},
            {"name_to_lower",
             "The member's name in lower case (\"dev\"): a folder and index section name."},
            {"supported_conf_types", "The configuration kinds the environment fetches: (APP, CORE, NODE)."}});
}

}  // namespace mvl::setup_def
