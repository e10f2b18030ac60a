#include <mvl/mvl.hpp>

#include "member_node_conf.hpp"
#include "member_node_conf_docs.hpp"

// Nothing is read at load: the settings module is reached inside the calls,
// and the singleton keeps only its path choice.
MVL_MODULE(member_node_conf, m) {
  m.attr("MemberNodeConf") = mvl::member_node_conf::make_member_node_conf();
  m.attr("member_node_conf_glbl") = m.attr("MemberNodeConf")();
  mvl::member_node_conf::add_member_node_conf_docs(m);
}
