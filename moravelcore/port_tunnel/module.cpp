#include <mvl/mvl.hpp>

#include "tunnel_common.hpp"
#include "port_tunnel_docs.hpp"

namespace py = pybind11;
namespace pt = mvl::port_tunnel;

// MVL_MODULE: a neighbour that cannot load fails this import with its own error.
MVL_MODULE(port_tunnel, m) {
  // Host facilities are looked up here at each use, so a test can shrink the
  // waits or replace the clock.
  for (const char* n : {"os", "re", "shlex", "signal", "socket", "subprocess", "threading"})
    m.attr(n) = mvl::imp(n);
  m.attr("sleep") = mvl::attr("time", "sleep");
  m.attr("datetime") = mvl::attr("datetime", "datetime");
  // Read from here when used, likewise: the limit of each TCP or HTTP probe
  // (at each probe), and ssh's own keep-alive and connect time-out (seconds
  // and messages; when a tunnel is made, for every ssh it starts).
  m.attr("PROBE_TIMEOUT_SEC") = 5.0;
  m.attr("SSH_SERVER_ALIVE_INTERVAL_SEC") = 15;
  m.attr("SSH_SERVER_ALIVE_COUNT_MAX") = 3;
  m.attr("SSH_CONNECT_TIMEOUT_SEC") = 20;

  mvl::bind_from(m, mvl::pkg("base_def"), {"BaseDef", "OPResult"});
  mvl::bind_from(m, mvl::pkg("base_conf"), {"log_manager_glbl", "base_conf_glbl"});
  mvl::bind_from(m, mvl::pkg("sky_def"), {"SkyNode", "AWSSkyNode", "LocalTestSkyNode"});
  m.attr("GatewayManager") = mvl::pkg("gateway_manager").attr("GatewayManager");

  m.attr("_tunnel_worker") = pt::build_worker_target();
  m.attr("_tunnel_keep_alive") = pt::build_keep_alive_target();
  m.attr("PortTunnel") = pt::build_port_tunnel();
  m.attr("PortTunnelManager") = pt::build_port_tunnel_manager();
  pt::add_port_tunnel_docs(m);
  // An ssh child runs in its own session: without this it would outlive the
  // program and hold the local port.
  mvl::imp("atexit").attr("register")(pt::build_exit_hook());
}
