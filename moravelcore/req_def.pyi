"""Types of moravelcore.req_def; written by tests/support/stubgen.py from the built module."""

import datetime as _datetime
import enum as _enum
from typing import Any
from typing import Any, Self
from typing import Self

from moravelcore.base_def import MVLConn as MVLConn
from moravelcore.req_base import MVLRequest as MVLRequest
from moravelcore.req_base import MVLResponse as MVLResponse
from moravelcore.req_base import EmptyResponse as EmptyResponse


class StorageMetaChildrenLoadStatus(str, _enum.Enum):
    NOT_LOADED = 'NOT_LOADED'
    LOADED = 'LOADED'
    @classmethod
    def from_value(cls, value: Any) -> Self:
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
    def __init__(self, model_name: Any = None, state: Any = None, errors: Any = None, excel_errors: Any = None, score: Any = None, excel_score: Any = None, model_dir: Any = None, **kwargs: Any) -> None: ...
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
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class GetSystemStatRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class GetSystemStatResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, system_stat: Any = None, node_version: Any = None) -> None: ...
    meta_name: str


class CreateWorkerRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class CreateWorkerResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, worker_id: Any = None) -> None: ...
    meta_name: str


class KillWorkerRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, worker_id: Any = None, worker_uuid: Any = None) -> None: ...
    meta_name: str


class KillWorkerResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class KillWorkersRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, worker_id_list: Any = None) -> None: ...
    meta_name: str


class KillWorkersResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class ViewLogsRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, view_moravel_log: bool = True, view_moravel_audit_log: bool = True, log_size_mb: Any = 10) -> None: ...
    meta_name: str


class ViewLogsResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, moravel_log: Any = None, moravel_audit_log: Any = None) -> None: ...
    meta_name: str


class CloneLogsRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class CloneLogsResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class RestartNodeSvcRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, restart_reason_to_log: Any = None) -> None: ...
    meta_name: str


class RestartNodeSvcResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class ReplicateNodeRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, source_node_name: Any = None, source_node_dns: Any = None, source_node_pem_data: Any = None) -> None: ...
    meta_name: str


class ReplicateNodeResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class LoadRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, conn_conf: Any = None, eng_conf: Any = None, wbk_uuid: Any = None) -> None: ...
    meta_name: str


class LoadResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class RunStepsRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, step_dict_list: Any = None, reset_steps: bool = False) -> None: ...
    meta_name: str


class RunStepsResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class ProfileWBKRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, profile_uuid: Any = None, title: Any = None, compare_to_original: bool = False) -> None: ...
    meta_name: str


class ProfileWBKResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class GetWBKStateRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, wait_for_free_sec: Any = 600) -> None: ...
    meta_name: str


class GetWBKStateResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, busy: Any = None, step_dict_list: Any = None) -> None: ...
    meta_name: str


class GetDFRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class GetDFResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class ExportDataRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, source_conn_conf: Any = None, conn_conf: Any = None, eng_conf: Any = None, step_dict_list: Any = None) -> None: ...
    meta_name: str


class ExportDataResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class StartExtSvcRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, svc_name: Any = None, port: Any = None, dark_mode: bool = True, auto_start_after_failure: bool = False, singleton_service_per_node: bool = True, additional_start_args: Any = None) -> None: ...
    meta_name: str


class StartExtSvcResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, port: Any = None) -> None: ...
    meta_name: str


class XLImportRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, file_name: Any = None) -> None: ...
    meta_name: str


class XLImportResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, dp_content: Any = None, dp_err_warning: Any = None) -> None: ...
    meta_name: str


class XLModelRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, model_conf_path: Any = None, xl_name: Any = None, num_rows: Any = None) -> None: ...
    meta_name: str


class XLModelResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, xl_path: Any = None) -> None: ...
    meta_name: str


class CreateModelRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, model_config: Any = None, status_check: bool = False) -> None: ...
    meta_name: str


class CreateModelResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, model_config: Any = None) -> None: ...
    meta_name: str


class RegisterModelRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, model_dir: Any = None) -> None: ...
    meta_name: str


class RegisterModelResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class SearchModelsRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, mlflow_tracking_uri: Any = None, filter_string_b64: Any = None, max_results: Any = 100) -> None: ...
    meta_name: str


class SearchModelsResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, model_search_results: Any = None) -> None: ...
    meta_name: str


class GetFileStatusRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, node_path_list: Any = None, recursive: bool = False) -> None: ...
    meta_name: str


class GetFileStatusResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, file_status_list: Any = None) -> None: ...
    meta_name: str


class GetObjectStorageMetaRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, conn_conf: Any = None, prefix: Any = None) -> None: ...
    meta_name: str


class GetObjectStorageMetaResponse(MVLResponse):
    def __init__(self, op_result: Any = None, *, meta_list: Any = None) -> None: ...
    meta_name: str


class UploadFilesRequest(MVLRequest):
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class UploadFilesResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class UploadFilesToCloudRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, conn_conf: Any = None) -> None: ...
    meta_name: str


class UploadFilesToCloudResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class DownloadFilesRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, node_path_list: Any = None, recursive: bool = False) -> None: ...
    meta_name: str


class DownloadFilesResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class CopyFilesRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, source_path_list: Any = None, target_dir_path: Any = None, source_path_to_cut: Any = None) -> None: ...
    meta_name: str


class CopyFilesResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


class UploadNodeFilesToCloudRequest(MVLRequest):
    reply_kind: str
    def __init__(self, *, conn_conf: Any = None, source_path_list: Any = None, target_dir_path: Any = None, source_path_to_cut: Any = None) -> None: ...
    meta_name: str


class UploadNodeFilesToCloudResponse(MVLResponse):
    def __init__(self, op_result: Any = None) -> None: ...
    meta_name: str


def parse_message(obj: Any) -> Any: ...
