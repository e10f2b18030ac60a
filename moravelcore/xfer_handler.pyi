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
    """Lists one side of a transfer as FileStatus records: the abstract base of DiskFileStatusLoader,
    NodeFileStatusLoader and CloudFileStatusLoader.
    Example:
        isinstance(DiskFileStatusLoader(), FileStatusLoader)  # True
    """
    @abstractmethod
    def load(self, path_list: list[str]) -> list[FileStatus] | None:
        """A FileStatus of each file under the paths of path_list (folders walked). A node's listing that fails
        gives None; a path that names nothing lists nothing.
        Example:
            [s.file_path for s in DiskFileStatusLoader().load(["data", "no such folder"])]  # ['data/customers.csv']
        """


class DiskFileStatusLoader(FileStatusLoader):
    """Lists files on this machine: DiskFileStatusLoader().
    Example:
        statuses = DiskFileStatusLoader().load(["data"])
        [(s.file_path, s.file_size > 0) for s in statuses]  # [('data/customers.csv', True)]
    """
    def load(self, path_list: list[str]) -> list[FileStatus] | None:
        """A FileStatus of each file under path_list on this machine (a path that names nothing lists
        nothing).
        Example:
            [s.file_path for s in DiskFileStatusLoader().load(["data/customers.csv"])]  # ['data/customers.csv']
        """


class NodeFileStatusLoader(FileStatusLoader):
    """Lists a Worker Node's files through its worker: NodeFileStatusLoader(sock_client).
    Example:
        client = WebSocketClient(node)
        GatewayManager().upload_files(["data/customers.csv"], "/home/ubuntu/up", "data/", node=node)
        [s.file_path for s in NodeFileStatusLoader(client).load(["/home/ubuntu/up"])]  # ['/home/ubuntu/up/customers.csv']
        client.disconnect()
    """
    def __init__(self, sock_client: WebSocketClient) -> None: ...
    def load(self, path_list: list[str]) -> list[FileStatus] | None:
        """A FileStatus of each file under path_list on the node (folders walked), or None when the request
        fails.
        Example:
            client = WebSocketClient(node)
            NodeFileStatusLoader(client).load(["/home/ubuntu/none"])  # []
            client.disconnect()
        """


class CloudFileStatusLoader(FileStatusLoader):
    """Lists an S3 location through a Worker Node: CloudFileStatusLoader(sock_client, conn_conf).
    Example:
        client = WebSocketClient(node)
        statuses = CloudFileStatusLoader(client, bucket).load(["2024/"])
        [(s.file_path, s.file_size > 0) for s in statuses]  # [('2024/customers.csv', True)]
        client.disconnect()
    """
    def __init__(self, sock_client: WebSocketClient, conn_conf: S3ConnConf) -> None: ...
    def load(self, path_list: list[str]) -> list[FileStatus] | None:
        """A FileStatus of each object under each prefix of path_list in conn_conf's bucket, in order; a prefix
        whose listing fails lists nothing (never None).
        Example:
            client = WebSocketClient(node)
            [s.file_path for s in CloudFileStatusLoader(client, bucket).load(["2024/", "1999/"])]  # ['2024/customers.csv']
            client.disconnect()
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
        """The target path of each entry of source_path_list, in order (the handler keeps them as
        target_path_list from its construction): the platform's join of target_dir_path and the path less every
        occurrence of source_path_to_cut.
        Example:
            handler = LocalToLocalXferHandler(["data/customers.csv"], "copy", source_path_to_cut="data/")
            handler.convert_source_paths_to_target_paths(), handler.target_path_list  # (['copy/customers.csv'], ['copy/customers.csv'])
        """
    @abstractmethod
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy")
            handler.load_source_file_status()
            [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']
        """
    @abstractmethod
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    @abstractmethod
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling
        on_file_package_transferred(path, size) after each package. It works from the listings: call
        load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).
        Returns None.
        Example:
            sent = []
            handler = LocalToLocalXferHandler(["data"], "copy", lambda path, size: sent.append(path), source_path_to_cut="data/")
            handler.load_source_file_status()
            handler.load_target_file_status()
            handler.transfer()
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """


class UploadXferHandler(XferHandler, _abc.ABC):
    """Sends files of this machine to a Worker Node's worker in chunks: the base of the upload handlers,
    LocalToNodeXferHandler and LocalToCloudXferHandler.
    Example:
        issubclass(LocalToNodeXferHandler, UploadXferHandler), issubclass(LocalToCloudXferHandler, UploadXferHandler)  # (True, True)
    """
    def __init__(self, sock_client: WebSocketClient, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    @abstractmethod
    def create_api_request(self) -> MVLRequest:
        """The request that opens the upload stream: an UploadFilesRequest to the node, an
        UploadFilesToCloudRequest carrying target_conn_conf to S3.
        Example:
            client = WebSocketClient(LocalTestSkyNode())
            to_node = LocalToNodeXferHandler(client, ["data/customers.csv"], "/home/ubuntu/up/")
            to_s3 = LocalToCloudXferHandler(client, S3ConnConf(s3_bucket="sales"), ["data/customers.csv"], "2025/")
            type(to_node.create_api_request()).__name__  # 'UploadFilesRequest'
            to_s3.create_api_request().conn_conf.s3_bucket  # 'sales'
        """
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each entry of source_path_list, in order: target_dir_path and, after it as plain
        text (no separator is put between: end target_dir_path with "/"), the path less the first occurrence of
        source_path_to_cut, its "\\" and ":" made "/"; then a doubled "/" is reduced once and every space becomes "_".
        Example:
            up = LocalToNodeXferHandler(WebSocketClient(LocalTestSkyNode()), ["data/my data.csv"], "/home/ubuntu/up/",
                                        source_path_to_cut="data/")
            up.convert_source_paths_to_target_paths()  # ['/home/ubuntu/up/my_data.csv']
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy")
            handler.load_source_file_status()
            [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling
        on_file_package_transferred(path, size) after each package. It works from the listings: call
        load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).
        Returns None.
        Example:
            sent = []
            handler = LocalToLocalXferHandler(["data"], "copy", lambda path, size: sent.append(path), source_path_to_cut="data/")
            handler.load_source_file_status()
            handler.load_target_file_status()
            handler.transfer()
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """


class NodeToLocalXferHandler(XferHandler):
    """Transfers a Worker Node's files to this machine, through a download stream the node sends, each file
    written as its parts arrive.
    Example:
        GatewayManager().upload_files(["data/customers.csv"], "/home/ubuntu/up", "data/", node=node)
        handler = NodeToLocalXferHandler(WebSocketClient(node), ["/home/ubuntu/up/customers.csv"], "back",
                                         source_path_to_cut="/home/ubuntu/up/")
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        os.listdir("back"), os.path.getsize("back/customers.csv") == os.path.getsize("data/customers.csv")  # (['customers.csv'], True)
    """
    def __init__(self, sock_client: WebSocketClient, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each entry of source_path_list, in order: the platform's join of target_dir_path
        and the path less the first occurrence of source_path_to_cut, a leading "/" dropped.
        Example:
            down = NodeToLocalXferHandler(WebSocketClient(LocalTestSkyNode()), ["/home/ubuntu/up/customers.csv"], "back",
                                          source_path_to_cut="/home/ubuntu/")
            down.convert_source_paths_to_target_paths()  # ['back/up/customers.csv']
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy")
            handler.load_source_file_status()
            [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']
        """
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling
        on_file_package_transferred(path, size) after each package. It works from the listings: call
        load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).
        Returns None.
        Example:
            sent = []
            handler = LocalToLocalXferHandler(["data"], "copy", lambda path, size: sent.append(path), source_path_to_cut="data/")
            handler.load_source_file_status()
            handler.load_target_file_status()
            handler.transfer()
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """


class LocalToLocalXferHandler(XferHandler):
    """Transfers files on this machine to another folder of it, by a copy that keeps each file's time.
    Example:
        handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        os.path.getmtime("copy/customers.csv") == os.path.getmtime("data/customers.csv")  # True
    """
    def __init__(self, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each entry of source_path_list, in order (the handler keeps them as
        target_path_list from its construction): the platform's join of target_dir_path and the path less every
        occurrence of source_path_to_cut.
        Example:
            handler = LocalToLocalXferHandler(["data/customers.csv"], "copy", source_path_to_cut="data/")
            handler.convert_source_paths_to_target_paths(), handler.target_path_list  # (['copy/customers.csv'], ['copy/customers.csv'])
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy")
            handler.load_source_file_status()
            [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']
        """
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling
        on_file_package_transferred(path, size) after each package. It works from the listings: call
        load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).
        Returns None.
        Example:
            sent = []
            handler = LocalToLocalXferHandler(["data"], "copy", lambda path, size: sent.append(path), source_path_to_cut="data/")
            handler.load_source_file_status()
            handler.load_target_file_status()
            handler.transfer()
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """


class LocalToNodeXferHandler(UploadXferHandler):
    """Transfers files of this machine to a Worker Node, through an upload stream, in chunks.
    Example:
        client = WebSocketClient(node)
        handler = LocalToNodeXferHandler(client, ["data/customers.csv"], "/home/ubuntu/up/", source_path_to_cut="data/")
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        [s.file_path for s in NodeFileStatusLoader(client).load(["/home/ubuntu/up"])]  # ['/home/ubuntu/up/customers.csv']
        client.disconnect()
    """
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    def create_api_request(self) -> MVLRequest:
        """The request that opens the upload stream: an UploadFilesRequest to the node, an
        UploadFilesToCloudRequest carrying target_conn_conf to S3.
        Example:
            client = WebSocketClient(LocalTestSkyNode())
            to_node = LocalToNodeXferHandler(client, ["data/customers.csv"], "/home/ubuntu/up/")
            to_s3 = LocalToCloudXferHandler(client, S3ConnConf(s3_bucket="sales"), ["data/customers.csv"], "2025/")
            type(to_node.create_api_request()).__name__  # 'UploadFilesRequest'
            to_s3.create_api_request().conn_conf.s3_bucket  # 'sales'
        """


class LocalToCloudXferHandler(UploadXferHandler):
    """Transfers files of this machine to an S3 location, through an upload stream a Worker Node puts into
    the bucket.
    Example:
        client = WebSocketClient(node)
        handler = LocalToCloudXferHandler(client, bucket, ["data/customers.csv"], "2025/", source_path_to_cut="data/")
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        [s.file_path for s in CloudFileStatusLoader(client, bucket).load(["2025/"])]  # ['2025/customers.csv']
        client.disconnect()
    """
    def __init__(self, sock_client: WebSocketClient, target_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    def create_api_request(self) -> MVLRequest:
        """The request that opens the upload stream: an UploadFilesRequest to the node, an
        UploadFilesToCloudRequest carrying target_conn_conf to S3.
        Example:
            client = WebSocketClient(LocalTestSkyNode())
            to_node = LocalToNodeXferHandler(client, ["data/customers.csv"], "/home/ubuntu/up/")
            to_s3 = LocalToCloudXferHandler(client, S3ConnConf(s3_bucket="sales"), ["data/customers.csv"], "2025/")
            type(to_node.create_api_request()).__name__  # 'UploadFilesRequest'
            to_s3.create_api_request().conn_conf.s3_bucket  # 'sales'
        """


class CloudToCloudXferHandler(XferHandler):
    """Transfers objects of one S3 location to another, by S3 copies.
    Example:
        client = WebSocketClient(node)
        handler = CloudToCloudXferHandler(client, bucket, bucket, ["2024/customers.csv"], "2025/", source_path_to_cut="2024/")
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        [s.file_path for s in CloudFileStatusLoader(client, bucket).load(["2024/", "2025/"])]  # ['2024/customers.csv', '2025/customers.csv']
        client.disconnect()
    """
    def __init__(self, sock_client: WebSocketClient, source_conn_conf: ConnConf, target_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each entry of source_path_list, in order (the handler keeps them as
        target_path_list from its construction): the platform's join of target_dir_path and the path less every
        occurrence of source_path_to_cut.
        Example:
            handler = LocalToLocalXferHandler(["data/customers.csv"], "copy", source_path_to_cut="data/")
            handler.convert_source_paths_to_target_paths(), handler.target_path_list  # (['copy/customers.csv'], ['copy/customers.csv'])
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy")
            handler.load_source_file_status()
            [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']
        """
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling
        on_file_package_transferred(path, size) after each package. It works from the listings: call
        load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).
        Returns None.
        Example:
            sent = []
            handler = LocalToLocalXferHandler(["data"], "copy", lambda path, size: sent.append(path), source_path_to_cut="data/")
            handler.load_source_file_status()
            handler.load_target_file_status()
            handler.transfer()
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """


class CloudToLocalXferHandler(XferHandler):
    """Transfers objects of an S3 location to this machine, by S3 downloads.
    Example:
        handler = CloudToLocalXferHandler(WebSocketClient(node), bucket, DiskFileConnConf(), ["2024/customers.csv"], "back",
                                          source_path_to_cut="2024/")
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        os.listdir("back")  # ['customers.csv']
    """
    def __init__(self, sock_client: WebSocketClient, source_conn_conf: ConnConf, target_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each entry of source_path_list, in order: the platform's join of target_dir_path
        and the path less the first occurrence of source_path_to_cut, a leading "/" dropped.
        Example:
            down = NodeToLocalXferHandler(WebSocketClient(LocalTestSkyNode()), ["/home/ubuntu/up/customers.csv"], "back",
                                          source_path_to_cut="/home/ubuntu/")
            down.convert_source_paths_to_target_paths()  # ['back/up/customers.csv']
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy")
            handler.load_source_file_status()
            [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']
        """
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling
        on_file_package_transferred(path, size) after each package. It works from the listings: call
        load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).
        Returns None.
        Example:
            sent = []
            handler = LocalToLocalXferHandler(["data"], "copy", lambda path, size: sent.append(path), source_path_to_cut="data/")
            handler.load_source_file_status()
            handler.load_target_file_status()
            handler.transfer()
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """


class NodeToSameNodeXferHandler(XferHandler):
    """Transfers a Worker Node's files to another folder of the node, by one copy request the node carries
    out.
    Example:
        client = WebSocketClient(node)
        GatewayManager().upload_files(["data/customers.csv"], "/home/ubuntu/up", "data/", node=node)
        handler = NodeToSameNodeXferHandler(client, NodeFileConnConf(), ["/home/ubuntu/up/customers.csv"], "/home/ubuntu/copy",
                                            source_path_to_cut="/home/ubuntu/up/")
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        [s.file_path for s in NodeFileStatusLoader(client).load(["/home/ubuntu/copy"])]  # ['/home/ubuntu/copy/customers.csv']
        client.disconnect()
    """
    def __init__(self, sock_client: WebSocketClient, source_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each entry of source_path_list, in order (the handler keeps them as
        target_path_list from its construction): the platform's join of target_dir_path and the path less every
        occurrence of source_path_to_cut.
        Example:
            handler = LocalToLocalXferHandler(["data/customers.csv"], "copy", source_path_to_cut="data/")
            handler.convert_source_paths_to_target_paths(), handler.target_path_list  # (['copy/customers.csv'], ['copy/customers.csv'])
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy")
            handler.load_source_file_status()
            [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']
        """
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling
        on_file_package_transferred(path, size) after each package. It works from the listings: call
        load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).
        Returns None.
        Example:
            sent = []
            handler = LocalToLocalXferHandler(["data"], "copy", lambda path, size: sent.append(path), source_path_to_cut="data/")
            handler.load_source_file_status()
            handler.load_target_file_status()
            handler.transfer()
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """


class NodeToCloudXferHandler(XferHandler):
    """Transfers a Worker Node's files to an S3 location, by one upload request the node carries out.
    Example:
        client = WebSocketClient(node)
        GatewayManager().upload_files(["data/customers.csv"], "/home/ubuntu/up", "data/", node=node)
        handler = NodeToCloudXferHandler(client, bucket, ["/home/ubuntu/up/customers.csv"], "2025/",
                                         source_path_to_cut="/home/ubuntu/up/")
        handler.load_source_file_status()
        handler.load_target_file_status()
        handler.transfer()
        uploaded = CloudFileStatusLoader(client, bucket).load(["2025/"])
        client.disconnect()
        [(s.file_path, s.file_size) for s in uploaded] == [("2025/customers.csv", os.path.getsize("data/customers.csv"))]  # True
    """
    def __init__(self, sock_client: WebSocketClient, target_conn_conf: ConnConf, source_path_list: list[str], target_dir_path: str, on_file_package_transferred: Callable[[str, int], Any] | None = None, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    def convert_source_paths_to_target_paths(self) -> list[str]:
        """The target path of each entry of source_path_list, in order (the handler keeps them as
        target_path_list from its construction): the platform's join of target_dir_path and the path less every
        occurrence of source_path_to_cut.
        Example:
            handler = LocalToLocalXferHandler(["data/customers.csv"], "copy", source_path_to_cut="data/")
            handler.convert_source_paths_to_target_paths(), handler.target_path_list  # (['copy/customers.csv'], ['copy/customers.csv'])
        """
    def load_source_file_status(self) -> None:
        """Lists the source files (their FileStatus, folders walked) into source_file_status_list. Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy")
            handler.load_source_file_status()
            [s.file_path for s in handler.source_file_status_list]  # ['data/customers.csv']
        """
    def load_target_file_status(self) -> None:
        """Lists the files already at the target into target_file_status_list, to skip those whole there (same
        size and time). Returns None.
        Example:
            handler = LocalToLocalXferHandler(["data"], "copy", source_path_to_cut="data/")
            handler.load_target_file_status()
            handler.target_file_status_list  # []
            os.makedirs("copy")
            open("copy/customers.csv", "w").close()
            handler.load_target_file_status()
            [(s.file_path, s.file_size) for s in handler.target_file_status_list]  # [('copy/customers.csv', 0)]
        """
    def transfer(self) -> None:
        """Transfers the source files that are not whole at the target, calling
        on_file_package_transferred(path, size) after each package. It works from the listings: call
        load_source_file_status and load_target_file_status first (FileTransferManager.get_ready does).
        Returns None.
        Example:
            sent = []
            handler = LocalToLocalXferHandler(["data"], "copy", lambda path, size: sent.append(path), source_path_to_cut="data/")
            handler.load_source_file_status()
            handler.load_target_file_status()
            handler.transfer()
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """
