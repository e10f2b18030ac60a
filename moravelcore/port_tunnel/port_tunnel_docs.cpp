// The docstrings of the ssh port tunnels: what help() and an editor's hover
// show, and what the stubs carry.
#include "port_tunnel_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::port_tunnel {

// Attaches help text to PortTunnel and PortTunnelManager through tables that pair a member's name
// with its text, the empty name standing for the class itself. Both classes are looked up on the
// module, so this has to run after the module's setup has stored them there; the import would
// otherwise fail with an AttributeError. The texts are plain strings that are not checked here
// against the code: a changed default, parameter order or exception has to be carried over by
// hand.
void add_port_tunnel_docs(py::module_& m) {
  // The argument list in the class text repeats the names and defaults given in build_port_tunnel.
  // TypeError is stated for the four arguments marked as text there, so the two ports are left out
  // of it. The HTTP entry speaks of headers and not of a status, because a 404 answer with a
  // Content-Length counts as true too.
  document(m.attr("PortTunnel"),
           {{"",
             "An ssh tunnel from local_port on this machine to remote_port of a Worker Node (host_dns, "
             "logged\n"
             "in with the key at key_path), kept alive by a watcher when keep_alive: "
             "PortTunnel(svc_name,\n"
             "instance_id, host_dns, key_path, remote_port, local_port, keep_alive=True, "
             "open_browser=False,\n"
             "compress=True). Raises TypeError for a non-text svc_name, instance_id, host_dns or "
             "key_path."},
            {"__del__", "Ends the tunnel (disconnect); never raises."},
            {"test_tcp_connection_on_port",
             "True when a TCP connection to local_port on the loopback address is accepted."},
            {"test_tcp_connection", "test_tcp_connection_on_port of the tunnel's local_port."},
            {"test_http_connection_on_port",
             "True when an HTTP HEAD request to local_port is answered with a Server, Content-Type or\n"
             "Content-Length header."},
            {"test_http_connection", "test_http_connection_on_port of the tunnel's local_port."},
            {"connect",
             "Starts the tunnel in the background and returns at once; the tests tell when it carries "
             "traffic.\n"
             "Returns None."},
            {"disconnect", "Ends the tunnel and its ssh process. Returns None; never raises."}});
  // Underscored helpers such as _find_port have no entry here. The example leaves out the last
  // three arguments of get_or_start_known_service and so relies on their defaults.
  document(m.attr("PortTunnelManager"),
           {{"",
             "The tunnels to the services of Worker Nodes (port_tunnel_list), and the services "
             "themselves:\n"
             "PortTunnelManager(dark_mode=True).\n"
             "Example:\n"
             "    port = PortTunnelManager().get_or_start_known_service(\"mlflow\", node, "
             "GatewayManager())"},
            {"add_port_tunnel",
             "Opens a tunnel with PortTunnel's arguments and lists it once its connect has returned. "
             "Returns\n"
             "None."},
            {"remove_port_tunnel",
             "Ends and unlists the first tunnel of instance_id and svc_name. Returns None."},
            {"disconnect_all_port_tunnels",
             "Ends every tunnel (instance_id's alone when given); they stay listed. Returns None."},
            {"start_known_service",
             "Asks worker 0 of node to start svc_name (with additional_start_args) and, on an AWS node, "
             "opens a\n"
             "tunnel to it. Returns the service's port on this machine."},
            {"is_svc_connection_healthy",
             "(whether svc_name on node answers, its local port): tested over HTTP when "
             "need_http_connection,\n"
             "else TCP."},
            {"get_or_start_known_service",
             "The local port of svc_name on node: the running service's, or, after start_known_service, "
             "waiting\n"
             "up to BaseDef.PORT_TUNNEL_WAIT_FOR_REMOTE_SVC_TO_RESPOND_SEC for it to answer (the port "
             "is\n"
             "returned whether or not it has)."},
            {"get_default_port",
             "The default port of svc_name by its beginning (jupyter, mlflow, airflow; any case). "
             "Raises\n"
             "NotImplementedError \"Unknown service ...\" for another name."},
            {"stop_known_service", "Not supported: always raises NotImplementedError."}});
}

}  // namespace mvl::port_tunnel
