// The docstrings of the member node settings: what help() and an editor's hover show, and
// what the stubs carry.
#include "member_node_conf_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::member_node_conf {

void add_member_node_conf_docs(py::module_& m) {
  document(m.attr("MemberNodeConf"),
           {{"",
             "The settings a new Worker Node is given, in member_node.conf of the per-user folder (or\n"
             "conf_path): MemberNodeConf(conf_path=None)."},
            {"get_conf_text", "The file's text, read at each call, or \"\" when it does not exist."}});
}

}  // namespace mvl::member_node_conf
