"""Types of the public interface where a function's built form carries no
annotation, and the instance fields of the classes users read: stubgen.py
puts them into the stubs. Keys are "<module>.<qualified name>"; a function's
entry maps parameter names ("*args", "**kwargs" for those) and "return" to
type texts, written as in the stub (the names they need under "imports",
module-private helpers under "prelude"); a property's setter takes "value".
Whatever the interfaces leave untyped stays Any."""
FRAME_T = "_FrameT"  # the frame a step or sample is given is the kind it gets back
FRAME = "_Frame"  # a frame of any engine (stubgen.FRAMES)

# The choices a user types, as a checker reads them: a stub narrows what a checker accepts, never what
# the call accepts at run time (a sampling method in any case, an unknown one as "ALL").
SAMPLING_METHOD = "_SamplingMethod"
CHOICES = {
    SAMPLING_METHOD: 'Literal["TOP", "BOTTOM", "RANDOM", "ALL", "top", "bottom", "random", "all"]',
    # HANDLE_MISSING's techniques, compared exactly
    "_MissingTechnique": 'Literal["delete", "custom", "minimum", "average", "maximum", "polynomial"]',
    # JOIN's techniques, lower-cased before use
    "_JoinTechnique": 'Literal["Left", "Right", "Inner", "Outer", "Cross", "left", "right", "inner", "outer", '
                      '"cross"]',
    # CHANGE_COLUMN_TYPE's type names
    "_ColumnType": 'Literal["Text", "String", "Integer", "Decimal", "Double", "Date Time", "DateTime", "Boolean"]',
}


def choices(*names):
    """The prelude lines that define the named choices."""
    return [f"{n}: TypeAlias = {CHOICES[n]}" for n in names]


_OPT_TEXT = "str | None"
_OPT_BOOL = "bool | None"
_OPT_INT = "int | None"

TABLE = {
    "imports": {
        "wrangle": ["from typing import TypeVar", "from typing import Literal", "from typing import TypeAlias",
                    "from moravelcore.steps import Step",
                    "from moravelcore.base_def import MVLEng"],
        "wbkm": ["import logging", "import numpy as _numpy", "import pandas as _pandas", "from typing import Literal",
                 "from typing import TypeAlias", "from moravelcore.sky_def import SkyNode",
                 "from moravelcore.sky_node import CloudManager", "from moravelcore.sock_client import WebSocketClient",
                 "from moravelcore.gateway_manager import GatewayManager", "from moravelcore.disk_file import DiskFile",
                 "from moravelcore.req_base import ConnConf, EngConf", "from moravelcore.wrangle import WrangleC",
                 "from moravelcore.wbk import ColStats, SamplingSettings, Worksheet",
                 "from moravelcore.util import MVLTimer", "from moravelcore.steps import Step",
                 "from moravelcore.base_def import OPResult"],
        "wbk": ["import datetime as _datetime", "from typing import Any", "from moravelcore.req_base import ConnConf, EngConf",
                "from moravelcore.steps import Step"],
        "xfer_mgr": ["from collections.abc import Callable", "from typing import Any", "from moravelcore.gateway_manager import GatewayManager",
                     "from moravelcore.req_base import ConnConf", "from moravelcore.sky_def import SkyNode"],
        "runflow": ["import logging", "import pandas as _pandas", "from typing import Any", "from typing import Literal",
                    "from typing import TypeAlias", "from typing import overload",
                    "from moravelcore.wbkm import WorksheetManager", "from moravelcore.base_def import MVLEng",
                    "from moravelcore.req_def import CreateModelResponse, ModelConfig, ModelSearchResults"],
        "steps": ["from moravelcore.req_base import ConnConf", "from moravelcore.req_def import ModelConfig"],
        "xfer_handler": ["from collections.abc import Callable", "from typing import Any",
                         "from moravelcore.req_base import ConnConf, MVLRequest, S3ConnConf",
                         "from moravelcore.req_def import FileStatus", "from moravelcore.sock_client import WebSocketClient"],
        "account_manager": ["from moravelcore.base_def import OPResult",
                            "from moravelcore.sky_def import AWSCloudAuth, CloudAuth, CloudRegionDef"],
        "cred_token": ["import datetime as _datetime"],
        "team_conf": ["from moravelcore.base_conf import BaseConf", "from moravelcore.sky_def import CloudAuth, CloudRegionDef"],
        "req_def": ["import datetime as _datetime", "from typing import Any, Self",
                    "from moravelcore.base_def import OPResult", "from moravelcore.req_base import ConnConf, EngConf"],
        "req_base": ["from typing import Any, Self", "from typing import TypeVar",
                     "from moravelcore.base_def import MVLConn, MVLEng, OPResult"],
        "base_conf": ["import logging", "from typing import Any"],
        "sock_client": ["import logging", "import pandas as _pandas", "from collections.abc import Callable",
                        "from typing import Any", "from moravelcore.sky_def import SkyNode",
                        "from moravelcore.base_def import OPResult"],
    },
    "prelude": {
        "wrangle": [f'{FRAME_T} = TypeVar("{FRAME_T}")', *choices(SAMPLING_METHOD)],
        "wbkm": choices(SAMPLING_METHOD),
        "runflow": choices(SAMPLING_METHOD, "_MissingTechnique", "_JoinTechnique", "_ColumnType"),
        "req_base": ['_ConnConfT = TypeVar("_ConnConfT", bound="ConnConf")'],
    },
    # several signatures of one function, each a form of argument and what it gives
    "overloads": {
        # the configuration itself back; a dict, or the JSON text of a connection file, made into one
        # (a blank text gives None, which a checker is not told: a file read is never blank)
        "req_base.ConnConfFactory.create_or_get": ["(value: _ConnConfT) -> _ConnConfT", "(value: None) -> None",
                                                   "(value: dict[str, Any] | str) -> ConnConf"],
    },
    "fields": {
        "wbkm.WorksheetManager": {
            "logger": "logging.LoggerAdapter[logging.Logger]", "running_on_node": "bool", "wbk": "Worksheet",
            "node": "SkyNode | None", "gateway_manager": "GatewayManager", "sock_client": "WebSocketClient | None",
            "disk_file": "DiskFile", "timer": "MVLTimer", "worker_uuid": _OPT_TEXT, "tab_name": _OPT_TEXT,
        },
        "wbk.Worksheet": {
            # a frame of any engine; absent only once the worksheet is deleted
            "wbk_uuid": "str", "activity_log_list": "list[ActivityLog]", "df": FRAME, "original_df": FRAME,
            "keep_original_df": "bool", "step_list": "list[Step]", "col_view_stat_list": "list[ColViewStat]",
            "export_data_step": "Step | None", "build_model_step": "Step | None",
            "sampling_settings": "SamplingSettings | None",
        },
        "base_def.OPResult": {"worker_uuid": _OPT_TEXT, "status": "str", "msg": _OPT_TEXT, "details": _OPT_TEXT,
                              "error_code": "OPResultErrorCode | None"},
        "sock_client.WebSocketClient": {
            "uuid": "str", "node": "SkyNode", "logger": "logging.LoggerAdapter[logging.Logger]",
            "ping_last_result_sec": "float", "log_websocket_traffic_kb": "float", "worker_id": "int",
            "client_timeout_sec": "float | None", "webs": "Any", "multi_part_app_to_node": "bool",
            "multi_part_node_to_app": "bool", "multi_part_node_to_app_receive_handler": "Callable[..., Any] | None",
        },
        **{f"req_base.{c}": {"conn_type": "MVLConn | None", "file_path": _OPT_TEXT, "sampling_method": _OPT_TEXT,
                             "sample_size": "int | None"} for c in ("DiskFileConnConf", "NodeFileConnConf")},
        "req_base.S3ConnConf": {"conn_type": "MVLConn | None", "aws_region": _OPT_TEXT,
                                "aws_access_key_id": _OPT_TEXT, "aws_secret_access_key": _OPT_TEXT,
                                "s3_bucket": _OPT_TEXT, "s3_key": _OPT_TEXT, "sampling_method": _OPT_TEXT,
                                "sample_size": "int | None"},
        "req_base.ConnConf": {"conn_type": "MVLConn | None"},
        "req_base.InMemoryConnConf": {"conn_type": "MVLConn | None", "df": f"{FRAME} | None"},
        "req_base.EngConf": {"engine": "MVLEng | None"},
        "req_base.MVLResponse": {"op_result": "OPResult | None"},
        "wbk.ActivityLog": {"log_time": "_datetime.datetime", "activity_state": "ActivityState",
                            "activity_text": _OPT_TEXT, "activity_type": "ActivityType",
                            "activity_username": _OPT_TEXT},
        "wbk.ColViewStat": {"col_name": _OPT_TEXT, "view_index": "int | None", "is_hidden": "bool",
                            "is_selected": "bool", "width": "int", "select_order": "int"},
        "wbk.SamplingSettings": {"sampling_technique": _OPT_TEXT, "engine": "MVLEng | None",
                                 "total_rows": "int | None", "total_size_in_bytes": "int | None",
                                 "sample_size_app": "int | None", "sample_size_node": "int | None",
                                 "sample_size_app_percentage": "int", "run_steps_only_on_cloud": "bool"},
        "wbk.ColStats": {"col_name": "str", "stats": "Any", "hist_values": "Any", "bin_edges": "Any",
                         "is_boolean_field": "bool"},
        # a step as it is used: its kind and map set (a bare Step() is the blank create_from_dict fills);
        # the keys are StepParam members or their texts, which are the same keys
        "steps.Step": {"step_type": "StepType", "step_params": "dict[str, Any]", "run_on_node": _OPT_BOOL},
        "runflow.DataPipelineInternal": {
            "logger": "logging.Logger | logging.LoggerAdapter[logging.Logger]", "wbkm": "WorksheetManager | None",
            "active_node_config_dict": "dict[Any, Any] | None",
            "create_model_response": "CreateModelResponse | None", "using_node": "bool",
        },
        "xfer_mgr.FileTransferDef": {
            "source_conn_conf": "ConnConf", "source_node": "SkyNode | None", "target_conn_conf": "ConnConf",
            "target_node": "SkyNode | None", "source_path_list": "list[str]", "target_dir_path": "str",
            "source_path_to_cut": _OPT_TEXT, "skip_unmodified_files": "bool",
            "file_transfer_type": "FileTransferType | None",
        },
    },
    "attrs": {},
    # (module, qualified names, types of their parameters)
    "rules": [
        # a formula function's column-wise twin: the engine's name and the frame's row count first
        ("wrangle2", r"WrangleC2\.mvl_\w+_fast", {"engine": "str", "row_count": "int"}),
        # the fields of the requests and responses, named alike in every message
        ("req_def", r"\w+(Request|Response)\.__init__", {
            "op_result": "OPResult | None",
            **{k: "str | None" for k in (
                "worker_uuid", "restart_reason_to_log", "source_node_name", "source_node_dns", "source_node_pem_data",
                "wbk_uuid", "profile_uuid", "title", "svc_name", "file_name", "model_conf_path", "xl_name", "xl_path",
                "dp_content", "dp_err_warning", "model_dir", "mlflow_tracking_uri", "filter_string_b64", "prefix",
                "target_dir_path", "source_path_to_cut", "node_version", "moravel_log", "moravel_audit_log")},
            **{k: "int | None" for k in ("worker_id", "port", "num_rows")},
            **{k: "int" for k in ("log_size_mb", "wait_for_free_sec", "max_results")},
            **{k: "list[str] | None" for k in ("node_path_list", "source_path_list")},
            "worker_id_list": "list[int] | None", "step_dict_list": "list[dict[str, Any]] | None",
            "conn_conf": "ConnConf | None", "source_conn_conf": "ConnConf | None", "eng_conf": "EngConf | None",
            "model_config": "ModelConfig | None", "model_search_results": "ModelSearchResults | None",
            "file_status_list": "list[FileStatus] | None", "meta_list": "list[ObjectStorageMeta] | None",
            "busy": "bool | None", "system_stat": "dict[str, Any] | None"}),
        # what a transfer handler is built with besides its base's arguments
        ("xfer_handler", r"\w+XferHandler\.__init__", {"sock_client": "WebSocketClient", "source_conn_conf": "ConnConf",
                                                       "target_conn_conf": "ConnConf"}),
    ],
    # what a stub must say of a module's own design
    "ignores": {
        # the subclass names its third parameter for what it accepts, as the module does
        "account_manager.AWSIAMManager.get_group_policy_resource_uri":
            "pyright: ignore[reportIncompatibleMethodOverride]",
    },
}

_WRANGLE = {
    "WrangleC.get_eng": {"df": FRAME, "return": "MVLEng"},
    "WrangleC.populate_arr_f": {"return": "None"},
    "WrangleC.populate_arr_udf_related": {"return": "None"},
    "WrangleC.run_step": {"df": FRAME_T, "step": "Step", "return": FRAME_T},
    "WrangleC.remove_indents": {"return": "str"},
    "WrangleC.sample": {"df": FRAME_T, "sampling_method": f"{SAMPLING_METHOD} | None", "sample_size": "int | None",
                        "return": FRAME_T},
    "WrangleC.register_udf_code": {"udf": "str", "return": "None"},
    "WrangleC.get_registered_udf_code_list": {"return": "list[str]"},
    "WrangleC.reset_registered_udf_code_list": {"return": "None"},
    "WrangleC.get_udf_code": {"return": "str"},
    "WrangleC.delete_udf": {"return": "bool"},
    "WrangleC.validate_udf": {"return": "str"},
    "WrangleC.save_udf": {"return": "None"},
    "WrangleC.has_node_only_step": {"step_list": "list[Step]", "return": "bool"},
    "WrangleC.analyze_node_sync_steps": {"current_steps_list": "list[Step]", "new_steps_list": "list[Step]",
                                         "return": "tuple[bool, bool, bool]"},
}

_WBKM = {
    "WorksheetManager.__init__": {"wbk": "Worksheet | None", "node": "SkyNode | None",
                                  "cloud_manager": "CloudManager | None", "running_on_node": "bool",
                                  "sampling_settings": "SamplingSettings | None"},
    "WorksheetManager.create_worksheet": {"return": "Worksheet"},
    "WorksheetManager.delete": {"return": "None"},
    "WorksheetManager.load_df": {"df": FRAME, "load_step": "Step | None", "return": "None"},
    "WorksheetManager.update_df": {"df": FRAME, "return": "None"},
    "WorksheetManager.update_steps": {"new_step_list": "list[Step]", "return": "None"},
    "WorksheetManager.reset_col_view_stat_list": {"return": "None"},
    "WorksheetManager.refresh_col_view_stat": {"return": "None"},
    "WorksheetManager.reorder_col_view_index": {"return": "None"},
    "WorksheetManager.has_others_comment_in_activities": {"return": "bool"},
    "WorksheetManager.add_sys_log_loading_success": {"success_log_message": "str", "return": "None"},
    "WorksheetManager.add_sys_log_success": {"success_log_message": "str", "return": "None"},
    "WorksheetManager.add_sys_log_err": {"err_log_message": "str", "return": "None"},
    "WorksheetManager.add_comment": {"comment_text": "str", "return": "None"},
    "WorksheetManager.success": {"msg": _OPT_TEXT, "details": _OPT_TEXT, "return": "OPResult"},
    "WorksheetManager.error": {"msg": _OPT_TEXT, "details": _OPT_TEXT, "return": "OPResult"},
    "WorksheetManager.run_step": {"step": "Step", "dpc": "WrangleC | None", "record_step": "bool",
                                  "return": "OPResult"},
    "WorksheetManager.run_step_list": {"step_list": "list[Step]", "dpc": "WrangleC | None", "reset_steps": "bool",
                                       "record_step": "bool", "return": "list[OPResult]"},
    "WorksheetManager.run_step_list_on_node": {"step_list": "list[Step]", "reset_steps": "bool",
                                               "return": "OPResult"},
    "WorksheetManager.has_node_only_step": {"step_list": "list[Step]", "return": "bool"},
    "WorksheetManager.get_unique_values": {"col_name": "str", "rows_to_return": "int", "return": "Any"},
    "WorksheetManager.get_unique_values_count": {"col_name": "str", "return": "int"},
    "WorksheetManager.get_col_stats": {"col_name": "str", "return": "ColStats | None"},
    "WorksheetManager.load": {"conn_conf": "ConnConf | None", "node_eng_conf": "EngConf | None",
                              "encoding": _OPT_TEXT, "estimated_row_count": "int", "pool": "bool",
                              "return": "OPResult"},
    "WorksheetManager.reset_steps": {"return": "None"},
    "WorksheetManager.get_steps_dict": {"return": "list[dict[str, Any]]"},
    "WorksheetManager.get_steps_from_dict": {"step_dict_list": "list[dict[str, Any]] | None",
                                             "return": "list[Step]"},
    "WorksheetManager.export_to_xl": {"export_file_path": "str", "sampling_method": f"{SAMPLING_METHOD} | None",
                                      "sample_size": "int | None", "for_xl_prep": "bool", "return": "OPResult"},
    "WorksheetManager.export_to_csv": {"file_path": "str", "return": "OPResult"},
    "WorksheetManager.export_to_json": {"file_path": "str", "return": "OPResult"},
    "WorksheetManager.import_from_xl": {"import_file_path": "str",
                                        "return": "tuple[str | None, str | None, OPResult]"},
    "WorksheetManager.export_to_xl_model": {"model_conf_path": "str", "xl_path": "str", "num_rows": "int",
                                            "return": "tuple[str | None, OPResult]"},
    "WorksheetManager.process_dp_commands": {"dp_content": "str", "return": "tuple[list[Step], str]"},
    "WorksheetManager.create_profile": {"sock_client": "WebSocketClient", "profile_uuid": "str",
                                        "profile_title": "str", "compare_to_original": "bool",
                                        "return": "OPResult"},
    "WorksheetManager.save_wbk": {"dest_conn_conf": "ConnConf", "include_data": "bool", "return": "OPResult"},
    "WorksheetManager.save_wbk_simple": {"dest_conn_conf": "ConnConf", "include_data": "bool",
                                         "return": "OPResult"},
    "WorksheetManager.load_wbk": {"source_conn_conf": "ConnConf", "return": "OPResult"},
    "WorksheetManager.get_code_friendly_wbk_name": {"return": "str"},
}

_WBK = {
    "Worksheet.__init__": {"keep_original_df": "bool"},
    "Worksheet.create_from_dict": {"wbk_dict": "dict[Any, Any] | None", "return": "Worksheet"},
    "Worksheet.get_trimmed_wbk_for_json": {"return": "Worksheet"},
    "Worksheet.load_step": {"return": "Step | None"},
    "Worksheet.load_step_conn_conf": {"return": "ConnConf | None"},
    "Worksheet.secure_load_step": {"return": "None"},
    "Worksheet.busy": {"return": "bool"},
    "Worksheet.row_count": {"return": "int"},
    "Worksheet.load_df": {"df": FRAME, "load_step": "Step | None", "return": "None"},
    "Worksheet.delete": {"return": "None"},
    "Worksheet.update_col_view_stat_list_for_new_columns": {"return": "None"},
    "Worksheet.get_all_custom_code_to_review": {"return": "str"},
    "Worksheet.get_activity_text": {"use_markdown": "bool", "return": "str"},
}

_WBK.update({
    "ActivityLog.__init__": {"activity_state": "ActivityState", "activity_text": _OPT_TEXT,
                             "activity_type": "ActivityType", "username": _OPT_TEXT},
    "ActivityLog.create_from_dict": {"return": "ActivityLog"},
    "ActivityLog.belongs_to": {"username": _OPT_TEXT, "return": "bool"},
    "ActivityLog.is_comment": {"return": "bool"},
    "ActivityLog.is_sys_log": {"return": "bool"},
    "ColViewStat.__init__": {"col_name": _OPT_TEXT, "view_index": _OPT_INT, "width": "int", "select_order": "int"},
    "ColViewStat.create_from_dict": {"return": "ColViewStat"},
    "SamplingSettings.__init__": {"total_rows": _OPT_INT, "sample_size_app": _OPT_INT, "sample_size_node": _OPT_INT,
                                  "total_size_in_bytes": _OPT_INT, "sampling_technique": _OPT_TEXT,
                                  "engine": "MVLEng | None"},
    "SamplingSettings.create_from_dict": {"sampling_settings_dict": "dict[Any, Any] | None",
                                          "return": "SamplingSettings"},
    "SamplingSettings.create_empty": {"return": "SamplingSettings"},
    "SamplingSettings.initialize": {"return": "None"},
    "SamplingSettings.change_with_sampling_technique": {"sampling_technique": _OPT_TEXT, "return": "None"},
    "SamplingSettings.change_with_percentage": {"return": "None"},
    "SamplingSettings.change_with_sample_size_app": {"return": "None"},
    "SamplingSettings.change_with_sample_size_node": {"return": "None"},
    "SamplingSettings.create_eng_conf": {"return": "EngConf"},
})

_STEPS = {
    "Step.__init__": {"step_params": "dict[StepParam, Any] | dict[str, Any] | None"},
    "Step.validate_step": {"return": "None"},
    "Step.get_conn_conf": {"return": "ConnConf | None"},
    "Step.get_model_conf": {"return": "ModelConfig | None"},
}

_BASE_DEF = {
    # the six flags are optional booleans; status, msg, details, worker_uuid optional texts
    "OPResult.__init__": {**{k: _OPT_BOOL for k in ("unknown", "success", "warning", "error", "still_working",
                                                     "exc_info")},
                          **{k: _OPT_TEXT for k in ("status", "msg", "details", "worker_uuid")},
                          "error_code": "OPResultErrorCode | None"},
    "OPResult.success": {"return": "bool"},
    "OPResult.warning": {"return": "bool"},
    "OPResult.error": {"return": "bool"},
    "OPResult.still_working": {"return": "bool"},
    "OPResult.msgs": {"return": _OPT_TEXT},
    "OPResult.to_json": {"return": "str"},
    "OPResult.from_json": {"json_str": "str", "return": "OPResult"},
}

_XFER_MGR = {
    "FileTransferDef.__init__": {"source_conn_conf": "ConnConf", "source_node": "SkyNode | None",
                                 "target_conn_conf": "ConnConf", "target_node": "SkyNode | None",
                                 "source_path_list": "list[str]", "target_dir_path": "str",
                                 "source_path_to_cut": _OPT_TEXT, "skip_unmodified_files": "bool"},
    "FileTransferDef.source_text": {"return": "str"},
    "FileTransferDef.target_text": {"return": "str"},
    "FileTransferManager.__init__": {"gateway_manager": "GatewayManager", "file_transfer_def": "FileTransferDef",
                                     "on_file_package_transferred": "Callable[..., Any] | None"},
    "FileTransferManager.get_ready": {"return": "None"},
    "FileTransferManager.transfer": {"return": "None"},
}

_RUNFLOW = {
    "DataPipelineInternal.__init__": {"df": "_pandas.DataFrame | None",
                                      "logger": "logging.Logger | logging.LoggerAdapter[logging.Logger] | None"},
    **{f"DataPipelineInternal.{k}": {"return": "None"} for k in (
        "show_recorded_steps", "reset_recorded_steps", "run_recorded_steps", "terminate_active_node",
        "register_udf_code", "run_custom_code", "register_model", "kill_worker")},
    "DataPipelineInternal.delete_recorded_steps": {"return": "None"},
    "DataPipelineInternal.save_wbk": {"sampling_method": f"{SAMPLING_METHOD} | None", "sample_size": "int | None",
                                      "return": "None"},
    "DataPipelineInternal.setup_node": {"task_params": "dict[str, Any]", "return": "dict[str, Any]"},
    "DataPipelineInternal.terminate_node": {"return": "None"},
    "DataPipelineInternal.connect_to_existing_node": {"return": "None"},
    "DataPipelineInternal.load": {"conn_conf_file": _OPT_TEXT, "conn_conf_json": _OPT_TEXT, "engine": "str",
                                  "return": "None"},
    "DataPipelineInternal.save": {"conn_conf_file": _OPT_TEXT, "conn_conf_json": _OPT_TEXT, "timeout_min": "int",
                                  "return": "None"},
    "DataPipelineInternal.get_registered_udf_code_list": {"return": "list[str]"},
    "DataPipelineInternal.run_custom_sql": {"return": "None"},
    "DataPipelineInternal.build_model": {"model_conf_file": _OPT_TEXT, "model_conf_json": _OPT_TEXT,
                                         "timeout_min": "int", "return": "ModelConfig | None"},
    "DataPipelineInternal.find_model": {"return": "ModelSearchResults | None"},
    "DataPipelineInternal.predict": {"column_names": "list[str]", "return": "None"},
    "DataPipelineInternal.wait_until_wbk_is_free": {"timeout_min": "int", "return": "None"},
    "DataPipelineInternal.get_df_copy": {"timeout_min": "int", "return": "_pandas.DataFrame"},
    "DataPipelineInternal.get_eng": {"df": FRAME, "return": "MVLEng"},
    "DataPipelineInternal.run_step": {"record_step": "bool"},
    "DataPipelineInternal.get_wbk_activity_log": {"use_markdown": "bool"},
    **{f"DataPipelineInternal.{k}": {"return": "None"} for k in (
        "delete_columns", "rename_column", "change_column_type", "filter", "one_hot", "categorical_map",
        "split_column", "handle_missing", "sort_column", "group_by_column", "update_values", "run_formula", "join")},
    "DataPipelineInternal.join": {"conn_conf_file": _OPT_TEXT, "conn_conf_json": _OPT_TEXT,
                                  "right_wbk_name": _OPT_TEXT, "join_technique": "_JoinTechnique",
                                  "suffix_for_overlap": "str",
                                  "return": "None"},
    "DataPipelineInternal.delete_columns": {"column_list": "list[str]", "return": "None"},
    "DataPipelineInternal.handle_missing": {"technique": "_MissingTechnique", "column_list": "list[str]",
                                            "return": "None"},
    "DataPipelineInternal.sort_column": {"column_list": "list[str]", "ascending": "list[bool]", "return": "None"},
    "DataPipelineInternal.group_by_column": {"columns": "list[str]", "return": "None"},
    "DataPipelineInternal.change_column_type": {"column_type": "_ColumnType", "return": "None"},
}

_REQUEST = {"request": "MVLRequest"}
_SOCK_CLIENT = {
    "WebSocketClient.__init__": {"node": "SkyNode", "worker_id": "int | None", "client_timeout_sec": "float | None"},
    **{f"WebSocketClient.{k}": {"return": "None"} for k in ("reset_multi_part_state", "connect", "disconnect",
                                                             "api_stop_multipart_app_to_node")},
    "WebSocketClient.api_get_response": {**_REQUEST, "return": "MVLResponse"},
    "WebSocketClient.api_get_op_result": {**_REQUEST, "return": "OPResult"},
    "WebSocketClient.api_get_str": {**_REQUEST, "return": "tuple[str | None, OPResult]"},
    "WebSocketClient.api_get_df": {**_REQUEST, "return": "tuple[_pandas.DataFrame | None, OPResult]"},
    "WebSocketClient.api_start_multipart_app_to_node": {**_REQUEST, "return": "OPResult"},
    "WebSocketClient.api_start_multipart_node_to_app": {**_REQUEST, "return": "OPResult"},
    "WebSocketClient.api_send_multipart_app_to_node": {"message": "bytes | str",
                                                       "footer_dict": "dict[Any, Any] | None", "return": "None"},
    "WebSocketClient.api_upload_files": {"client_path_list": "list[str]", "node_dir_path": "str",
                                         "client_path_to_cut": _OPT_TEXT, "return": "None"},
    "WebSocketClient.api_download_files": {"node_path_list": "list[str]", "client_dir_path": "str",
                                           "node_path_to_cut": _OPT_TEXT, "return": "None"},
    "WebSocketClient.refresh_system_stat": {"return": "OPResult"},
}

_BASE_CONF = {
    "LogManager.get_logger": {"log_name": "str", "return": "logging.LoggerAdapter[logging.Logger]"},
    "LogManager.get_audit_logger": {"return": "logging.LoggerAdapter[logging.Logger]"},
    "ConfBase.get_default_config_file_path": {"return": "str"},
    "BaseConf.log_path": {"return": "str"},
    **{f"BaseConf.cloud__{k}": {"return": "int"} for k in (
        "upload_chunk_mb", "download_chunk_mb", "default_cpu_node_disk_size", "default_gpu_node_disk_size")},
    "BaseConf.cloud__default_config_index": {"return": _OPT_INT},
    "ConfBase.get_default_config_dir": {"return": "str"},
    "ConfBase.get_conf_file_name": {"return": "str"},
    "BaseConf.cloud_default_config": {"return": "dict[str, str] | None"},
    "BaseConf.cloud_latest_node_number": {"return": "int"},
    "BaseConf.increment_cloud_latest_node_number": {"return": "None"},
    "BaseConf.current_username": {"return": "str"},
    "BaseConf.container__registry_read_token": {"return": "str"},
    "BaseConf.sky_config_list": {"return": "list[dict[str, str]]"},
    "BaseConf.k8s_config_list": {"return": "list[K8sConfig]"},
    "BaseConf.append_k8s_config": {"k8s_config": "K8sConfig", "return": "None"},
    "BaseConf.sky_config_region": {"return": _OPT_TEXT},
    "BaseConf.set_default_sky_config_instance_profile_name": {"instance_profile_name": "str", "return": "None"},
    "BaseConf.add_sky_config": {"sky_conf_dict": "dict[str, Any]", "return": "None"},
    "BaseConf.add_sky_config_as_default": {"sky_conf_dict": "dict[str, Any]", "return": "None"},
    "BaseConf.team_config__refresh_interval_in_minutes": {"return": "int"},
    "BaseConf.team_config__hash_value": {"return": _OPT_TEXT},
    "BaseConf.team_config__last_check_date": {"return": "float | None"},
    **{f"BaseConf.cloud__{k}": {"return": "bool"} for k in (
        "always_wait_until_cloud_vendor_ready", "never_wait_until_cloud_vendor_ready",
        "auto_verify_mp_subscriptions")},
    "BaseConf.mlflow__db_conn_str": {"return": _OPT_TEXT},
    "BaseConf.mlflow__artifacts_uri": {"return": _OPT_TEXT},
    "BaseConf.proxy_enabled": {"return": "bool"},
    **{f"BaseConf.network__{k}": {"return": _OPT_TEXT} for k in (
        "proxy_host", "proxy_port", "proxy_user", "proxy_pwd", "proxy_custom_ssh", "aws_custom_vpc",
        "aws_custom_subnet")},
    "BaseConf.network__disable_ssl_check": {"return": "bool"},
    "BaseConf.apply_proxy_settings": {"return": "None"},
    "BaseConf.get_proxy_conf_tuple": {"return": "tuple[str | None, str | None]"},
    "BaseConf.get_proxy_conf_for_ssh": {"return": _OPT_TEXT},
    "BaseConf.debug_mode": {"return": "bool"},
    "BaseConf.development_settings__use_development_ami": {"return": "bool"},
    "BaseConf.development_settings__profiler_node_second": {"return": "int"},
    "BaseConf.development_settings__log_websocket_traffic_kb": {"return": "float"},
    **{f"BaseConf.aws_mp_verified__{k}": {"return": "bool"} for k in ("cpu_payg", "gpu_payg", "cpu_byol",
                                                                      "gpu_byol")},
    "BaseConf.container__engine": {"return": "str"},
    "BaseConf.cnt_eng": {"return": "str"},
}

_SAMPLING = {"sampling_method": _OPT_TEXT, "sample_size": "int | None"}
_REQ_BASE = {
    "ConnConf.__init__": {"conn_type": "MVLConn | None"},
    "ConnConf.friendly_desc": {"return": "str"},
    "ConnConf.friendly_long_desc": {"return": "str"},
    "ConnConf.to_dict": {"return": "dict[str, Any]"},
    "ConnConf.copy_secure": {"return": "Self"},
    "DiskFileConnConf.__init__": {"file_path": _OPT_TEXT, **_SAMPLING},
    "NodeFileConnConf.__init__": {"file_path": _OPT_TEXT, **_SAMPLING},
    "S3ConnConf.__init__": {**{k: _OPT_TEXT for k in ("aws_region", "aws_access_key_id", "aws_secret_access_key",
                                                      "s3_bucket", "s3_key")}, **_SAMPLING},
    "EngConf.__init__": {"engine": "MVLEng | None"},
    "EngConf.to_dict": {"return": "dict[str, str]"},
    "EngConfFactory.create": {"return": "EngConf"},
    "MVLRequest.name": {"return": "str"},
    "MVLRequest.to_dict": {"return": "dict[str, Any]"},
    "MVLRequest.to_json": {"return": "str"},
    "MVLRequest.from_dict": {"d": "dict[str, Any]", "return": "Self"},
    "MVLResponse.__init__": {"op_result": "OPResult | None"},
    "MVLResponse.name": {"return": "str"},
    "MVLResponse.to_dict": {"return": "dict[str, Any]"},
    "MVLResponse.to_json": {"return": "str"},
    "MVLResponse.from_dict": {"d": "dict[str, Any]", "return": "Self"},
}

_NODE = {"region": "CloudRegionDef", "auth": "CloudAuth | None", "username": _OPT_TEXT}
_SKY_NODE = {
    "NodeManager.launch_node": {**_NODE, "instance_type_def": "CloudInstanceTypeDef",
                                "instance_config": "CloudInstanceConfig", "return": "tuple[SkyNode | None, OPResult]"},
    "NodeManager.list_instances": {**_NODE, "return": "list[SkyNode]"},
    "NodeManager.start_node": {"region": "CloudRegionDef", "auth": "CloudAuth", "instance_id": "str",
                               "return": "None"},
    "NodeManager.stop_node": {"region": "CloudRegionDef", "auth": "CloudAuth", "instance_id": "str", "return": "None"},
    "NodeManager.terminate_node": {"region": "CloudRegionDef", "auth": "CloudAuth", "instance_id": "str",
                                   "return": "None"},
    "NodeManager.list_instance_templates": {"region": "CloudRegionDef", "auth": "CloudAuth",
                                            "return": "list[InstanceTemplate]"},
    **{f"CloudManager.{k}": {"return": "None"} for k in ("start_node", "stop_node", "terminate_node")},
    "CloudManager.list_instances": {"return": "list[SkyNode]"},
    "CloudManager.refresh_node_list": {"return": "None"},
    "SkyNodeManager.create_key_pair": {"region": "CloudRegionDef", "auth": "CloudAuth", "key_pair_name": "str",
                                       "username": _OPT_TEXT, "return": "tuple[str | None, OPResult]"},
    "SkyNodeManager.delete_key_pair": {"region": "CloudRegionDef", "auth": "CloudAuth", "key_pair_name": "str",
                                       "return": "None"},
}

_SKY_DEF = {
    "CloudRegionDef.is_local": {"return": "bool"},
    "CloudInstanceTypeDef.is_free_tier": {"return": "bool"},
    "SkyNode.is_free_tier": {"return": "bool"},
    "SkyNode.worker_count": {"return": "int"},
    "SkyNode.short_desc": {"return": "str"},
    "SkyNode.workers_count": {"return": _OPT_INT},
    "SkyNode.free_mem_bytes": {"return": _OPT_INT},
    "SkyNode.free_mem_gb": {"return": "float | None"},
    "SkyNode.total_mem_gb": {"return": "float | None"},
    "SkyNode.cpu_cores": {"return": _OPT_INT},
    "SkyNode.gpu_cores": {"return": _OPT_INT},
    "SkyNode.free_mem_percentage": {"return": _OPT_INT},
    "SkyNode.disk_total": {"return": _OPT_INT},
    "SkyNode.disk_free": {"return": _OPT_INT},
    "SkyNode.disk_free_percentage": {"return": "float | None"},
    "LocalTestSkyNode.total_mem_bytes": {"return": _OPT_INT},
    "CloudAuth.get_ready": {"return": "None"},
    **{f"AWSCloudAuth.{k}": {"return": _OPT_TEXT} for k in ("aws_access_key_id", "aws_secret_access_key",
                                                            "aws_session_token")},
    "MpSubscription.is_gpu": {"return": "bool"},
    "MpSubscription.get_instance_template_pay_type": {"return": "InstanceTemplatePayType | None"},
    "MpSubscription.get_processor_type_name": {"return": _OPT_TEXT},
    "InstanceTemplate.friendly_name": {"return": "str"},
    "InstanceTemplate.product_url": {"return": "str"},
}

_BASE_DEF.update({
    "Err.get_err_traceback": {"return": "str"},
    "Err.get_ex_details": {"ex": "BaseException | None", "return": "str"},
    "Err.print_err": {"e": "BaseException | None", "return": "None"},
    "Err.print_warning": {"return": "None"},
    "MVLEng.get_eng": {"df": FRAME, "return": "MVLEng"},
    "MVLEng.full_class_name": {"return": "str"},
    "MVLConnNames.get_name": {"conn_type": "MVLConn | str", "return": "str"},
    "MVLConnIcons.get_icon_path": {"conn_type": "MVLConn | str", "return": "str"},
    "MVLFileType.from_path": {"return": "MVLFileType | None"},
    "MVLCoreType.python_to_mvl_type": {"return": "str"},
})

_UTIL = {
    "OSHelper.is_windows": {"return": "bool"},
    "OSHelper.is_mac": {"return": "bool"},
    "OSHelper.is_linux": {"return": "bool"},
    "OSHelper.make_windows_file_hidden": {"path": "str", "return": "None"},
    "OSHelper.get_windows_build_number": {"return": _OPT_INT},
    "ObjectMetaTextUtil.split_to_prefix_and_name": {"key": "str", "return": "tuple[str, str]"},
    "ObjectMetaTextUtil.get_profile_name_from_arn": {"arn": _OPT_TEXT, "return": _OPT_TEXT},
    "ObjectMetaTextUtil.convert_s3_arn_to_s3_uri": {"arn": "str", "return": "str"},
    "ObjectMetaTextUtil.parse_s3_uri": {"uri": _OPT_TEXT, "return": "tuple[str | None, str | None]"},
    "CoreTextUtil.get_last_index_of": {"text": _OPT_TEXT, "sub": "str", "return": _OPT_INT},
    "CoreTextUtil.get_hashed_text": {"text": "str", "return": "str"},
    "MathUtil.to_percentage": {"part": "float | None", "whole": "float | None", "return": "float"},
    "MathUtil.calculate_with_percentage": {"total": "float", "percentage": "float", "return": "float"},
    "NumberUtil.round_number_to_readable_number": {"n": _OPT_INT, "return": _OPT_INT},
    "VersionUtil.parse_version": {"text": "str", "return": "tuple[int, int, int]"},
    "MVLTimer.start": {"return": "None"},
    "MVLTimer.seconds_passed": {"return": "float"},
}

_XFER_HANDLER = {
    "FileStatusLoader.load": {"path_list": "list[str]", "return": "list[FileStatus] | None"},
    "NodeFileStatusLoader.__init__": {"sock_client": "WebSocketClient"},
    "CloudFileStatusLoader.__init__": {"sock_client": "WebSocketClient", "conn_conf": "S3ConnConf"},
    "XferHandler.__init__": {"source_path_list": "list[str]",
                             "on_file_package_transferred": "Callable[[str, int], Any] | None",
                             "source_path_to_cut": _OPT_TEXT},
    "XferHandler.convert_source_paths_to_target_paths": {"return": "list[str]"},
    "XferHandler.load_source_file_status": {"return": "None"},
    "XferHandler.load_target_file_status": {"return": "None"},
    "XferHandler.transfer": {"return": "None"},
    "UploadXferHandler.create_api_request": {"return": "MVLRequest"},
}

_REGION_AUTH = {"region": "CloudRegionDef", "auth": "CloudAuth"}
_ACCOUNT_MANAGER = {
    "IAMManager.__init__": _REGION_AUTH,
    "IAMManager.create_group": {"return": "None"},
    "IAMManager.has_group": {"return": "bool"},
    "IAMManager.get_group_policy_resource_uri": {"return": _OPT_TEXT},
    "IAMManager.attach_group_policy": {"return": "None"},
    "IAMManager.create_user": {"return": "CloudUser"},
    "IAMManager.who_am_i": {"return": "tuple[CloudUser | None, OPResult]"},
    "IAMManager.get_user": {"return": "CloudUser | None"},
    "IAMManager.add_user_to_group": {"return": "None"},
    "IAMManager.get_groups_for_user": {"return": "list[str]"},
    "IAMManager.create_auth": {"return": "CloudAuth"},
    "IAMManager.get_default_admin_policies": {"return": "list[str]"},
    "IAMManager.get_default_user_policies": {"return": "list[str]"},
    "IAMManager.get_default_user_instance_profile_policies": {"return": "list[str]"},
    "IAMManager.instance_profile_exists": {"return": "bool"},
    "IAMManager.create_instance_profile": {"policy_arn_list": "list[str]", "return": "None"},
    "IAMManager.attach_policy_to_instance_profile": {"policy_arn_list": "list[str]", "return": "None"},
    "AWSIAMManager.get_group_policy_resource_arn": {"return": _OPT_TEXT},
    "AWSIAMManager.get_group_policy_resource_uri": {"return": _OPT_TEXT},
    "AccountManager.create_mvl_user": {**_REGION_AUTH, "return": "tuple[CloudUser | None, OPResult]"},
    "AccountManager.create_user_auth": {**_REGION_AUTH, "return": "tuple[AWSCloudAuth | None, OPResult]"},
    "AccountManager.who_am_i": {**_REGION_AUTH, "return": "tuple[CloudUser | None, OPResult]"},
    "AccountManager.get_user_team_config_resource_uri": {**_REGION_AUTH, "return": _OPT_TEXT},
    "AccountManager.get_my_instance_profile": {**_REGION_AUTH, "return": _OPT_TEXT},
}

_PORT_TUNNEL = {
    "PortTunnel.connect": {"return": "None"},
    "PortTunnel.disconnect": {"return": "None"},
    "PortTunnelManager.add_port_tunnel": {"return": "None"},
    "PortTunnelManager.remove_port_tunnel": {"instance_id": _OPT_TEXT, "svc_name": _OPT_TEXT, "return": "None"},
    "PortTunnelManager.disconnect_all_port_tunnels": {"return": "None"},
}

_HOST_FILES_MGR = {
    "InstanceFilesManager.get_instance_dir": {"return": "str"},
    "InstanceFilesManager.get_certificate_full_paths": {"return": "tuple[str, str, str]"},
    "InstanceFilesManager.save_certificates": {"return": "None"},
    "InstanceFilesManager.get_key_pair_pem_content": {"return": _OPT_TEXT},
    "InstanceFilesManager.delete_instance_dir": {"return": "None"},
    "InstanceFilesManager.save_ssh_connection_file": {"return": "str"},
}

_CRED_TOKEN = {
    "CredToken.__init__": {"expiration": "_datetime.datetime"},
    "CredToken.to_cloud_auth": {"return": "AWSCloudAuth"},
    "CredTokenService.__init__": _REGION_AUTH,
    "CredTokenService.get_cred_token": {"return": "tuple[OPResult, CredToken | None]"},
    "CredTokenManager.get_cred_token": {**_REGION_AUTH, "return": "tuple[OPResult, CredToken | None]"},
}

_RUNTIME_HELPER = {
    "RuntimeHelper.get_all_images_tags": {"return": "list[list[str]]"},
    "RuntimeHelper.get_image_tags": {"app_version": "str"},
}

_TEAM_CONF = {
    "TeamConfCloudManager.__init__": _REGION_AUTH,
    "TeamConfCloudManager.get_my_team_config_text": {"return": _OPT_TEXT},
    "TeamConfCloudManager.get_config_text": {"return": _OPT_TEXT},
    "TeamConfReaderWriter.__init__": {"environment": "MVLEnvironment"},
    "TeamConfWriter.write_team_config": {"return": "None"},
    "TeamConfWriter.write": {"conf_type": "ConfType", "config_text_list": "list[str]", "return": "None"},
    "TeamConfReader.read_team_config": {"return": "None"},
    "TeamConfReader.read_all": {"return": "None"},
    "TeamConfReader.get_config_text_list": {"conf_type": "ConfType", "return": "list[str] | None"},
    "TeamConfReader.generate_hash": {"return": "str"},
    "TeamConfReader.clean_up": {"return": "None"},
    "TeamConf.__init__": {"environment": "MVLEnvironment"},
    "TeamConf.get_uri_list": {"conf_type": "ConfType", "return": "list[str] | None"},
    "TeamConfManager.__init__": {"environment": "MVLEnvironment", "base_conf": "BaseConf",
                                 "sky_conf_manager": "SkyConfManager"},
    "TeamConfManager.configure": {"return": "None"},
    "TeamConfManager.has_team_config": {"return": "bool"},
    "TeamConfManager.get_config_text_list": {"conf_type": "ConfType", "return": "list[str] | None"},
}

_RECORD = {"to_dict": {"return": "dict[str, Any]"}, "from_dict": {"d": "dict[str, Any]", "return": "Self"}}
_REQ_DEF = {
    "FileStatus.__init__": {"file_path": _OPT_TEXT, "file_size": _OPT_INT, "file_epoch": "float | None"},
    "ObjectStorageMeta.__init__": {"key": _OPT_TEXT, "name": _OPT_TEXT, "prefix": _OPT_TEXT, "level": "int",
                                   "size": _OPT_INT, "last_modified": "_datetime.datetime | None"},
    "ModelSearchResults.__init__": {"model_list": "list[dict[str, Any]] | None"},
    **{f"{c}.{k}": v for c in ("FileStatus", "ObjectStorageMeta", "ModelSearchResults", "ModelConfig")
       for k, v in _RECORD.items()},
    "ModelConfFactory.create_or_get": {"value": "ModelConfig | dict[str, Any] | str | None",
                                       "return": "ModelConfig | None"},
}

_GATEWAY_MANAGER = {
    "GatewayManager.view_logs": {"log_size_mb": "int"},
    "GatewayManager.terminate_node": {"return": "None"},
}

# any value a formula cell holds: a formula function takes it as it comes
_CELL = "object"
_NUMBER = "int | float"
_WRANGLE2 = {
    **{f"WrangleC2.mvl_{f}": {p: _CELL for p in ps} for f, ps in {
        "isnumber": ("x",), "t": ("t",), "text": ("x", "format_ignored"), "str": ("t",), "istext": ("t",),
        "isnontext": ("t",), "type": ("t",), "islogical": ("x",), "iserr": ("*args",), "iserror": ("*args",),
        "textjoin2": ("*args",), "textconcat": ("*args",), "concatenate": ("*args",),
        **{k: ("col1", "col2") for k in ("is_equal", "is_unequal", "is_lt_or_eq", "is_gt_or_eq",
                                         "is_greater_than", "is_less_than")},
        **{k: ("t",) for k in ("year", "month", "day", "days_in_month", "day_of_year", "day_of_week",
                               "week_of_year", "hour", "minute", "second", "is_leap_year", "month_name",
                               "day_name", "millisecond", "edate_y", "edate_d")},
    }.items()},
    # a number, or None for any other value
    "WrangleC2.mvl_n": {"x": _CELL, "return": f"{_NUMBER} | None"},
    "WrangleC2.mvl_isblank": {"t": _CELL, "return": "bool"},
    # the value given back: of the type given
    "WrangleC2.mvl_if": {"if_true": "_T", "if_false": "_U", "return": "_T | _U"},
    "WrangleC2.mvl_ifna": {"value": "_T", "value_if_none": "_U", "return": "_T | _U"},
    "WrangleC2.mvl_na": {"return": "None"},
    "WrangleC2.mvl_is_nth_element": {"col": _NUMBER, "nth": "int", "return": "bool"},
    # a minimum length is refused: only None is taken
    "WrangleC2.mvl_base": {"min_length": "None"},
    "WrangleC2.mvl_find2": {"end_pos": "int | None"},
    "WrangleC2.mvl_search2": {"end_pos": "int | None"},
    "WrangleC2.mvl_replace2": {"max_count": "int | None"},
    "WrangleC2.mvl_rjust": {"width": "int", "fillchar": "str"},
    "WrangleC2.mvl_ljust": {"width": "int", "fillchar": "str"},
    "WrangleC2.mvl_pad": {"width": "int", "side": "str", "fillchar": "str"},
    "WrangleC2.mvl_contains": {"pat": "str"},
    "WrangleC2.mvl_slice": {"start": "int | None", "stop": "int | None", "step": "int | None"},
    "WrangleC2.mvl_slice_repl": {"start": "int | None", "stop": "int | None", "repl": "str"},
    "WrangleC2.mvl_countt": {"counts": "str"},
    "WrangleC2.mvl_startswith": {"startswith": "str"},
    "WrangleC2.mvl_endswith": {"endswith": "str"},
    "WrangleC2.mvl_ltrim": {"to_strip": "str | None"},
    "WrangleC2.mvl_rtrim": {"to_strip": "str | None"},
    # text and truth values count too (as 0 and 0 or 1)
    "WrangleC2.mvl_maxa": {"*args": _CELL, "return": _NUMBER},
    "WrangleC2.mvl_averagea": {"*args": _CELL, "return": _NUMBER},
    **{f"WrangleC2.mvl_{f}": {"return": _NUMBER} for f in (
        "mode", "mode_sngl", "harmean", "percentile", "percentile_inc", "percentile_exc", "quartile",
        "quartile_inc", "quartile_exc")},
    "WrangleC2.get_pdx": {"return": "_types.ModuleType"},
    "WrangleC2.get_column": {"pdx": "_types.ModuleType", "dtype": "object", "value": _CELL},
    "WrangleC2.get_column_n": {"pdx": "_types.ModuleType", "value": _CELL},
}
TABLE["prelude"]["wrangle2"] = ['_T = TypeVar("_T")', '_U = TypeVar("_U")']
TABLE["imports"]["wrangle2"] = ["import types as _types", "from typing import TypeVar"]

_PORT_TUNNEL.update({
    "PortTunnel.__init__": {"remote_port": "int", "local_port": "int"},
    "PortTunnel.test_tcp_connection_on_port": {"local_port": "int", "return": "bool"},
    "PortTunnel.test_http_connection_on_port": {"local_port": "int", "return": "bool"},
    "PortTunnel.test_tcp_connection": {"return": "bool"},
    "PortTunnel.test_http_connection": {"return": "bool"},
    "PortTunnelManager.add_port_tunnel": {"remote_port": "int", "local_port": "int", "return": "None"},
    **{f"PortTunnelManager.{k}": {"node": "SkyNode", "gateway_manager": "GatewayManager",
                                  "additional_start_args": _OPT_TEXT, "return": "int"}
       for k in ("start_known_service", "get_or_start_known_service")},
    "PortTunnelManager.is_svc_connection_healthy": {"node": "SkyNode", "return": "tuple[bool, int]"},
    "PortTunnelManager.get_default_port": {"return": "int"},
    # always raises NotImplementedError
    "PortTunnelManager.stop_known_service": {"node": "SkyNode", "gateway_manager": "GatewayManager",
                                             "return": "NoReturn"},
})
TABLE["imports"]["port_tunnel"] = ["from typing import NoReturn"]

_RUNTIME_HELPER.update({
    "RuntimeHelper.list_mvl_container_image_versions": {"return": "list[str] | None"},
    "RuntimeHelper.run_mvl_container_image": {"return": "tuple[LocalTestSkyNode | None, OPResult]"},
    "RuntimeHelper.get_existing_node": {"return": "LocalTestSkyNode | None"},
    "RuntimeHelper.moravel_container_exists": {"return": "bool"},
    "RuntimeHelper.container_is_running": {"return": "bool"},
    "RuntimeHelper.get_running_mvl_container_image_full_name": {"return": _OPT_TEXT},
    "RuntimeHelper.get_not_running_mvl_container_image_full_name": {"return": _OPT_TEXT},
    "RuntimeHelper.start_moravel_container": {"return": "None"},
    "RuntimeHelper.stop_moravel_container": {"return": "None"},
    "RuntimeHelper.delete_moravel_container": {"return": "None"},
    "RuntimeHelper.get_image_tags": {"app_version": "str", "return": "tuple[str | None, str | None]"},
    "RuntimeHelper.pull_image": {"pull_command": "str", "return": "None"},
})
TABLE["imports"]["runtime_helper"] = ["from moravelcore.sky_def import LocalTestSkyNode",
                                      "from moravelcore.base_def import OPResult"]

_DISK_FILE = {
    "DiskFile.get_file_status": {"path": "str", "return": "list[FileStatus]"},
    "DiskFile.load_csv": {"file_path": "str", "encoding": "str", "sampling": _OPT_TEXT, "samples": _OPT_INT,
                          "estimated_row_count": "int", "return": "_pandas.DataFrame"},
    "DiskFile.load_non_csv": {"path": "str", "return": "_pandas.DataFrame"},
    "WbkFileContent.__init__": {"wbk_data_dict": "dict[str, Any] | None",
                                "original_data_bytes_io": "_io.BytesIO | None",
                                "present_data_bytes_io": "_io.BytesIO | None"},
    "WbkFile.save_wbk_file": {"path": "str", "wbk_data_json": "str", "original_df_str_io": "_io.StringIO | None",
                              "present_df_str_io": "_io.StringIO | None", "return": "None"},
    "WbkFile.read_wbk_file": {"file_path": "str", "return": "WbkFileContent"},
}
TABLE["imports"]["disk_file"] = ["import io as _io", "import pandas as _pandas", "from typing import Any",
                                 "from moravelcore.req_def import FileStatus"]
TABLE["fields"]["disk_file.WbkFileContent"] = {"wbk_data_dict": "dict[str, Any] | None",
                                               "original_data_bytes_io": "_io.BytesIO | None",
                                               "present_data_bytes_io": "_io.BytesIO | None"}

_KEYPAIR_STORE = {
    "KeyPairManager.__init__": {"key_pairs_dir": "str"},
    "KeyPairManager.get_latest_key_pair_name_and_path": {"region": "CloudRegionDef", "auth": "CloudAuth",
                                                         "user_name": _OPT_TEXT, "is_temp": "bool",
                                                         "return": "tuple[str, str, bool]"},
    "KeyPairManager.is_key_pair_temp": {"name": "str", "return": "bool"},
    "KeyPairManager.delete_key_pair": {"region": "CloudRegionDef", "auth": "CloudAuth", "name": "str",
                                       "return": "None"},
}
TABLE["imports"]["keypair_store"] = ["from moravelcore.sky_def import CloudAuth, CloudRegionDef"]

_SMALL_STANDINS = {
    "model_spec_parser": {"ModelSpecParser.__init__": {"model_conf_path": "str"},
                          "ModelSpecParser.get_model_artifact_list": {"return": "list[str]"}},
    "member_node_conf": {"MemberNodeConf.__init__": {"conf_path": _OPT_TEXT}},
    "tls_cache_mgr": {"SSLSessionManager.__init__": {"cache_dir": _OPT_TEXT},
                      # the server certificate and key, the App's CA certificate, and two more PEM texts
                      "SSLSessionManager.get_final_package": {"return": "tuple[str, str, str, str, str]"}},
    "util": {"DateUtil.parse": {"value": "object", "return": "_datetime.datetime | None"}},
    "sky_conf": {"SkyConf.__init__": {"cloud_region_def": "CloudRegionDef", "cloud_auth": "CloudAuth",
                                      "user_name": _OPT_TEXT, "instance_profile_name": _OPT_TEXT},
                 "SkyConfManager.__init__": {"sdk_interaction": "SdkInteraction | None"},
                 "SkyConfManager.get_default_sky_conf": {"return": "SkyConf | None"}},
    "setup_def": {"ConfType.name_to_lower": {"return": "str"},
                  "MVLEnvironment.name_to_lower": {"return": "str"},
                  "MVLEnvironment.supported_conf_types": {"return": "tuple[ConfType, ...]"}},
}
TABLE["imports"]["util"] = ["import datetime as _datetime"]
TABLE["imports"]["sky_conf"] = ["from moravelcore.sky_def import CloudAuth, CloudRegionDef",
                                "from moravelcore.base_def import SdkInteraction"]

_SKY_DEF.update({
    "static_init": {"cls": "_C", "return": "_C"},
    "CloudInstances.static_init": {"return": "None"},
    "CloudInstances.add_dev_instances": {"return": "None"},
    "CloudAuth.to_dict": {"return": "dict[str, Any]"},
    "AWSCloudAuth.start_sso_login_process": {"return": "None"},
})
TABLE["prelude"]["sky_def"] = ['_C = TypeVar("_C", bound=type)']
TABLE["imports"]["sky_def"] = ["from typing import TypeVar"]

_SKY_NODE.update({
    "CloudManager.has_free_tier": {"return": "bool"},
    "CloudManager.add_to_sock_client_pool": {"return": "None"},
    "CloudManager.delete_key_pair": {"return": "None"},
})

_BASE_DEF.update({
    "Err.print_err": {"m": "object", "e": "BaseException | None", "return": "None"},
    "Err.print_warning": {"m": "object", "return": "None"},
    "MVLEng.full_class_name": {"o": "object", "return": "str"},
    "SdkInteraction.yes_no_question": {"msg": "str", "return": "bool"},
    "MvlDeserializer.report_error": {"exc_info": "bool", "return": "None"},
    "MvlDeserializer.report_warning": {"exc_info": "bool", "return": "None"},
    "MvlDeserializer.deserialize": {"new_instance": "object", "serialized_dict": "dict[str, Any]",
                                    "child_class": "type | None", "enum_class": "type[_enum.Enum] | None",
                                    "*args": "object", "**kwargs": "object", "return": "None"},
})

_BASE_CONF.update({
    **{f"BaseConf.container__{k}_timeout_sec": {"return": "float"} for k in ("query", "control", "run")},
    "BaseConf.get_default_sky_conf": {"return": "SkyConf"},
})
TABLE["imports"]["base_conf"].append("from moravelcore.sky_conf import SkyConf")

_RUNFLOW.update({
    "DataPipelineInternal.delete_recorded_steps": {"*args": "int", "return": "None"},
    "DataPipelineInternal.register_udf_code": {"udf": "Callable[..., Any]", "return": "None"},
    "DataPipelineInternal.run_custom_code": {"custom_function": "Callable[..., Any]", "return": "None"},
})
TABLE["imports"]["runflow"].append("from collections.abc import Callable")

_WBK.update({
    "ColStats.__init__": {"stats": "dict[str, Any]", "hist_values": "list[Any]", "hist_labels": "list[Any]"},
})

# pandas' unique array, as the call gives it (an extension type's own array)
_WBKM["WorksheetManager.get_unique_values"] = {
    "col_name": "str", "rows_to_return": "int | None",
    "return": "_numpy.ndarray[Any, Any] | _pandas.api.extensions.ExtensionArray"}

_REQ_BASE["InMemoryConnConf.__init__"] = {"df": f"{FRAME} | None"}
TABLE["disk_meta_index.DiskMetaIndex.get_tree"] = {"prefix": _OPT_TEXT, "return": "list[ObjectStorageMeta]"}
TABLE["imports"]["disk_meta_index"] = ["from moravelcore.req_def import ObjectStorageMeta"]

# a record's constructor takes further arguments and keeps none of them; an enumeration's member
# from the member or its text
for _module in ("wbk", "steps", "req_def", "base_def", "setup_def", "sky_def"):
    TABLE["rules"].append((_module, r"\w+\.__init__", {"*args": "object", "**kwargs": "object"}))
    TABLE["rules"].append((_module, r"\w+\.from_value", {"value": "str"}))

for _module, _entries in (("wrangle", _WRANGLE), ("wbkm", _WBKM), ("wbk", _WBK), ("steps", _STEPS),
                          ("base_def", _BASE_DEF), ("xfer_mgr", _XFER_MGR), ("runflow", _RUNFLOW),
                          ("sock_client", _SOCK_CLIENT), ("base_conf", _BASE_CONF), ("req_base", _REQ_BASE),
                          ("sky_node", _SKY_NODE), ("sky_def", _SKY_DEF),
                          ("util", _UTIL), ("xfer_handler", _XFER_HANDLER),
                          ("account_manager", _ACCOUNT_MANAGER), ("port_tunnel", _PORT_TUNNEL),
                          ("host_files_mgr", _HOST_FILES_MGR), ("cred_token", _CRED_TOKEN),
                          ("runtime_helper", _RUNTIME_HELPER), ("team_conf", _TEAM_CONF),
                          ("req_def", _REQ_DEF), ("gateway_manager", _GATEWAY_MANAGER),
                          ("wrangle2", _WRANGLE2), ("disk_file", _DISK_FILE), ("keypair_store", _KEYPAIR_STORE),
                          *_SMALL_STANDINS.items()):
    for _qual, _types in _entries.items():
        TABLE[f"{_module}.{_qual}"] = _types
