"""Types of moravelcore.gateway_manager; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import pandas as _pandas
from typing import Any, Callable

from moravelcore.req_base import MVLRequest as MVLRequest
from moravelcore.req_base import MVLResponse as MVLResponse
from moravelcore.req_def import PingRequest as PingRequest
from moravelcore.req_def import ViewLogsRequest as ViewLogsRequest
from moravelcore.req_def import ViewLogsResponse as ViewLogsResponse
from moravelcore.req_def import CloneLogsRequest as CloneLogsRequest
from moravelcore.req_def import CreateWorkerRequest as CreateWorkerRequest
from moravelcore.req_def import CreateWorkerResponse as CreateWorkerResponse
from moravelcore.req_def import KillWorkerRequest as KillWorkerRequest
from moravelcore.req_def import KillWorkersRequest as KillWorkersRequest
from moravelcore.req_def import RestartNodeSvcRequest as RestartNodeSvcRequest
from moravelcore.req_def import ReplicateNodeRequest as ReplicateNodeRequest
from moravelcore.sky_def import SkyNode as SkyNode
from moravelcore.sky_def import CloudRegionDef as CloudRegionDef
from moravelcore.sky_def import CloudAuth as CloudAuth
from moravelcore.sky_def import CloudInstanceTypeDef as CloudInstanceTypeDef
from moravelcore.sky_def import CloudInstanceConfig as CloudInstanceConfig
from moravelcore.sky_def import InstanceTemplate as InstanceTemplate
from moravelcore.sky_def import NodeState as NodeState
from moravelcore.sky_def import InstanceTemplatePayType as InstanceTemplatePayType
from moravelcore.sky_node import CloudManager as CloudManager
from moravelcore.base_conf import log_manager_glbl as log_manager_glbl
from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.base_def import OPResult as OPResult
from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.host_files_mgr import InstanceFilesManager as InstanceFilesManager
from moravelcore.member_node_conf import member_node_conf_glbl as member_node_conf_glbl
from moravelcore.sock_client import WebSocketClient as WebSocketClient


class GatewayManager:
    """The App's door to Worker Nodes: sends requests to a node's workers, makes and ends workers, moves
    files to and from nodes, and launches, starts, stops and terminates nodes through its CloudManager
    (a new one when none is given).
    Example:
        gateway = GatewayManager()
        seconds, r = gateway.ping(node, 0)
        r.success  # True
        client, worker_id, r = gateway.create_worker(node, pool=False)
        r.success, worker_id  # (True, 1)
        gateway.kill_worker(node, worker_id, kill_async=False).success  # True
    """
    def __init__(self, cloud_manager: CloudManager | None = None) -> None: ...
    @staticmethod
    def api_get_sock_client(node: SkyNode, worker_id: int | None = None, client_timeout_sec: int | None = None) -> WebSocketClient:
        """A new WebSocketClient for worker worker_id (0 when None) of node, with client_timeout_sec or the
        default time-out. It connects on its first request.
        Example:
            client = GatewayManager.api_get_sock_client(node, 2)
            client.worker_id, client.webs  # (2, None)
        """
    def get_str(self, request: MVLRequest, node: SkyNode | None = None, worker_id: int | None = None, sock_client: WebSocketClient | None = None, reconnect: bool = True, auto_shutdown: bool = True, compress: bool = True) -> tuple[str | None, OPResult]:
        """Sends request to one worker and returns (the reply's text or None, its OPResult).
        The worker is sock_client, or else worker worker_id of node (a client for this call alone); without
        sock_client, node and worker_id must both be given (AssertionError otherwise). With auto_shutdown the
        connection is closed after the reply. A failed exchange comes back as an error result, not raised.
        Example:
            text, r = GatewayManager().get_str(GetSystemStatRequest(), node, 0)
            r.success, "system_stat" in text  # (True, True)
        """
    def get_response(self, request: MVLRequest, node: SkyNode | None = None, worker_id: int | None = None, sock_client: WebSocketClient | None = None, reconnect: bool = True, auto_shutdown: bool = True, compress: bool = True) -> MVLResponse:
        """Sends request to one worker and returns its typed response (an MVLResponse whose op_result holds the
        reply's result; an EmptyResponse when the reply has no body or the exchange failed).
        The worker is sock_client, or else worker worker_id of node (a client for this call alone); without
        sock_client, node and worker_id must both be given (AssertionError otherwise). With auto_shutdown the
        connection is closed after the reply. A failed exchange comes back as an error result, not raised.
        Example:
            reply = GatewayManager().get_response(GetSystemStatRequest(), node, 0)
            type(reply).__name__, reply.op_result.success  # ('GetSystemStatResponse', True)
        """
    def ping(self, node: SkyNode | None = None, worker_id: int | None = None, sock_client: WebSocketClient | None = None, reconnect: bool = True, auto_shutdown: bool = True) -> tuple[float | None, OPResult]:
        """Pings one worker (node and worker_id, or sock_client). Returns (seconds from request to reply,
        OPResult), or (None, the failed OPResult).
        Example:
            seconds, r = GatewayManager().ping(node, 0)
            r.success, seconds >= 0  # (True, True)
        """
    def view_logs(self, view_moravel_log: bool = True, view_moravel_audit_log: bool = True, log_size_mb: int = 10, node: SkyNode | None = None, worker_id: int | None = None, sock_client: WebSocketClient | None = None) -> tuple[str | None, str | None, OPResult]:
        """Fetches the end of the node's logs, up to log_size_mb each: the main log and the audit log as asked.
        Returns (main log text or None, audit log text or None, OPResult).
        Example:
            main, audit, r = GatewayManager().view_logs(log_size_mb=1, node=node, worker_id=0)
            r.success, type(main), type(audit)  # (True, str, str)
        """
    @staticmethod
    def is_webs_error(op_result: OPResult) -> bool:
        """True when op_result failed and its details mention the websocket (in any case).
        Example:
            lost = OPResult(error=True, msg="Request failed", details="WebSocket connection is closed")
            GatewayManager.is_webs_error(lost), GatewayManager.is_webs_error(OPResult(success=True))  # (True, False)
        """
    def get_df(self, request: MVLRequest, node: SkyNode | None = None, worker_id: int | None = None, sock_client: WebSocketClient | None = None, reconnect: bool = True, auto_shutdown: bool = True, compress: bool = True) -> tuple[_pandas.DataFrame | None, OPResult]:
        """Sends request to one worker and returns (the reply's table as a pandas DataFrame or None, its
        OPResult): GetDFRequest() reads a worksheet's data from its worker.
        The worker is sock_client, or else worker worker_id of node (a client for this call alone); without
        sock_client, node and worker_id must both be given (AssertionError otherwise). With auto_shutdown the
        connection is closed after the reply. A failed exchange comes back as an error result, not raised.
        Example:
            df, r = GatewayManager().get_df(GetDFRequest(), node, 0)
            r.success, df.columns.tolist(), len(df)  # (True, ['a', 'b'], 3)
        """
    def get_op_result(self, request: MVLRequest, node: SkyNode | None = None, worker_id: int | None = None, sock_client: WebSocketClient | None = None, reconnect: bool = True, auto_shutdown: bool = True, compress: bool = True) -> OPResult:
        """Sends request to one worker and returns the reply's OPResult.
        The worker is sock_client, or else worker worker_id of node (a client for this call alone); without
        sock_client, node and worker_id must both be given (AssertionError otherwise). With auto_shutdown the
        connection is closed after the reply. A failed exchange comes back as an error result, not raised.
        Example:
            gateway = GatewayManager()
            gateway.get_op_result(PingRequest(), node, 0).success  # True
        """
    def start_multipart_node_to_app(self, request: MVLRequest, node_to_app_receive_handler: Callable[..., Any], node: SkyNode | None = None, worker_id: int | None = None, sock_client: WebSocketClient | None = None, reconnect: bool = True, compress: bool = True) -> OPResult:
        """Opens a stream of messages from the node for request; node_to_app_receive_handler(body, op_result,
        footer_dict) gets each one. Returns the OPResult once the node ends the stream. Raises AssertionError
        without a handler.
        Example:
            gateway = GatewayManager()
            gateway.upload_files(["data/customers.csv"], "/home/ubuntu/up", "data/", node=node)
            parts = []
            r = gateway.start_multipart_node_to_app(DownloadFilesRequest(node_path_list=["/home/ubuntu/up/customers.csv"]), lambda body, op_result, footer: parts.append(footer.get("NODE_PATH")), node, 0)
            r.success, parts  # (True, ['/home/ubuntu/up/customers.csv'])
        """
    def upload_files(self, client_path_list: list[str], node_path: str, client_path_to_cut: str | None = None, recursive: bool = False, skip_unmodified_files: bool = True, node: SkyNode | None = None, sock_client: WebSocketClient | None = None) -> None:
        """Copies local files and folders (recursive: with their contents) to node_path on the node, through a
        worker made for the transfer and ended after it; each target path drops client_path_to_cut, and files
        whose node copy has the same size and time are skipped with skip_unmodified_files. The node is node,
        or sock_client's. Raises RuntimeError when no worker can be made.
        Example:
            gateway = GatewayManager()
            gateway.upload_files(["data/customers.csv"], "/home/ubuntu/up", "data/", node=node)
            gateway.download_files(["/home/ubuntu/up/customers.csv"], "back", "/home/ubuntu/up/", node=node)
            os.listdir("back")  # ['customers.csv']
        """
    def download_files(self, node_path_list: list[str], client_dir_path: str, node_path_to_cut: str | None = None, recursive: bool = False, skip_unmodified_files: bool = True, node: SkyNode | None = None, sock_client: WebSocketClient | None = None) -> None:
        """Copies node files and folders to client_dir_path on this machine, through a worker made for the
        transfer and ended after it; each local path drops node_path_to_cut, unchanged files are skipped with
        skip_unmodified_files. Raises RuntimeError when no worker can be made.
        Example:
            gateway = GatewayManager()
            gateway.upload_files(["data"], "/home/ubuntu", recursive=True, node=node)
            gateway.download_files(["/home/ubuntu/data"], "copy", "/home/ubuntu/", recursive=True, node=node)
            os.listdir(os.path.join("copy", "data"))  # ['customers.csv']
        """
    @staticmethod
    def clone_logs(sock_client: WebSocketClient | None = None, node: SkyNode | None = None, worker_id: int | None = None) -> str | None:
        """Asks the worker (sock_client, or worker_id of node) to make a copy of its logs on the node. Returns
        None on success, else the failure's message.
        Example:
            GatewayManager.clone_logs(node=node, worker_id=0)  # None
        """
    def launch_node(self, region: CloudRegionDef, instance_type_def: CloudInstanceTypeDef, instance_config: CloudInstanceConfig, auth: CloudAuth | None = None, username: str | None = None, wait_until_ready: bool = False, wait_until_cloud_provider_ready: bool = False) -> tuple[SkyNode | None, OPResult]:
        """Launches a Worker Node (EC2, or the local container for the local region) of instance_type_def with
        instance_config, the default image of its kind when the configuration names none. With
        wait_until_ready, waits until it answers a ping. Returns (the SkyNode or None, OPResult).
        Example:
            image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
            config = CloudInstanceConfig(40, instance_template=image, name="etl")
            node, r = GatewayManager().launch_node(region, CloudInstances.find("AWS", "t3.micro"), config, auth, "ann")
            r.success, node.state  # (True, NodeState.STARTING)
        """
    def try_launch_node(self, region: CloudRegionDef, auth: CloudAuth, instance_type_def: CloudInstanceTypeDef, instance_config: CloudInstanceConfig, wait_until_cloud_provider_ready: bool = False) -> OPResult:
        """Checks with the cloud that such a node could be launched (a dry run), choosing the default image when
        the configuration names none. Returns the OPResult.
        Example:
            image = InstanceTemplate("ami-12c6146b", "MORAVEL_AI_CPU_v_1.0.0", InstanceTemplatePayType.DEV, None, None)
            GatewayManager().try_launch_node(region, auth, CloudInstances.find("AWS", "t3.micro"), CloudInstanceConfig(40, instance_template=image, name="etl")).success  # True
        """
    def wait_until_node_to_be_ready(self, region: CloudRegionDef, instance_id: str, auth: CloudAuth | None = None, username: str | None = None, initial_wait_secs: int | None = None, wait_until_cloud_provider_ready: bool = False) -> bool:
        """Waits until the node of instance_id runs and answers a ping; True then. Raises TimeoutError when it
        has not come up within the launch time limit.
        Example:
            gateway = GatewayManager()
            gateway.wait_until_node_to_be_ready(region, instance_id, auth, "ann", initial_wait_secs=0)  # True
            gateway.cloud_manager.find_node_by_instance_id(instance_id).ready  # True
        """
    def start_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str, wait_until_cloud_provider_ready: bool = False, reboot: bool = False) -> None:
        """Starts the stopped node of instance_id (reboots it with reboot). Raises the cloud's refusal.
        Example:
            gateway = GatewayManager()
            gateway.stop_node(region, auth, instance_id)
            gateway.start_node(region, auth, instance_id)
            gateway.cloud_manager.list_instances(region, auth, "ann")[0].state  # NodeState.RUNNING
        """
    def stop_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Stops the node of instance_id. Raises the cloud's refusal.
        Example:
            gateway = GatewayManager()
            gateway.stop_node(region, auth, instance_id)
            gateway.cloud_manager.list_instances(region, auth, "ann")[0].state  # NodeState.STOPPED
        """
    def terminate_node(self, region: CloudRegionDef, auth: CloudAuth, instance_id: str) -> None:
        """Terminates the node of instance_id and deletes its instance folder (its certificates) when the node
        list holds it. Raises the cloud's refusal.
        Example:
            gateway = GatewayManager()
            gateway.terminate_node(region, auth, instance_id)
            gateway.cloud_manager.list_instances(region, auth, "ann")[0].state  # NodeState.TERMINATED
        """
    def create_worker(self, node: SkyNode, auto_ping: bool = False, pool: bool = True) -> tuple[WebSocketClient | None, int | None, OPResult]:
        """A new worker on node for one worksheet: a spare one from the pool when pool is true and one waits (a
        new spare is then made in the background), else made now; auto_ping waits until it answers.
        Returns (its WebSocketClient, its worker id, OPResult); the first two are None on failure.
        Example:
            gateway = GatewayManager()
            client, worker_id, r = gateway.create_worker(node, auto_ping=True, pool=False)
            r.success, client.worker_id == worker_id  # (True, True)
            gateway.kill_worker(node, worker_id, kill_async=False).success  # True
        """
    def kill_worker(self, node: SkyNode, worker_id: int, kill_async: bool = True, worker_uuid: str | None = None) -> OPResult:
        """Ends worker worker_id of node, which frees the table it holds. With kill_async (the default) it works
        in the background and returns success at once; otherwise it returns the node's OPResult.
        Example:
            gateway = GatewayManager()
            client, worker_id, r = gateway.create_worker(node, pool=False)
            gateway.kill_worker(node, worker_id).success  # True
        """
    def kill_workers(self, node: SkyNode, worker_id_list: list[int], kill_async: bool = True) -> OPResult:
        """Ends the workers of worker_id_list on node, through its main worker; in the background with
        kill_async, else returning the node's OPResult.
        Example:
            gateway = GatewayManager()
            ids = [gateway.create_worker(node, pool=False)[1] for _ in range(2)]
            gateway.kill_workers(node, ids, kill_async=False).success  # True
        """
    def restart_node_svc(self, node: SkyNode, restart_reason_to_log: str | None = None) -> OPResult:
        """Restarts the Worker Node's service, logging restart_reason_to_log there. Returns the OPResult (the
        worker creation's failure when no worker could be made).
        Example:
            GatewayManager().restart_node_svc(node, "settings changed").success  # True
        """
    def replicate_node(self, source_node: SkyNode, target_node: SkyNode) -> OPResult:
        """Asks target_node to copy source_node's data, with the source's key pair. Returns the OPResult; an
        error when this machine holds no key pair of the source.
        Example:
            source = node  # a node whose key pair this machine holds
            GatewayManager().replicate_node(source, node).success  # True
        """
