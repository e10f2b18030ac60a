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
    """Whether an ObjectStorageMeta folder's children are loaded: NOT_LOADED or LOADED."""
    NOT_LOADED = 'NOT_LOADED'
    LOADED = 'LOADED'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid StorageMetaChildrenLoadStatus" when no member is.
        """


class FileStatus:
    """One file's status: FileStatus(file_path, file_size (bytes), file_epoch (its time, seconds since
    the epoch)); equal when the three are.
    Example:
        [status] = DiskFile().get_file_status("data/customers.csv")
        status.file_path, status.file_size == os.path.getsize("data/customers.csv")  # ('data/customers.csv', True)
        FileStatus.from_dict(status.to_dict()) == status  # True
    """
    def __init__(self, file_path: str | None = None, file_size: int | None = None, file_epoch: float | None = None) -> None: ...
    def to_dict(self) -> dict[str, Any]:
        """The record as a dict of its fields."""
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new record of this class from its dict d; missing keys keep their defaults."""


class ObjectStorageMeta:
    """One entry of an object store or file tree listing: ObjectStorageMeta(key, name, prefix,
    is_folder, level, size, last_modified), with its children and children_loaded.
    Example:
        folder = DiskMetaIndex().get_tree(".")[0]
        folder.name, folder.is_folder, [c.name for c in folder.children]  # ('data', True, ['customers.csv'])
        ObjectStorageMeta.from_dict(folder.to_dict()).children[0].name  # 'customers.csv'
    """
    def __init__(self, key: str | None = None, name: str | None = None, prefix: str | None = None, is_folder: bool = False, level: int = 0, size: int | None = None, last_modified: _datetime.datetime | None = None) -> None: ...
    def to_dict(self) -> dict[str, Any]:
        """The entry as a dict, its children included."""
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new entry from its dict d, its children included."""


class ModelSearchResults:
    """The models a search found: ModelSearchResults(model_list), a list of dicts as the node sends them."""
    def __init__(self, model_list: list[dict[str, Any]] | None = None) -> None: ...
    def to_dict(self) -> dict[str, Any]:
        """The record as a dict of its fields."""
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new record of this class from its dict d; missing keys keep their defaults."""


class ModelConfig:
    """A model configuration: an open record, every keyword an attribute (model_name, state, errors,
    excel_errors, score, excel_score, model_dir, and any other).
    """
    def __init__(self, model_name: Any = None, state: Any = None, errors: Any = None, excel_errors: Any = None, score: Any = None, excel_score: Any = None, model_dir: Any = None, **kwargs: object) -> None: ...
    def to_dict(self) -> dict[str, Any]:
        """The configuration as a dict of all its attributes."""
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new configuration from its dict d, every key an attribute."""


class ModelConfFactory:
    """Makes model configurations from their stored forms.
    Example:
        conf = ModelConfFactory.create_or_get('{"model_name": "churn", "score": 0.91}')
        conf.model_name, conf.score  # ('churn', 0.91)
        ModelConfFactory.create_or_get("  ") is None  # True
    """
    @staticmethod
    def create_or_get(value: ModelConfig | dict[str, Any] | str | None) -> ModelConfig | None:
        """A ModelConfig from value: a ModelConfig as the same object, a dict or its JSON text as a new one;
        None or a blank text gives None.
        """


class PingRequest(MVLRequest):
    """Asks a Worker Node's worker for whether the node answers; its fields are keywords. The
    PingResponse answers it.
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class PingResponse(MVLResponse):
    """The answer to PingRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class GetSystemStatRequest(MVLRequest):
    """Asks a Worker Node's worker for the node's system statistics and version; its fields are keywords. The
    GetSystemStatResponse answers it.
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class GetSystemStatResponse(MVLResponse):
    """The answer to GetSystemStatRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, system_stat: dict[str, Any] | None = None, node_version: str | None = None) -> None: ...
    meta_name: str


class CreateWorkerRequest(MVLRequest):
    """Asks a Worker Node's worker for a new worker process (asked of worker 0); its fields are keywords. The
    CreateWorkerResponse answers it.
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class CreateWorkerResponse(MVLResponse):
    """The answer to CreateWorkerRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, worker_id: int | None = None) -> None: ...
    meta_name: str


class KillWorkerRequest(MVLRequest):
    """Asks a Worker Node's worker for the end of the worker worker_id; its fields are keywords. The
    KillWorkerResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, worker_id: int | None = None, worker_uuid: str | None = None) -> None: ...
    meta_name: str


class KillWorkerResponse(MVLResponse):
    """The answer to KillWorkerRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class KillWorkersRequest(MVLRequest):
    """Asks a Worker Node's worker for the end of the workers of worker_id_list (asked of worker 0); its fields are keywords. The
    KillWorkersResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, worker_id_list: list[int] | None = None) -> None: ...
    meta_name: str


class KillWorkersResponse(MVLResponse):
    """The answer to KillWorkersRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ViewLogsRequest(MVLRequest):
    """Asks a Worker Node's worker for the node's logs (base64 texts), up to log_size_mb megabytes; its fields are keywords. The
    ViewLogsResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, view_moravel_log: bool = True, view_moravel_audit_log: bool = True, log_size_mb: int = 10) -> None: ...
    meta_name: str


class ViewLogsResponse(MVLResponse):
    """The answer to ViewLogsRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, moravel_log: str | None = None, moravel_audit_log: str | None = None) -> None: ...
    meta_name: str


class CloneLogsRequest(MVLRequest):
    """Asks a Worker Node's worker for a clone of the node's logs; its fields are keywords. The
    CloneLogsResponse answers it.
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class CloneLogsResponse(MVLResponse):
    """The answer to CloneLogsRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class RestartNodeSvcRequest(MVLRequest):
    """Asks a Worker Node's worker for a restart of the node's service, logging restart_reason_to_log; its fields are keywords. The
    RestartNodeSvcResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, restart_reason_to_log: str | None = None) -> None: ...
    meta_name: str


class RestartNodeSvcResponse(MVLResponse):
    """The answer to RestartNodeSvcRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ReplicateNodeRequest(MVLRequest):
    """Asks a Worker Node's worker for the replication of the node source_node_name (at source_node_dns); its fields are keywords. The
    ReplicateNodeResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, source_node_name: str | None = None, source_node_dns: str | None = None, source_node_pem_data: str | None = None) -> None: ...
    meta_name: str


class ReplicateNodeResponse(MVLResponse):
    """The answer to ReplicateNodeRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class LoadRequest(MVLRequest):
    """Asks a Worker Node's worker for the load of conn_conf's data into the worker's worksheet, on the engine of eng_conf; its fields are keywords. The
    LoadResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, eng_conf: EngConf | None = None, wbk_uuid: str | None = None) -> None: ...
    meta_name: str


class LoadResponse(MVLResponse):
    """The answer to LoadRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class RunStepsRequest(MVLRequest):
    """Asks a Worker Node's worker for the run of the steps of step_dict_list on the worker's worksheet; its fields are keywords. The
    RunStepsResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, step_dict_list: list[dict[str, Any]] | None = None, reset_steps: bool = False) -> None: ...
    meta_name: str


class RunStepsResponse(MVLResponse):
    """The answer to RunStepsRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ProfileWBKRequest(MVLRequest):
    """Asks a Worker Node's worker for a profile of the worker's worksheet titled title; its fields are keywords. The
    ProfileWBKResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, profile_uuid: str | None = None, title: str | None = None, compare_to_original: bool = False) -> None: ...
    meta_name: str


class ProfileWBKResponse(MVLResponse):
    """The answer to ProfileWBKRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class GetWBKStateRequest(MVLRequest):
    """Asks a Worker Node's worker for whether the worker's worksheet is busy, and its steps; its fields are keywords. The
    GetWBKStateResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, wait_for_free_sec: int = 600) -> None: ...
    meta_name: str


class GetWBKStateResponse(MVLResponse):
    """The answer to GetWBKStateRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, busy: bool | None = None, step_dict_list: list[dict[str, Any]] | None = None) -> None: ...
    meta_name: str


class GetDFRequest(MVLRequest):
    """Asks a Worker Node's worker for the worker's present data as CSV; its fields are keywords. The
    GetDFResponse answers it.
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class GetDFResponse(MVLResponse):
    """The answer to GetDFRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ExportDataRequest(MVLRequest):
    """Asks a Worker Node's worker for the export of the worker's data to conn_conf; its fields are keywords. The
    ExportDataResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, source_conn_conf: ConnConf | None = None, conn_conf: ConnConf | None = None, eng_conf: EngConf | None = None, step_dict_list: list[dict[str, Any]] | None = None) -> None: ...
    meta_name: str


class ExportDataResponse(MVLResponse):
    """The answer to ExportDataRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class StartExtSvcRequest(MVLRequest):
    """Asks a Worker Node's worker for the start of the service svc_name on the node, and its port; its fields are keywords. The
    StartExtSvcResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, svc_name: str | None = None, port: int | None = None, dark_mode: bool = True, auto_start_after_failure: bool = False, singleton_service_per_node: bool = True, additional_start_args: Any = None) -> None: ...
    meta_name: str


class StartExtSvcResponse(MVLResponse):
    """The answer to StartExtSvcRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, port: int | None = None) -> None: ...
    meta_name: str


class XLImportRequest(MVLRequest):
    """Asks a Worker Node's worker for the translation of the Excel workbook file_name into steps; its fields are keywords. The
    XLImportResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, file_name: str | None = None) -> None: ...
    meta_name: str


class XLImportResponse(MVLResponse):
    """The answer to XLImportRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, dp_content: str | None = None, dp_err_warning: str | None = None) -> None: ...
    meta_name: str


class XLModelRequest(MVLRequest):
    """Asks a Worker Node's worker for an Excel model of the model configuration model_conf_path; its fields are keywords. The
    XLModelResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, model_conf_path: str | None = None, xl_name: str | None = None, num_rows: int | None = None) -> None: ...
    meta_name: str


class XLModelResponse(MVLResponse):
    """The answer to XLModelRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, xl_path: str | None = None) -> None: ...
    meta_name: str


class CreateModelRequest(MVLRequest):
    """Asks a Worker Node's worker for the build of the model model_config describes; its fields are keywords. The
    CreateModelResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, model_config: ModelConfig | None = None, status_check: bool = False) -> None: ...
    meta_name: str


class CreateModelResponse(MVLResponse):
    """The answer to CreateModelRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, model_config: ModelConfig | None = None) -> None: ...
    meta_name: str


class RegisterModelRequest(MVLRequest):
    """Asks a Worker Node's worker for the registration of the model in model_dir; its fields are keywords. The
    RegisterModelResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, model_dir: str | None = None) -> None: ...
    meta_name: str


class RegisterModelResponse(MVLResponse):
    """The answer to RegisterModelRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class SearchModelsRequest(MVLRequest):
    """Asks a Worker Node's worker for the registered models a filter matches; its fields are keywords. The
    SearchModelsResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, mlflow_tracking_uri: str | None = None, filter_string_b64: str | None = None, max_results: int = 100) -> None: ...
    meta_name: str


class SearchModelsResponse(MVLResponse):
    """The answer to SearchModelsRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, model_search_results: ModelSearchResults | None = None) -> None: ...
    meta_name: str


class GetFileStatusRequest(MVLRequest):
    """Asks a Worker Node's worker for the FileStatus of the node's files under node_path_list; its fields are keywords. The
    GetFileStatusResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, node_path_list: list[str] | None = None, recursive: bool = False) -> None: ...
    meta_name: str


class GetFileStatusResponse(MVLResponse):
    """The answer to GetFileStatusRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, file_status_list: list[FileStatus] | None = None) -> None: ...
    meta_name: str


class GetObjectStorageMetaRequest(MVLRequest):
    """Asks a Worker Node's worker for the object store listing under prefix of conn_conf; its fields are keywords. The
    GetObjectStorageMetaResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, prefix: str | None = None) -> None: ...
    meta_name: str


class GetObjectStorageMetaResponse(MVLResponse):
    """The answer to GetObjectStorageMetaRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None, *, meta_list: list[ObjectStorageMeta] | None = None) -> None: ...
    meta_name: str


class UploadFilesRequest(MVLRequest):
    """Asks a Worker Node's worker for the start of a stream of files to the node; its fields are keywords. The
    UploadFilesResponse answers it.
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class UploadFilesResponse(MVLResponse):
    """The answer to UploadFilesRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class UploadFilesToCloudRequest(MVLRequest):
    """Asks a Worker Node's worker for the start of a stream of files the node puts into conn_conf's bucket; its fields are keywords. The
    UploadFilesToCloudResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None) -> None: ...
    meta_name: str


class UploadFilesToCloudResponse(MVLResponse):
    """The answer to UploadFilesToCloudRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class DownloadFilesRequest(MVLRequest):
    """Asks a Worker Node's worker for the start of a stream of the node's files under node_path_list; its fields are keywords. The
    DownloadFilesResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, node_path_list: list[str] | None = None, recursive: bool = False) -> None: ...
    meta_name: str


class DownloadFilesResponse(MVLResponse):
    """The answer to DownloadFilesRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class CopyFilesRequest(MVLRequest):
    """Asks a Worker Node's worker for a copy of the node's files into another folder of the node; its fields are keywords. The
    CopyFilesResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, source_path_list: list[str] | None = None, target_dir_path: str | None = None, source_path_to_cut: str | None = None) -> None: ...
    meta_name: str


class CopyFilesResponse(MVLResponse):
    """The answer to CopyFilesRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class UploadNodeFilesToCloudRequest(MVLRequest):
    """Asks a Worker Node's worker for the upload of the node's files into conn_conf's bucket; its fields are keywords. The
    UploadNodeFilesToCloudResponse answers it.
    """
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, source_path_list: list[str] | None = None, target_dir_path: str | None = None, source_path_to_cut: str | None = None) -> None: ...
    meta_name: str


class UploadNodeFilesToCloudResponse(MVLResponse):
    """The answer to UploadNodeFilesToCloudRequest: op_result (from the reply's footer) and its fields."""
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


def parse_message(obj: Any) -> Any:
    """The request or response a message names in its "meta" (obj: its JSON text or decoded dict).
    Raises ValueError for a missing or unknown meta.
    Example:
        message = PingRequest().to_json()
        type(parse_message(message))  # PingRequest
    """
