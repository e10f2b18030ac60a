"""Types of moravelcore.req_def; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import datetime as _datetime
import enum as _enum
from moravelcore.base_def import OPResult
from moravelcore.req_base import ConnConf, EngConf
from typing import Any
from typing import Any, Self
from typing import Self

from moravelcore.base_def import MVLConn as MVLConn
from moravelcore.req_base import MVLRequest as MVLRequest
from moravelcore.req_base import MVLResponse as MVLResponse
from moravelcore.req_base import EmptyResponse as EmptyResponse

__all__ = [
    'PingRequest',
    'PingResponse',
    'GetSystemStatRequest',
    'GetSystemStatResponse',
    'CreateWorkerRequest',
    'CreateWorkerResponse',
    'KillWorkerRequest',
    'KillWorkerResponse',
    'KillWorkersRequest',
    'KillWorkersResponse',
    'ViewLogsRequest',
    'ViewLogsResponse',
    'CloneLogsRequest',
    'CloneLogsResponse',
    'RestartNodeSvcRequest',
    'RestartNodeSvcResponse',
    'ReplicateNodeRequest',
    'ReplicateNodeResponse',
    'LoadRequest',
    'LoadResponse',
    'RunStepsRequest',
    'RunStepsResponse',
    'ProfileWBKRequest',
    'ProfileWBKResponse',
    'GetWBKStateRequest',
    'GetWBKStateResponse',
    'GetDFRequest',
    'GetDFResponse',
    'ExportDataRequest',
    'ExportDataResponse',
    'StartExtSvcRequest',
    'StartExtSvcResponse',
    'XLImportRequest',
    'XLImportResponse',
    'XLModelRequest',
    'XLModelResponse',
    'CreateModelRequest',
    'CreateModelResponse',
    'RegisterModelRequest',
    'RegisterModelResponse',
    'SearchModelsRequest',
    'SearchModelsResponse',
    'GetFileStatusRequest',
    'GetFileStatusResponse',
    'GetObjectStorageMetaRequest',
    'GetObjectStorageMetaResponse',
    'UploadFilesRequest',
    'UploadFilesResponse',
    'UploadFilesToCloudRequest',
    'UploadFilesToCloudResponse',
    'DownloadFilesRequest',
    'DownloadFilesResponse',
    'CopyFilesRequest',
    'CopyFilesResponse',
    'UploadNodeFilesToCloudRequest',
    'UploadNodeFilesToCloudResponse',
    'EmptyResponse',
]


class StorageMetaChildrenLoadStatus(str, _enum.Enum):
    NOT_LOADED = 'NOT_LOADED'
    LOADED = 'LOADED'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid StorageMetaChildrenLoadStatus" when no member is.
        """


class FileStatus:
    def __init__(self, file_path: str | None = None, file_size: int | None = None, file_epoch: float | None = None) -> None: ...
    def to_dict(self) -> dict[str, Any]: ...
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self: ...


class ObjectStorageMeta:
    def __init__(self, key: str | None = None, name: str | None = None, prefix: str | None = None, is_folder: bool = False, level: int = 0, size: int | None = None, last_modified: _datetime.datetime | None = None) -> None: ...
    def to_dict(self) -> dict[str, Any]: ...
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self: ...


class ModelSearchResults:
    def __init__(self, model_list: list[dict[str, Any]] | None = None) -> None: ...
    def to_dict(self) -> dict[str, Any]: ...
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self: ...


class ModelConfig:
    def __init__(self, model_name: Any = None, state: Any = None, errors: Any = None, excel_errors: Any = None, score: Any = None, excel_score: Any = None, model_dir: Any = None, **kwargs: object) -> None: ...
    def to_dict(self) -> dict[str, Any]: ...
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self: ...


class ModelConfFactory:
    @staticmethod
    def create_or_get(value: Any) -> ModelConfig | None: ...


class PingRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class PingResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class GetSystemStatRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class GetSystemStatResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, system_stat: dict[str, Any] | None = None, node_version: str | None = None) -> None: ...
    meta_name: str


class CreateWorkerRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class CreateWorkerResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, worker_id: int | None = None) -> None: ...
    meta_name: str


class KillWorkerRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, worker_id: int | None = None, worker_uuid: str | None = None) -> None: ...
    meta_name: str


class KillWorkerResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class KillWorkersRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, worker_id_list: list[int] | None = None) -> None: ...
    meta_name: str


class KillWorkersResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ViewLogsRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, view_moravel_log: bool = True, view_moravel_audit_log: bool = True, log_size_mb: int = 10) -> None: ...
    meta_name: str


class ViewLogsResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, moravel_log: str | None = None, moravel_audit_log: str | None = None) -> None: ...
    meta_name: str


class CloneLogsRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class CloneLogsResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class RestartNodeSvcRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, restart_reason_to_log: str | None = None) -> None: ...
    meta_name: str


class RestartNodeSvcResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ReplicateNodeRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, source_node_name: str | None = None, source_node_dns: str | None = None, source_node_pem_data: str | None = None) -> None: ...
    meta_name: str


class ReplicateNodeResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class LoadRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, eng_conf: EngConf | None = None, wbk_uuid: str | None = None) -> None: ...
    meta_name: str


class LoadResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class RunStepsRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, step_dict_list: list[dict[str, Any]] | None = None, reset_steps: bool = False) -> None: ...
    meta_name: str


class RunStepsResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ProfileWBKRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, profile_uuid: str | None = None, title: str | None = None, compare_to_original: bool = False) -> None: ...
    meta_name: str


class ProfileWBKResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class GetWBKStateRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, wait_for_free_sec: int = 600) -> None: ...
    meta_name: str


class GetWBKStateResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, busy: bool | None = None, step_dict_list: list[dict[str, Any]] | None = None) -> None: ...
    meta_name: str


class GetDFRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class GetDFResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ExportDataRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, source_conn_conf: ConnConf | None = None, conn_conf: ConnConf | None = None, eng_conf: EngConf | None = None, step_dict_list: list[dict[str, Any]] | None = None) -> None: ...
    meta_name: str


class ExportDataResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class StartExtSvcRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, svc_name: str | None = None, port: int | None = None, dark_mode: bool = True, auto_start_after_failure: bool = False, singleton_service_per_node: bool = True, additional_start_args: Any = None) -> None: ...
    meta_name: str


class StartExtSvcResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, port: int | None = None) -> None: ...
    meta_name: str


class XLImportRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, file_name: str | None = None) -> None: ...
    meta_name: str


class XLImportResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, dp_content: str | None = None, dp_err_warning: str | None = None) -> None: ...
    meta_name: str


class XLModelRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, model_conf_path: str | None = None, xl_name: str | None = None, num_rows: int | None = None) -> None: ...
    meta_name: str


class XLModelResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, xl_path: str | None = None) -> None: ...
    meta_name: str


class CreateModelRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, model_config: ModelConfig | None = None, status_check: bool = False) -> None: ...
    meta_name: str


class CreateModelResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, model_config: ModelConfig | None = None) -> None: ...
    meta_name: str


class RegisterModelRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, model_dir: str | None = None) -> None: ...
    meta_name: str


class RegisterModelResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class SearchModelsRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, mlflow_tracking_uri: str | None = None, filter_string_b64: str | None = None, max_results: int = 100) -> None: ...
    meta_name: str


class SearchModelsResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, model_search_results: ModelSearchResults | None = None) -> None: ...
    meta_name: str


class GetFileStatusRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, node_path_list: list[str] | None = None, recursive: bool = False) -> None: ...
    meta_name: str


class GetFileStatusResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, file_status_list: list[FileStatus] | None = None) -> None: ...
    meta_name: str


class GetObjectStorageMetaRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, prefix: str | None = None) -> None: ...
    meta_name: str


class GetObjectStorageMetaResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None, *, meta_list: list[ObjectStorageMeta] | None = None) -> None: ...
    meta_name: str


class UploadFilesRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class UploadFilesResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class UploadFilesToCloudRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None) -> None: ...
    meta_name: str


class UploadFilesToCloudResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class DownloadFilesRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, node_path_list: list[str] | None = None, recursive: bool = False) -> None: ...
    meta_name: str


class DownloadFilesResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class CopyFilesRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, source_path_list: list[str] | None = None, target_dir_path: str | None = None, source_path_to_cut: str | None = None) -> None: ...
    meta_name: str


class CopyFilesResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class UploadNodeFilesToCloudRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, source_path_list: list[str] | None = None, target_dir_path: str | None = None, source_path_to_cut: str | None = None) -> None: ...
    meta_name: str


class UploadNodeFilesToCloudResponse(MVLResponse):
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


def parse_message(obj: Any) -> Any: ...
