#include <mvl/mvl.hpp>

#include "web_socket_client.hpp"

namespace py = pybind11;

MVL_MODULE(sock_client, m) {
  for (const char* dep : {"base_def", "base_conf", "sky_def", "host_files_mgr", "sock_protocol"})
    mvl::pkg(dep);
  // The message classes are bound at load: a host without them fails here,
  // not in the middle of an exchange.
  py::object req_base = mvl::pkg("req_base");
  py::object req_def = mvl::pkg("req_def");
  m.attr("req_def") = req_def;
  m.attr("MVLRequest") = req_base.attr("MVLRequest");
  m.attr("MVLResponse") = req_base.attr("MVLResponse");
  m.attr("EmptyResponse") = req_base.attr("EmptyResponse");
  m.attr("FileStatus") = req_def.attr("FileStatus");
  mvl::attr("websocket",
            "enableTrace")(mvl::loaded("moravelcore.base_def").attr("BaseDef").attr("DEBUG_WEBS"));
  m.attr("WebSocketClient") = mvl::sock_client::build_web_socket_client("moravelcore.sock_client");
}
