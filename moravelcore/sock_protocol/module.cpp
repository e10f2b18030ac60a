#include <mvl/module.hpp>
#include <mvl/mvl.hpp>

#include "api_footer.hpp"
#include "sys_cmd.hpp"
#include "sock_protocol_docs.hpp"

namespace py = pybind11;

// MVL_MODULE: a dependency that cannot load fails this import with its own error.
MVL_MODULE(sock_protocol, m) {
  const std::string M = "moravelcore.sock_protocol";
  m.attr("json") = mvl::imp("json");
  m.attr("BaseDef") = mvl::pkg("base_def").attr("BaseDef");
  m.attr("SysCmd") = mvl::sock_protocol::build_sys_cmd(M);
  m.attr("APIFooter") = mvl::sock_protocol::build_api_footer(M);
  mvl::sock_protocol::add_sock_protocol_docs(m);
}
