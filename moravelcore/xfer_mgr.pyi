"""Types of moravelcore.xfer_mgr; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import enum as _enum
from collections.abc import Callable
from moravelcore.gateway_manager import GatewayManager
from moravelcore.req_base import ConnConf
from moravelcore.sky_def import SkyNode
from typing import Any


class FileTransferType(_enum.Enum):
    """Where a transfer's files go from and to (local disk, a Worker Node, the cloud): set on
    FileTransferDef from its two connections and nodes.
    """
    NODE_TO_LOCAL = 1
    LOCAL_TO_NODE = 2
    LOCAL_TO_LOCAL = 3
    LOCAL_TO_CLOUD = 4
    CLOUD_TO_CLOUD = 5
    CLOUD_TO_LOCAL = 6
    NODE_TO_SAME_NODE = 7
    NODE_TO_CLOUD = 8


class FileTransferStatus(_enum.Enum):
    """A transfer's progress: INITIAL, READY (its files listed), IN_PROGRESS, FINISHED."""
    INITIAL = 1
    READY = 2
    IN_PROGRESS = 3
    FINISHED = 4


class FileTransferDef:
    """What a transfer moves: source side (its connection configuration and, for a node or a bucket, the
    Worker Node it goes through), target side likewise, the source paths, the target folder, the leading
    part of the source paths the target paths drop (source_path_to_cut) and whether files the target
    already holds unchanged are skipped. Sides: DiskFileConnConf (this machine), NodeFileConnConf (a
    Worker Node), S3ConnConf (a bucket). Raises SystemError for a pair of sides no transfer joins.
    Example:
        here = DiskFileConnConf()
        copy = FileTransferDef(here, None, here, None, ["data"], "copy", "data/")
        copy.file_transfer_type  # FileTransferType.LOCAL_TO_LOCAL
        copy.source_text, copy.target_text  # ('Local : data/', 'Local : copy')
    """
    source_conn_conf: ConnConf
    source_node: SkyNode | None
    target_conn_conf: ConnConf
    target_node: SkyNode | None
    source_path_list: list[str]
    target_dir_path: str
    source_path_to_cut: str | None
    skip_unmodified_files: bool
    file_transfer_type: FileTransferType | None
    def __init__(self, source_conn_conf: ConnConf, source_node: SkyNode | None, target_conn_conf: ConnConf, target_node: SkyNode | None, source_path_list: list[str], target_dir_path: str, source_path_to_cut: str | None = None, skip_unmodified_files: bool = True) -> None: ...
    @property
    def source_text(self) -> str:
        """Where the files come from, as text: the side's location, " : " and source_path_to_cut.
        The location is "Local" for this machine, "Cloud" for a bucket copied to a bucket (no
        bucket name), and the source node's dns_address otherwise: a node source, or a bucket
        copied to this machine (the node that lists it).
        Example:
            bucket = S3ConnConf(s3_bucket="sales")
            here, node = DiskFileConnConf(), LocalTestSkyNode()
            up = FileTransferDef(here, None, bucket, node, ["data/customers.csv"], "2024", "data/")
            up.file_transfer_type, up.source_text  # (FileTransferType.LOCAL_TO_CLOUD, 'Local : data/')
        """
    @property
    def target_text(self) -> str:
        """Where the files go, as text: the side's location, " : " and target_dir_path. The location
        is "Cloud" for a bucket (no bucket name: the target connection names it), the target
        node's dns_address for a node target, and "Local" for this machine and for a copy within
        one node.
        Example:
            bucket = S3ConnConf(s3_bucket="sales")
            here, node = DiskFileConnConf(), LocalTestSkyNode()
            up = FileTransferDef(here, None, bucket, node, ["data/customers.csv"], "2024", "data/")
            up.target_text, up.target_conn_conf.s3_bucket  # ('Cloud : 2024', 'sales')
        """


class FileTransferManager:
    """Runs one FileTransferDef through the gateway_manager: the workers a side needs are made for the
    transfer and ended after it. on_file_package_transferred, when given, is told of each file's
    progress.
    Example:
        here = DiskFileConnConf()
        copy = FileTransferDef(here, None, here, None, ["data"], "copy", "data/")
        manager = FileTransferManager(GatewayManager(), copy)
        manager.transfer()
        manager.status, os.listdir("copy")  # (FileTransferStatus.FINISHED, ['customers.csv'])
    """
    def __init__(self, gateway_manager: GatewayManager, file_transfer_def: FileTransferDef, on_file_package_transferred: Callable[..., Any] | None = None) -> None: ...
    def get_ready(self) -> None:
        """Makes the transfer's handler (and the workers it needs) and lists the source and target files;
        the status becomes READY. Raises SystemError when a worker cannot be made.
        Example:
            here = DiskFileConnConf()
            sent = []
            copy = FileTransferDef(here, None, here, None, ["data"], "copy", "data/")
            manager = FileTransferManager(GatewayManager(), copy, lambda path, size: sent.append(path))
            manager.get_ready()
            manager.status  # FileTransferStatus.READY
            manager.transfer()
            manager.status, sent  # (FileTransferStatus.FINISHED, ['data/customers.csv'])
        """
    def transfer(self) -> None:
        """Moves the files (after get_ready when that has not run) and returns when the last is sent; the
        status becomes FINISHED. Files the target holds unchanged are skipped when the definition says
        so. Raises SystemError "Couldn't start transfer" when it is not ready, and the transfer's errors;
        its workers are ended either way.
        Example:
            here = DiskFileConnConf()
            sent = []
            copy = FileTransferDef(here, None, here, None, ["data"], "copy", "data/")
            told = lambda path, size: sent.append(path)
            FileTransferManager(GatewayManager(), copy, told).transfer()
            FileTransferManager(GatewayManager(), copy, told).transfer()  # the file is unchanged: skipped
            sent, os.listdir("copy")  # (['data/customers.csv'], ['customers.csv'])
        """
