"""Types of moravelcore.port_tunnel; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

from typing import NoReturn

from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.base_def import OPResult as OPResult
from moravelcore.base_conf import log_manager_glbl as log_manager_glbl
from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.sky_def import SkyNode as SkyNode
from moravelcore.sky_def import AWSSkyNode as AWSSkyNode
from moravelcore.sky_def import LocalTestSkyNode as LocalTestSkyNode
from moravelcore.gateway_manager import GatewayManager as GatewayManager
PROBE_TIMEOUT_SEC: float
SSH_SERVER_ALIVE_INTERVAL_SEC: int
SSH_SERVER_ALIVE_COUNT_MAX: int
SSH_CONNECT_TIMEOUT_SEC: int


class PortTunnel:
    """An ssh tunnel from local_port on this machine to remote_port of a Worker Node (host_dns, logged
    in with the key at key_path), kept alive by a watcher when keep_alive: PortTunnel(svc_name,
    instance_id, host_dns, key_path, remote_port, local_port, keep_alive=True, open_browser=False,
    compress=True). Raises TypeError for a non-text svc_name, instance_id, host_dns or key_path.
    """
    def __init__(self, svc_name: str, instance_id: str, host_dns: str, key_path: str, remote_port: int, local_port: int, keep_alive: bool = True, open_browser: bool = False, compress: bool = True) -> None: ...
    def __del__(self) -> None:
        """Ends the tunnel (disconnect); never raises."""
    @staticmethod
    def test_tcp_connection_on_port(local_port: int) -> bool:
        """True when a TCP connection to local_port on the loopback address is accepted."""
    def test_tcp_connection(self) -> bool:
        """test_tcp_connection_on_port of the tunnel's local_port."""
    @staticmethod
    def test_http_connection_on_port(local_port: int) -> bool:
        """True when an HTTP HEAD request to local_port is answered with a Server, Content-Type or
        Content-Length header.
        """
    def test_http_connection(self) -> bool:
        """test_http_connection_on_port of the tunnel's local_port."""
    def connect(self) -> None:
        """Starts the tunnel in the background and returns at once; the tests tell when it carries traffic.
        Returns None.
        """
    def disconnect(self) -> None:
        """Ends the tunnel and its ssh process. Returns None; never raises."""


class PortTunnelManager:
    """The tunnels to the services of Worker Nodes (port_tunnel_list), and the services themselves:
    PortTunnelManager(dark_mode=True).
    Example:
        port = PortTunnelManager().get_or_start_known_service("mlflow", node, GatewayManager())
    """
    def __init__(self, dark_mode: bool = True) -> None: ...
    def add_port_tunnel(self, svc_name: str, instance_id: str, host_dns: str, key_path: str, remote_port: int, local_port: int, keep_alive: bool = True, open_browser: bool = False, compress: bool = True) -> None:
        """Opens a tunnel with PortTunnel's arguments and lists it once its connect has returned. Returns
        None.
        """
    def remove_port_tunnel(self, instance_id: str | None, svc_name: str | None) -> None:
        """Ends and unlists the first tunnel of instance_id and svc_name. Returns None."""
    def disconnect_all_port_tunnels(self, instance_id: str | None = None) -> None:
        """Ends every tunnel (instance_id's alone when given); they stay listed. Returns None."""
    def start_known_service(self, svc_name: str, node: SkyNode, gateway_manager: GatewayManager, auto_start_after_failure: bool = False, singleton_service_per_node: bool = True, additional_start_args: str | None = None) -> int:
        """Asks worker 0 of node to start svc_name (with additional_start_args) and, on an AWS node, opens a
        tunnel to it. Returns the service's port on this machine.
        """
    def is_svc_connection_healthy(self, svc_name: str, node: SkyNode, need_http_connection: bool = True) -> tuple[bool, int]:
        """(whether svc_name on node answers, its local port): tested over HTTP when need_http_connection,
        else TCP.
        """
    def get_or_start_known_service(self, svc_name: str, node: SkyNode, gateway_manager: GatewayManager, auto_start_after_failure: bool = False, singleton_service_per_node: bool = True, additional_start_args: str | None = None) -> int:
        """The local port of svc_name on node: the running service's, or, after start_known_service, waiting
        up to BaseDef.PORT_TUNNEL_WAIT_FOR_REMOTE_SVC_TO_RESPOND_SEC for it to answer (the port is
        returned whether or not it has).
        """
    @staticmethod
    def get_default_port(svc_name: str) -> int:
        """The default port of svc_name by its beginning (jupyter, mlflow, airflow; any case). Raises
        NotImplementedError "Unknown service ..." for another name.
        """
    def stop_known_service(self, svc_name: str, node: SkyNode, gateway_manager: GatewayManager) -> NoReturn:
        """Not supported: always raises NotImplementedError."""
