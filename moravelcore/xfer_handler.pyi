"""Types of moravelcore.xfer_handler; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import abc as _abc
from abc import abstractmethod
from collections.abc import Callable
from moravelcore.req_base import ConnConf, MVLRequest, S3ConnConf
from moravelcore.req_def import FileStatus
from moravelcore.sock_client import WebSocketClient
from typing import Any


class FileStatusLoader(_abc.ABC):
    """Lists one side of a transfer as FileStatus records: the abstract base of the loaders."""
    @abstractmethod
    def load(self, path_list: list[str]) -> list[FileStatus] | None:
        """A FileStatus of each file under the paths of path_list (folders walked), or None when the
        listing fails.
        """


class DiskFileStatusLoader(FileStatusLoader):
    """Lists files on this machine: DiskFileStatusLoader().
    Example:
        statuses = DiskFileStatusLoader().load(["data"])
        [(s.file_path, s.file_size > 0) for s in statuses]  # [('data/customers.csv', True)]
    """
    def load(self, path_list: list[str]) -> list[FileStatus] | None:
        """A FileStatus of each file under path_list on this machine."""


class NodeFileStatusLoader(FileStatusLoader):
    """Lists a Worker Node's files through its worker: NodeFileStatusLoader(sock_client)."""
    def __init__(self, sock_client: WebSocketClient) -> None: ...
    def load(self, path_list: list[str]) -> list[FileStatus] | None:
        """A FileStatus of each file under path_list on the node, or None when the request fails."""


class CloudFileStatusLoader(FileStatusLoader):
    """Lists an S3 location through a Worker Node: CloudFileStatusLoader(sock_client, conn_conf)."""
    def __init__(self, sock_client: WebSocketClient, conn_conf: S3ConnConf) -> None: ...
    def load(self, path_list: list[str]) -> list[FileStatus] | None:
        """A FileStatus of each object under path_list in conn_conf's bucket, or None when the listing
        fails.
        """


class XferHandler(_abc.ABC):
    """Moves files from one side to another (this machine, a Worker Node, S3): the abstract base of the
    handlers, made by FileTransferManager for a FileTransferDef's direction. A transfer lists both sides
    and skips the files already whole at the target.
    Example:
        os.makedirs("copy")
        here = os.path.abspath(".")
        handler = LocalToLocalXferHandler([here + "/data"], here + "/copy", source_path_to_cut=here)
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        os.listdir("copy/data")  # ['customers.csv']
    """
    def __init__(self, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    @abstractmethod
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each source file, in order: the target folder joined with the source path
        less source_path_to_cut.
        """
    @abstractmethod
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus). Returns None."""
    @abstractmethod
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    @abstractmethod
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling on_file_package_transferred
        after each package. Returns None.
        """


class UploadXferHandler(XferHandler, _abc.ABC):
    """Sends files of this machine to a Worker Node's worker in chunks: the base of the upload
    handlers.
    """
    def __init__(self, sock_client: WebSocketClient, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    @abstractmethod
    def create_api_request(self) -> MVLRequest:
        """The request that opens the upload stream."""
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each source file, in order: the target folder joined with the source path
        less source_path_to_cut.
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus). Returns None."""
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling on_file_package_transferred
        after each package. Returns None.
        """


class NodeToLocalXferHandler(XferHandler):
    """Transfers a Worker Node's files to this machine, through a download stream the node sends, each file written as its parts arrive."""
    def __init__(self, sock_client: WebSocketClient, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each source file, in order: the target folder joined with the source path
        less source_path_to_cut.
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus). Returns None."""
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling on_file_package_transferred
        after each package. Returns None.
        """


class LocalToLocalXferHandler(XferHandler):
    """Transfers files on this machine to another folder of it, by a copy that keeps each file's time."""
    def __init__(self, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each source file, in order: the target folder joined with the source path
        less source_path_to_cut.
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus). Returns None."""
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling on_file_package_transferred
        after each package. Returns None.
        """


class LocalToNodeXferHandler(UploadXferHandler):
    """Transfers files of this machine to a Worker Node, through an upload stream, in chunks."""
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    def create_api_request(self) -> MVLRequest:
        """The request that opens the upload stream."""


class LocalToCloudXferHandler(UploadXferHandler):
    """Transfers files of this machine to an S3 location, through an upload stream a Worker Node puts into the bucket."""
    def __init__(self, sock_client: WebSocketClient, target_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    def create_api_request(self) -> MVLRequest:
        """The request that opens the upload stream."""


class CloudToCloudXferHandler(XferHandler):
    """Transfers objects of one S3 location to another, by S3 copies."""
    def __init__(self, sock_client: WebSocketClient, source_conn_conf: ConnConf, target_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each source file, in order: the target folder joined with the source path
        less source_path_to_cut.
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus). Returns None."""
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling on_file_package_transferred
        after each package. Returns None.
        """


class CloudToLocalXferHandler(XferHandler):
    """Transfers objects of an S3 location to this machine, by S3 downloads."""
    def __init__(self, sock_client: WebSocketClient, source_conn_conf: ConnConf, target_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each source file, in order: the target folder joined with the source path
        less source_path_to_cut.
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus). Returns None."""
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling on_file_package_transferred
        after each package. Returns None.
        """


class NodeToSameNodeXferHandler(XferHandler):
    """Transfers a Worker Node's files to another folder of the node, by one copy request the node carries out."""
    def __init__(self, sock_client: WebSocketClient, source_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each source file, in order: the target folder joined with the source path
        less source_path_to_cut.
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus). Returns None."""
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling on_file_package_transferred
        after each package. Returns None.
        """


class NodeToCloudXferHandler(XferHandler):
    """Transfers a Worker Node's files to an S3 location, by one upload request the node carries out."""
    def __init__(self, sock_client: WebSocketClient, target_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each source file, in order: the target folder joined with the source path
        less source_path_to_cut.
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus). Returns None."""
    def load_target_file_status(self) -> None:
        """Lists the files already at the target, to skip those whole there (same size and time). Returns
        None.
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling on_file_package_transferred
        after each package. Returns None.
        """
