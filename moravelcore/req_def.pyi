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
    """Whether an ObjectStorageMeta folder's children are loaded: NOT_LOADED or LOADED.
    Example:
        folder = DiskMetaIndex().get_tree(".")[0]
        folder.children_loaded, folder.children[0].children_loaded  # (StorageMetaChildrenLoadStatus.LOADED, StorageMetaChildrenLoadStatus.NOT_LOADED)
        folder.to_dict()["children_loaded"]  # 'LOADED'
    """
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
        """The record as a dict of its fields.
        Example:
            FileStatus("a.csv", 10, 1.5).to_dict()  # {'file_path': 'a.csv', 'file_size': 10, 'file_epoch': 1.5}
        """
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new record of this class from its dict d; missing keys keep their defaults.
        Example:
            FileStatus.from_dict({"file_path": "a.csv"})  # FileStatus(file_path='a.csv', file_size=None, file_epoch=None)
        """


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
        """The entry as a dict, its children included.
        Example:
            folder = ObjectStorageMeta(key="2024/", name="2024", prefix="", is_folder=True, level=0)
            folder.children = [ObjectStorageMeta(key="2024/a.csv", name="a.csv", prefix="2024/", level=1, size=10)]
            folder.to_dict()["children"][0]["size"]  # 10
        """
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new entry from its dict d, its children included.
        Example:
            entry = ObjectStorageMeta.from_dict({"key": "2024/", "name": "2024", "is_folder": True,
                                                  "children": [{"key": "2024/a.csv", "name": "a.csv"}]})
            entry.is_folder, entry.children[0].name  # (True, 'a.csv')
        """


class ModelSearchResults:
    """The models a search found: ModelSearchResults(model_list), a list of dicts as the node sends them.
    Example:
        results = ModelSearchResults([{"name": "churn", "version": 2}])
        ModelSearchResults.from_dict(results.to_dict()).model_list  # [{'name': 'churn', 'version': 2}]
    """
    def __init__(self, model_list: list[dict[str, Any]] | None = None) -> None: ...
    def to_dict(self) -> dict[str, Any]:
        """The record as a dict of its fields.
        Example:
            FileStatus("a.csv", 10, 1.5).to_dict()  # {'file_path': 'a.csv', 'file_size': 10, 'file_epoch': 1.5}
        """
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new record of this class from its dict d; missing keys keep their defaults.
        Example:
            FileStatus.from_dict({"file_path": "a.csv"})  # FileStatus(file_path='a.csv', file_size=None, file_epoch=None)
        """


class ModelConfig:
    """A model configuration: an open record, every keyword an attribute (model_name, state, errors,
    excel_errors, score, excel_score, model_dir, and any other).
    Example:
        conf = ModelConfig(model_name="churn", owner="ann")
        conf.owner, conf.state  # ('ann', None)
    """
    def __init__(self, model_name: Any = None, state: Any = None, errors: Any = None, excel_errors: Any = None, score: Any = None, excel_score: Any = None, model_dir: Any = None, **kwargs: object) -> None: ...
    def to_dict(self) -> dict[str, Any]:
        """The configuration as a dict of all its attributes.
        Example:
            saved = ModelConfig(model_name="churn", score=0.91, owner="ann").to_dict()
            saved["score"], saved["owner"], saved["state"]  # (0.91, 'ann', None)
        """
    @classmethod
    def from_dict(cls, d: dict[str, Any]) -> Self:
        """A new configuration from its dict d, every key an attribute.
        Example:
            conf = ModelConfig.from_dict({"model_name": "churn", "owner": "ann"})
            conf.model_name, conf.owner  # ('churn', 'ann')
        """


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
        Example:
            conf = ModelConfig(model_name="churn")
            ModelConfFactory.create_or_get(conf) is conf  # True
            ModelConfFactory.create_or_get({"model_name": "churn"}).model_name  # 'churn'
        """


class PingRequest(MVLRequest):
    """Asks a Worker Node's worker for whether the node answers; its fields are keywords. The
    PingResponse answers it; reply_kind names the form of that answer.
    Example:
        PingRequest().to_json()  # '{"meta": {"meta_type": "Request", "meta_name": "Ping"}}'
        PingRequest.reply_kind  # 'result'
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class PingResponse(MVLResponse):
    """The answer to PingRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(PingResponse().to_json())
        type(reply).__name__, reply.op_result  # ('PingResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class GetSystemStatRequest(MVLRequest):
    """Asks a Worker Node's worker for the node's system statistics and version; its fields are keywords. The
    GetSystemStatResponse answers it; reply_kind names the form of that answer.
    Example:
        GetSystemStatRequest().to_json()  # '{"meta": {"meta_type": "Request", "meta_name": "GetSystemStat"}}'
        GetSystemStatRequest.reply_kind  # 'typed'
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class GetSystemStatResponse(MVLResponse):
    """The answer to GetSystemStatRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "GetSystemStat"}, "system_stat": {"CPU_CORES": 2, "FREE_MEMORY": 4}, "node_version": "1.2.3"}')
        type(reply).__name__, reply.node_version  # ('GetSystemStatResponse', '1.2.3')
    """
    def __init__(self, op_result: OPResult | None = None, *, system_stat: dict[str, Any] | None = None, node_version: str | None = None) -> None: ...
    meta_name: str


class CreateWorkerRequest(MVLRequest):
    """Asks a Worker Node's worker for a new worker process (asked of worker 0); its fields are keywords. The
    CreateWorkerResponse answers it; reply_kind names the form of that answer.
    Example:
        CreateWorkerRequest().to_json()  # '{"meta": {"meta_type": "Request", "meta_name": "CreateWorker"}}'
        CreateWorkerRequest.reply_kind  # 'typed'
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class CreateWorkerResponse(MVLResponse):
    """The answer to CreateWorkerRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "CreateWorker"}, "worker_id": 3}')
        type(reply).__name__, reply.worker_id  # ('CreateWorkerResponse', 3)
    """
    def __init__(self, op_result: OPResult | None = None, *, worker_id: int | None = None) -> None: ...
    meta_name: str


class KillWorkerRequest(MVLRequest):
    """Asks a Worker Node's worker for the end of the worker worker_id; its fields are keywords. The
    KillWorkerResponse answers it; reply_kind names the form of that answer.
    Example:
        request = KillWorkerRequest(worker_id=3, worker_uuid="w-3")
        parse_message(request.to_json()).worker_id, KillWorkerRequest.reply_kind  # (3, 'result')
    """
    reply_kind: str
    def __init__(self, *, worker_id: int | None = None, worker_uuid: str | None = None) -> None: ...
    meta_name: str


class KillWorkerResponse(MVLResponse):
    """The answer to KillWorkerRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(KillWorkerResponse().to_json())
        type(reply).__name__, reply.op_result  # ('KillWorkerResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class KillWorkersRequest(MVLRequest):
    """Asks a Worker Node's worker for the end of the workers of worker_id_list (asked of worker 0); its fields are keywords. The
    KillWorkersResponse answers it; reply_kind names the form of that answer.
    Example:
        request = KillWorkersRequest(worker_id_list=[2, 3])
        parse_message(request.to_json()).worker_id_list, KillWorkersRequest.reply_kind  # ([2, 3], 'result')
    """
    reply_kind: str
    def __init__(self, *, worker_id_list: list[int] | None = None) -> None: ...
    meta_name: str


class KillWorkersResponse(MVLResponse):
    """The answer to KillWorkersRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(KillWorkersResponse().to_json())
        type(reply).__name__, reply.op_result  # ('KillWorkersResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ViewLogsRequest(MVLRequest):
    """Asks a Worker Node's worker for the node's logs (base64 texts), up to log_size_mb megabytes; its fields are keywords. The
    ViewLogsResponse answers it; reply_kind names the form of that answer.
    Example:
        request = ViewLogsRequest(log_size_mb=1, view_moravel_audit_log=False)
        parse_message(request.to_json()).log_size_mb, ViewLogsRequest.reply_kind  # (1, 'typed')
    """
    reply_kind: str
    def __init__(self, *, view_moravel_log: bool = True, view_moravel_audit_log: bool = True, log_size_mb: int = 10) -> None: ...
    meta_name: str


class ViewLogsResponse(MVLResponse):
    """The answer to ViewLogsRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "ViewLogs"}, "moravel_log": "bG9n", "moravel_audit_log": null}')
        type(reply).__name__, reply.moravel_log  # ('ViewLogsResponse', 'bG9n')
    """
    def __init__(self, op_result: OPResult | None = None, *, moravel_log: str | None = None, moravel_audit_log: str | None = None) -> None: ...
    meta_name: str


class CloneLogsRequest(MVLRequest):
    """Asks a Worker Node's worker for a clone of the node's logs; its fields are keywords. The
    CloneLogsResponse answers it; reply_kind names the form of that answer.
    Example:
        CloneLogsRequest().to_json()  # '{"meta": {"meta_type": "Request", "meta_name": "CloneLogs"}}'
        CloneLogsRequest.reply_kind  # 'result'
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class CloneLogsResponse(MVLResponse):
    """The answer to CloneLogsRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(CloneLogsResponse().to_json())
        type(reply).__name__, reply.op_result  # ('CloneLogsResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class RestartNodeSvcRequest(MVLRequest):
    """Asks a Worker Node's worker for a restart of the node's service, logging restart_reason_to_log; its fields are keywords. The
    RestartNodeSvcResponse answers it; reply_kind names the form of that answer.
    Example:
        request = RestartNodeSvcRequest(restart_reason_to_log="new settings")
        parse_message(request.to_json()).restart_reason_to_log, RestartNodeSvcRequest.reply_kind  # ('new settings', 'result')
    """
    reply_kind: str
    def __init__(self, *, restart_reason_to_log: str | None = None) -> None: ...
    meta_name: str


class RestartNodeSvcResponse(MVLResponse):
    """The answer to RestartNodeSvcRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(RestartNodeSvcResponse().to_json())
        type(reply).__name__, reply.op_result  # ('RestartNodeSvcResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ReplicateNodeRequest(MVLRequest):
    """Asks a Worker Node's worker for the replication of the node source_node_name (at source_node_dns); its fields are keywords. The
    ReplicateNodeResponse answers it; reply_kind names the form of that answer.
    Example:
        request = ReplicateNodeRequest(source_node_name="etl", source_node_dns="etl.example.com")
        parse_message(request.to_json()).source_node_dns, ReplicateNodeRequest.reply_kind  # ('etl.example.com', 'result')
    """
    reply_kind: str
    def __init__(self, *, source_node_name: str | None = None, source_node_dns: str | None = None, source_node_pem_data: str | None = None) -> None: ...
    meta_name: str


class ReplicateNodeResponse(MVLResponse):
    """The answer to ReplicateNodeRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(ReplicateNodeResponse().to_json())
        type(reply).__name__, reply.op_result  # ('ReplicateNodeResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class LoadRequest(MVLRequest):
    """Asks a Worker Node's worker for the load of conn_conf's data into the worker's worksheet, on the engine of eng_conf; its fields are keywords. The
    LoadResponse answers it; reply_kind names the form of that answer.
    Example:
        request = LoadRequest(conn_conf=DiskFileConnConf(file_path="data/customers.csv"), eng_conf=PandasEngConf())
        parse_message(request.to_json()).conn_conf.file_path, LoadRequest.reply_kind  # ('data/customers.csv', 'csv')
    """
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, eng_conf: EngConf | None = None, wbk_uuid: str | None = None) -> None: ...
    meta_name: str


class LoadResponse(MVLResponse):
    """The answer to LoadRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(LoadResponse().to_json())
        type(reply).__name__, reply.op_result  # ('LoadResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class RunStepsRequest(MVLRequest):
    """Asks a Worker Node's worker for the run of the steps of step_dict_list on the worker's worksheet; its fields are keywords. The
    RunStepsResponse answers it; reply_kind names the form of that answer.
    Example:
        request = RunStepsRequest(step_dict_list=[{"step_type": "DROP_COLUMN", "col_name": "b"}], reset_steps=True)
        parse_message(request.to_json()).reset_steps, RunStepsRequest.reply_kind  # (True, 'result')
    """
    reply_kind: str
    def __init__(self, *, step_dict_list: list[dict[str, Any]] | None = None, reset_steps: bool = False) -> None: ...
    meta_name: str


class RunStepsResponse(MVLResponse):
    """The answer to RunStepsRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(RunStepsResponse().to_json())
        type(reply).__name__, reply.op_result  # ('RunStepsResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ProfileWBKRequest(MVLRequest):
    """Asks a Worker Node's worker for a profile of the worker's worksheet titled title; its fields are keywords. The
    ProfileWBKResponse answers it; reply_kind names the form of that answer.
    Example:
        request = ProfileWBKRequest(profile_uuid="p-1", title="customers")
        parse_message(request.to_json()).title, ProfileWBKRequest.reply_kind  # ('customers', 'result')
    """
    reply_kind: str
    def __init__(self, *, profile_uuid: str | None = None, title: str | None = None, compare_to_original: bool = False) -> None: ...
    meta_name: str


class ProfileWBKResponse(MVLResponse):
    """The answer to ProfileWBKRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(ProfileWBKResponse().to_json())
        type(reply).__name__, reply.op_result  # ('ProfileWBKResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class GetWBKStateRequest(MVLRequest):
    """Asks a Worker Node's worker for whether the worker's worksheet is busy, and its steps; its fields are keywords. The
    GetWBKStateResponse answers it; reply_kind names the form of that answer.
    Example:
        request = GetWBKStateRequest(wait_for_free_sec=30)
        parse_message(request.to_json()).wait_for_free_sec, GetWBKStateRequest.reply_kind  # (30, 'typed')
    """
    reply_kind: str
    def __init__(self, *, wait_for_free_sec: int = 600) -> None: ...
    meta_name: str


class GetWBKStateResponse(MVLResponse):
    """The answer to GetWBKStateRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "GetWBKState"}, "busy": false, "step_dict_list": []}')
        type(reply).__name__, reply.busy  # ('GetWBKStateResponse', False)
    """
    def __init__(self, op_result: OPResult | None = None, *, busy: bool | None = None, step_dict_list: list[dict[str, Any]] | None = None) -> None: ...
    meta_name: str


class GetDFRequest(MVLRequest):
    """Asks a Worker Node's worker for the worker's present data as CSV; its fields are keywords. The
    GetDFResponse answers it; reply_kind names the form of that answer.
    Example:
        GetDFRequest().to_json()  # '{"meta": {"meta_type": "Request", "meta_name": "GetDF"}}'
        GetDFRequest.reply_kind  # 'csv'
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class GetDFResponse(MVLResponse):
    """The answer to GetDFRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(GetDFResponse().to_json())
        type(reply).__name__, reply.op_result  # ('GetDFResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class ExportDataRequest(MVLRequest):
    """Asks a Worker Node's worker for the export of the worker's data to conn_conf; its fields are keywords. The
    ExportDataResponse answers it; reply_kind names the form of that answer.
    Example:
        request = ExportDataRequest(conn_conf=S3ConnConf(s3_bucket="sales", s3_key="out/customers.csv"))
        parse_message(request.to_json()).conn_conf.s3_key, ExportDataRequest.reply_kind  # ('out/customers.csv', 'result')
    """
    reply_kind: str
    def __init__(self, *, source_conn_conf: ConnConf | None = None, conn_conf: ConnConf | None = None, eng_conf: EngConf | None = None, step_dict_list: list[dict[str, Any]] | None = None) -> None: ...
    meta_name: str


class ExportDataResponse(MVLResponse):
    """The answer to ExportDataRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(ExportDataResponse().to_json())
        type(reply).__name__, reply.op_result  # ('ExportDataResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class StartExtSvcRequest(MVLRequest):
    """Asks a Worker Node's worker for the start of the service svc_name on the node, and its port; its fields are keywords. The
    StartExtSvcResponse answers it; reply_kind names the form of that answer.
    Example:
        request = StartExtSvcRequest(svc_name="mlflow", port=5000)
        parse_message(request.to_json()).svc_name, StartExtSvcRequest.reply_kind  # ('mlflow', 'typed')
    """
    reply_kind: str
    def __init__(self, *, svc_name: str | None = None, port: int | None = None, dark_mode: bool = True, auto_start_after_failure: bool = False, singleton_service_per_node: bool = True, additional_start_args: Any = None) -> None: ...
    meta_name: str


class StartExtSvcResponse(MVLResponse):
    """The answer to StartExtSvcRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "StartExtSvc"}, "port": 5000}')
        type(reply).__name__, reply.port  # ('StartExtSvcResponse', 5000)
    """
    def __init__(self, op_result: OPResult | None = None, *, port: int | None = None) -> None: ...
    meta_name: str


class XLImportRequest(MVLRequest):
    """Asks a Worker Node's worker for the translation of the Excel workbook file_name into steps; its fields are keywords. The
    XLImportResponse answers it; reply_kind names the form of that answer.
    Example:
        request = XLImportRequest(file_name="model.xlsx")
        parse_message(request.to_json()).file_name, XLImportRequest.reply_kind  # ('model.xlsx', 'typed')
    """
    reply_kind: str
    def __init__(self, *, file_name: str | None = None) -> None: ...
    meta_name: str


class XLImportResponse(MVLResponse):
    """The answer to XLImportRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "XLImport"}, "dp_content": "Drop_Column(col[b])", "dp_err_warning": null}')
        type(reply).__name__, reply.dp_content  # ('XLImportResponse', 'Drop_Column(col[b])')
    """
    def __init__(self, op_result: OPResult | None = None, *, dp_content: str | None = None, dp_err_warning: str | None = None) -> None: ...
    meta_name: str


class XLModelRequest(MVLRequest):
    """Asks a Worker Node's worker for an Excel model of the model configuration model_conf_path; its fields are keywords. The
    XLModelResponse answers it; reply_kind names the form of that answer.
    Example:
        request = XLModelRequest(model_conf_path="/home/ubuntu/model_cache/churn.json", xl_name="churn", num_rows=100)
        parse_message(request.to_json()).xl_name, XLModelRequest.reply_kind  # ('churn', 'typed')
    """
    reply_kind: str
    def __init__(self, *, model_conf_path: str | None = None, xl_name: str | None = None, num_rows: int | None = None) -> None: ...
    meta_name: str


class XLModelResponse(MVLResponse):
    """The answer to XLModelRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "XLModel"}, "xl_path": "/home/ubuntu/models/churn.xlsx"}')
        type(reply).__name__, reply.xl_path  # ('XLModelResponse', '/home/ubuntu/models/churn.xlsx')
    """
    def __init__(self, op_result: OPResult | None = None, *, xl_path: str | None = None) -> None: ...
    meta_name: str


class CreateModelRequest(MVLRequest):
    """Asks a Worker Node's worker for the build of the model model_config describes; its fields are keywords. The
    CreateModelResponse answers it; reply_kind names the form of that answer.
    Example:
        request = CreateModelRequest(model_config=ModelConfig(model_name="churn"))
        parse_message(request.to_json()).model_config.model_name, CreateModelRequest.reply_kind  # ('churn', 'typed')
    """
    reply_kind: str
    def __init__(self, *, model_config: ModelConfig | None = None, status_check: bool = False) -> None: ...
    meta_name: str


class CreateModelResponse(MVLResponse):
    """The answer to CreateModelRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "CreateModel"}, "model_config": {"model_name": "churn", "state": "DONE"}}')
        type(reply).__name__, reply.model_config.state  # ('CreateModelResponse', 'DONE')
    """
    def __init__(self, op_result: OPResult | None = None, *, model_config: ModelConfig | None = None) -> None: ...
    meta_name: str


class RegisterModelRequest(MVLRequest):
    """Asks a Worker Node's worker for the registration of the model in model_dir; its fields are keywords. The
    RegisterModelResponse answers it; reply_kind names the form of that answer.
    Example:
        request = RegisterModelRequest(model_dir="/home/ubuntu/models/churn")
        parse_message(request.to_json()).model_dir, RegisterModelRequest.reply_kind  # ('/home/ubuntu/models/churn', 'result')
    """
    reply_kind: str
    def __init__(self, *, model_dir: str | None = None) -> None: ...
    meta_name: str


class RegisterModelResponse(MVLResponse):
    """The answer to RegisterModelRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(RegisterModelResponse().to_json())
        type(reply).__name__, reply.op_result  # ('RegisterModelResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class SearchModelsRequest(MVLRequest):
    """Asks a Worker Node's worker for the registered models a filter matches; its fields are keywords. The
    SearchModelsResponse answers it; reply_kind names the form of that answer.
    Example:
        request = SearchModelsRequest(mlflow_tracking_uri="http://localhost:5000", max_results=10)
        parse_message(request.to_json()).max_results, SearchModelsRequest.reply_kind  # (10, 'typed')
    """
    reply_kind: str
    def __init__(self, *, mlflow_tracking_uri: str | None = None, filter_string_b64: str | None = None, max_results: int = 100) -> None: ...
    meta_name: str


class SearchModelsResponse(MVLResponse):
    """The answer to SearchModelsRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "SearchModels"}, "model_search_results": {"model_list": [{"name": "churn"}]}}')
        type(reply).__name__, reply.model_search_results.model_list  # ('SearchModelsResponse', [{'name': 'churn'}])
    """
    def __init__(self, op_result: OPResult | None = None, *, model_search_results: ModelSearchResults | None = None) -> None: ...
    meta_name: str


class GetFileStatusRequest(MVLRequest):
    """Asks a Worker Node's worker for the FileStatus of the node's files under node_path_list; its fields are keywords. The
    GetFileStatusResponse answers it; reply_kind names the form of that answer.
    Example:
        request = GetFileStatusRequest(node_path_list=["/home/ubuntu/up"], recursive=True)
        parse_message(request.to_json()).node_path_list, GetFileStatusRequest.reply_kind  # (['/home/ubuntu/up'], 'typed')
    """
    reply_kind: str
    def __init__(self, *, node_path_list: list[str] | None = None, recursive: bool = False) -> None: ...
    meta_name: str


class GetFileStatusResponse(MVLResponse):
    """The answer to GetFileStatusRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "GetFileStatus"}, "file_status_list": [{"file_path": "/home/ubuntu/up/a.csv", "file_size": 10, "file_epoch": 1.5}]}')
        type(reply).__name__, reply.file_status_list[0].file_size  # ('GetFileStatusResponse', 10)
    """
    def __init__(self, op_result: OPResult | None = None, *, file_status_list: list[FileStatus] | None = None) -> None: ...
    meta_name: str


class GetObjectStorageMetaRequest(MVLRequest):
    """Asks a Worker Node's worker for the object store listing under prefix of conn_conf; its fields are keywords. The
    GetObjectStorageMetaResponse answers it; reply_kind names the form of that answer.
    Example:
        request = GetObjectStorageMetaRequest(conn_conf=S3ConnConf(s3_bucket="sales"), prefix="2024/")
        parse_message(request.to_json()).prefix, GetObjectStorageMetaRequest.reply_kind  # ('2024/', 'typed')
    """
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, prefix: str | None = None) -> None: ...
    meta_name: str


class GetObjectStorageMetaResponse(MVLResponse):
    """The answer to GetObjectStorageMetaRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message('{"meta": {"meta_type": "Response", "meta_name": "GetObjectStorageMeta"}, "meta_list": [{"key": "2024/a.csv", "name": "a.csv", "prefix": "2024/", "is_folder": false, "level": 0}]}')
        type(reply).__name__, reply.meta_list[0].name  # ('GetObjectStorageMetaResponse', 'a.csv')
    """
    def __init__(self, op_result: OPResult | None = None, *, meta_list: list[ObjectStorageMeta] | None = None) -> None: ...
    meta_name: str


class UploadFilesRequest(MVLRequest):
    """Asks a Worker Node's worker for the start of a stream of files to the node; its fields are keywords. The
    UploadFilesResponse answers it; reply_kind names the form of that answer.
    Example:
        UploadFilesRequest().to_json()  # '{"meta": {"meta_type": "Request", "meta_name": "UploadFiles"}}'
        UploadFilesRequest.reply_kind  # 'stream_to_node'
    """
    reply_kind: str
    def __init__(self) -> None: ...
    meta_name: str


class UploadFilesResponse(MVLResponse):
    """The answer to UploadFilesRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(UploadFilesResponse().to_json())
        type(reply).__name__, reply.op_result  # ('UploadFilesResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class UploadFilesToCloudRequest(MVLRequest):
    """Asks a Worker Node's worker for the start of a stream of files the node puts into conn_conf's bucket; its fields are keywords. The
    UploadFilesToCloudResponse answers it; reply_kind names the form of that answer.
    Example:
        request = UploadFilesToCloudRequest(conn_conf=S3ConnConf(s3_bucket="sales"))
        parse_message(request.to_json()).conn_conf.s3_bucket, UploadFilesToCloudRequest.reply_kind  # ('sales', 'stream_to_node')
    """
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None) -> None: ...
    meta_name: str


class UploadFilesToCloudResponse(MVLResponse):
    """The answer to UploadFilesToCloudRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(UploadFilesToCloudResponse().to_json())
        type(reply).__name__, reply.op_result  # ('UploadFilesToCloudResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class DownloadFilesRequest(MVLRequest):
    """Asks a Worker Node's worker for the start of a stream of the node's files under node_path_list; its fields are keywords. The
    DownloadFilesResponse answers it; reply_kind names the form of that answer.
    Example:
        request = DownloadFilesRequest(node_path_list=["/home/ubuntu/up"], recursive=True)
        parse_message(request.to_json()).recursive, DownloadFilesRequest.reply_kind  # (True, 'stream_to_app')
    """
    reply_kind: str
    def __init__(self, *, node_path_list: list[str] | None = None, recursive: bool = False) -> None: ...
    meta_name: str


class DownloadFilesResponse(MVLResponse):
    """The answer to DownloadFilesRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(DownloadFilesResponse().to_json())
        type(reply).__name__, reply.op_result  # ('DownloadFilesResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class CopyFilesRequest(MVLRequest):
    """Asks a Worker Node's worker for a copy of the node's files into another folder of the node; its fields are keywords. The
    CopyFilesResponse answers it; reply_kind names the form of that answer.
    Example:
        request = CopyFilesRequest(source_path_list=["/home/ubuntu/up/a.csv"], target_dir_path="/home/ubuntu/copy")
        parse_message(request.to_json()).target_dir_path, CopyFilesRequest.reply_kind  # ('/home/ubuntu/copy', 'result')
    """
    reply_kind: str
    def __init__(self, *, source_path_list: list[str] | None = None, target_dir_path: str | None = None, source_path_to_cut: str | None = None) -> None: ...
    meta_name: str


class CopyFilesResponse(MVLResponse):
    """The answer to CopyFilesRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(CopyFilesResponse().to_json())
        type(reply).__name__, reply.op_result  # ('CopyFilesResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


class UploadNodeFilesToCloudRequest(MVLRequest):
    """Asks a Worker Node's worker for the upload of the node's files into conn_conf's bucket; its fields are keywords. The
    UploadNodeFilesToCloudResponse answers it; reply_kind names the form of that answer.
    Example:
        request = UploadNodeFilesToCloudRequest(conn_conf=S3ConnConf(s3_bucket="sales"), source_path_list=["/home/ubuntu/up/a.csv"], target_dir_path="2025/")
        parse_message(request.to_json()).target_dir_path, UploadNodeFilesToCloudRequest.reply_kind  # ('2025/', 'result')
    """
    reply_kind: str
    def __init__(self, *, conn_conf: ConnConf | None = None, source_path_list: list[str] | None = None, target_dir_path: str | None = None, source_path_to_cut: str | None = None) -> None: ...
    meta_name: str


class UploadNodeFilesToCloudResponse(MVLResponse):
    """The answer to UploadNodeFilesToCloudRequest: op_result (from the reply's footer, which the
    client reads; parse_message reads the body alone) and its fields.
    Example:
        reply = parse_message(UploadNodeFilesToCloudResponse().to_json())
        type(reply).__name__, reply.op_result  # ('UploadNodeFilesToCloudResponse', None)
    """
    def __init__(self, op_result: OPResult | None = None) -> None: ...
    meta_name: str


def parse_message(obj: Any) -> Any:
    """The request or response a message names in its "meta" (obj: its JSON text or decoded dict).
    Raises ValueError for a missing or unknown meta.
    Example:
        message = PingRequest().to_json()
        type(parse_message(message))  # PingRequest
    """
