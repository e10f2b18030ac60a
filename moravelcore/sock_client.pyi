"""Types of moravelcore.sock_client; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import logging
import pandas as _pandas
from collections.abc import Callable
from moravelcore.base_def import OPResult
from moravelcore.sky_def import SkyNode
from typing import Any

from moravelcore.req_base import MVLRequest as MVLRequest
from moravelcore.req_base import MVLResponse as MVLResponse
from moravelcore.req_base import EmptyResponse as EmptyResponse
from moravelcore.req_def import FileStatus as FileStatus


class WebSocketClient:
    """The App's connection to one worker of a Worker Node (worker 0, the node's main worker, by default),
    with one request in flight at a time. WebSocketClient(node, worker_id, client_timeout_sec) opens no
    connection: the first request connects.
    Example:
        client = WebSocketClient(node)
        client.api_get_op_result(PingRequest()).success  # True
        client.disconnect()
    """
    uuid: str
    node: SkyNode
    logger: logging.LoggerAdapter[logging.Logger]
    ping_last_result_sec: float
    log_websocket_traffic_kb: float
    worker_id: int
    client_timeout_sec: float | None
    webs: Any
    multi_part_app_to_node: bool
    multi_part_node_to_app: bool
    multi_part_node_to_app_receive_handler: Callable[..., Any] | None
    def __init__(self, node: SkyNode, worker_id: int | None = None, client_timeout_sec: float | None = None) -> None: ...
    def reset_multi_part_state(self) -> None:
        """Ends the client's part in a multipart stream: clears both stream flags and the handler."""
    def connect(self) -> None:
        """Opens a new connection to the client's worker (TLS with the node's client certificate, or plain to
        the local container; through the proxy when one is set and the node is not local) and keeps it in
        webs. Raises the connection's error.
        Example:
            client = WebSocketClient(node)
            client.connect()
            client.webs.connected  # True
            client.disconnect()
            client.webs.connected  # False
        """
    def disconnect(self) -> None:
        """Closes the client's connection, when it has one; the next request connects anew.
        Example:
            client = WebSocketClient(node)
            client.api_get_op_result(PingRequest(), auto_shutdown=False).success  # True
            client.disconnect()
            client.webs.connected  # False
        """
    def api_get_response(self, request: MVLRequest, reconnect: bool = True, auto_shutdown: bool = True, compress: bool = True) -> MVLResponse:
        """Sends request and returns the typed response (<meta name>Response, its op_result the reply's
        OPResult), or an EmptyResponse carrying the result when the reply has no body.
        Connects when not connected (reconnect: also after a close), sends request (compressed when large and
        compress is true) and reads the reply; with auto_shutdown the connection is closed afterwards, also
        after a failure. A failed exchange is never raised: it comes back as an error OPResult.
        Example:
            client = WebSocketClient(node)
            reply = client.api_get_response(GetSystemStatRequest())
            type(reply).__name__, reply.op_result.success  # ('GetSystemStatResponse', True)
            client.webs.connected  # False
        """
    def api_get_op_result(self, request: MVLRequest, reconnect: bool = True, auto_shutdown: bool = True, compress: bool = True) -> OPResult:
        """Sends request and returns the reply's OPResult.
        Connects when not connected (reconnect: also after a close), sends request (compressed when large and
        compress is true) and reads the reply; with auto_shutdown the connection is closed afterwards, also
        after a failure. A failed exchange is never raised: it comes back as an error OPResult.
        """
    def api_get_str(self, request: MVLRequest, reconnect: bool = True, auto_shutdown: bool = True, compress: bool = True) -> tuple[str | None, OPResult]:
        """Sends request and returns (the reply's text or None, its OPResult).
        Connects when not connected (reconnect: also after a close), sends request (compressed when large and
        compress is true) and reads the reply; with auto_shutdown the connection is closed afterwards, also
        after a failure. A failed exchange is never raised: it comes back as an error OPResult.
        Example:
            client = WebSocketClient(node)
            text, r = client.api_get_str(GetSystemStatRequest(), auto_shutdown=False)
            r.success, client.webs.connected  # (True, True)
            client.disconnect()
        """
    def api_get_df(self, request: MVLRequest, reconnect: bool = True, auto_shutdown: bool = True, compress: bool = True) -> tuple[_pandas.DataFrame | None, OPResult]:
        """Sends request and returns (a pandas DataFrame read from the reply or None, its OPResult).
        Connects when not connected (reconnect: also after a close), sends request (compressed when large and
        compress is true) and reads the reply; with auto_shutdown the connection is closed afterwards, also
        after a failure. A failed exchange is never raised: it comes back as an error OPResult.
        """
    def api_start_multipart_app_to_node(self, request: MVLRequest, reconnect: bool = True, compress: bool = True) -> OPResult:
        """Sends request as the start of a stream of messages to the node and returns the reply's OPResult; the
        messages follow with api_send_multipart_app_to_node and the end with api_stop_multipart_app_to_node.
        """
    def api_start_multipart_node_to_app(self, request: MVLRequest, reconnect: bool = True, compress: bool = True) -> OPResult:
        """Sends request as the start of a stream from the node: each message goes to
        multi_part_node_to_app_receive_handler(body, op_result, footer_dict) until the node ends the stream;
        returns the last reply's OPResult. Raises AssertionError without a handler, and the exchange's errors.
        """
    def api_send_multipart_app_to_node(self, message: bytes | str, footer_dict: dict[Any, Any] | None = None, compress: bool = True) -> None:
        """Sends one message (bytes or text) of an open stream to the node, with footer_dict in its footer.
        Raises the send's error.
        """
    def api_stop_multipart_app_to_node(self) -> None:
        """Ends the open stream to the node and closes the connection. Raises the send's error."""
    def api_upload_files(self, client_path_list: list[str], node_dir_path: str, client_path_to_cut: str | None = None, recursive: bool = False, skip_unmodified_files: bool = True) -> None:
        """Sends local files, and folders with recursive, to node_dir_path on the node, each target path without
        client_path_to_cut; with skip_unmodified_files, files whose node copy has the same size and time stay.
        Raises TypeError when node_dir_path is not text, and the transfer's errors.
        Example:
            client = WebSocketClient(node)
            client.api_upload_files(["data/customers.csv"], "/home/ubuntu/up", "data/")
            client.api_download_files(["/home/ubuntu/up/customers.csv"], "back", "/home/ubuntu/up/")
            os.listdir("back")  # ['customers.csv']
        """
    def api_download_files(self, node_path_list: list[str], client_dir_path: str, node_path_to_cut: str | None = None, recursive: bool = False, skip_unmodified_files: bool = True) -> None:
        """Fetches node files, and folders with recursive, into client_dir_path, each local path without
        node_path_to_cut and a leading /; with skip_unmodified_files, unchanged local copies stay. Each file is
        written as its chunks arrive. Raises TypeError when client_dir_path is not text, SystemError when the
        node refuses the stream.
        """
    def refresh_system_stat(self) -> OPResult:
        """Asks the worker for the node's system statistics and stores them, with the node's version, in the
        node record (node.system_stat is None when that fails). Raises nothing of its own.
        """
