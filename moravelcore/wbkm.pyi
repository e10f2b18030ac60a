"""Types of moravelcore.wbkm; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import logging
import numpy as _numpy
import pandas as _pandas
from moravelcore.gateway_manager import GatewayManager
from moravelcore.sky_def import SkyNode
from moravelcore.sky_node import CloudManager
from moravelcore.sock_client import WebSocketClient
from typing import Any
from typing import Literal
from typing import TYPE_CHECKING
from typing import TypeAlias

from moravelcore.base_def import OPResult as OPResult
from moravelcore.base_def import Err as Err
from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.base_conf import log_manager_glbl as log_manager_glbl
from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.steps import Step as Step
from moravelcore.steps import StepType as StepType
from moravelcore.steps import StepParam as StepParam
from moravelcore.wbk import Worksheet as Worksheet
from moravelcore.wbk import SamplingSettings as SamplingSettings
from moravelcore.wbk import ColViewStat as ColViewStat
from moravelcore.wbk import ColStats as ColStats
from moravelcore.wbk import ActivityLog as ActivityLog
from moravelcore.wbk import ActivityType as ActivityType
from moravelcore.wbk import ActivityState as ActivityState
from moravelcore.wrangle import WrangleC as WrangleC
from moravelcore.req_base import ConnConf as ConnConf
from moravelcore.req_base import DiskFileConnConf as DiskFileConnConf
from moravelcore.req_base import InMemoryConnConf as InMemoryConnConf
from moravelcore.req_base import EngConf as EngConf
from moravelcore.req_def import RunStepsRequest as RunStepsRequest
from moravelcore.req_def import ProfileWBKRequest as ProfileWBKRequest
from moravelcore.disk_file import DiskFile as DiskFile
from moravelcore.disk_file import WbkFile as WbkFile
from moravelcore.util import MVLTimer as MVLTimer
from moravelcore.model_spec_parser import ModelSpecParser as ModelSpecParser

if TYPE_CHECKING:
    import cudf as _cudf  # type: ignore[import-not-found, unused-ignore]
    import dask.dataframe as _dask_dataframe  # type: ignore[import-not-found, unused-ignore]
    import dask_cudf as _dask_cudf  # type: ignore[import-not-found, unused-ignore]
    import pyspark.pandas as _pyspark_pandas  # type: ignore[import-not-found, unused-ignore]

_PandasDataFrame: TypeAlias = "_pandas.DataFrame"
_DaskDataFrame: TypeAlias = "_dask_dataframe.DataFrame"  # type: ignore[name-defined, unused-ignore]
_RapidsDataFrame: TypeAlias = "_cudf.DataFrame"
_RapidsDaskDataFrame: TypeAlias = "_dask_cudf.DataFrame"
_SparkPandasDataFrame: TypeAlias = "_pyspark_pandas.DataFrame[Any]"
_Frame: TypeAlias = "_PandasDataFrame | _DaskDataFrame | _RapidsDataFrame | _RapidsDaskDataFrame | _SparkPandasDataFrame"

_SamplingMethod: TypeAlias = Literal["TOP", "BOTTOM", "RANDOM", "ALL", "top", "bottom", "random", "all"]


class WorksheetManager:
    """Drives one worksheet: loads its data (on this machine or on a Worker Node), runs and records its
    steps, keeps its activity log, saves and opens worksheet files and exports its data to CSV, JSON
    and Excel. WorksheetManager(node=node) works with a worker on that Worker Node.
    Example:
        mgr = WorksheetManager()
        mgr.load(DiskFileConnConf(file_path="data/customers.csv")).success  # True
        big = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[spend] > 100"})
        [r.success for r in mgr.run_step_list([big], WrangleC())]  # [True]
    """
    logger: logging.LoggerAdapter[logging.Logger]
    running_on_node: bool
    wbk: Worksheet
    node: SkyNode | None
    gateway_manager: GatewayManager
    sock_client: WebSocketClient | None
    disk_file: DiskFile
    timer: MVLTimer
    worker_uuid: str | None
    tab_name: str | None
    def __init__(self, wbk: Worksheet | None = None, node: SkyNode | None = None, cloud_manager: CloudManager | None = None, running_on_node: bool = False, sampling_settings: SamplingSettings | None = None) -> None: ...
    @staticmethod
    def create_worksheet() -> Worksheet:
        """A new, empty Worksheet with every default.
        Example:
            wbk = WorksheetManager.create_worksheet()
            wbk.step_list, wbk.activity_log_list, wbk.keep_original_df  # ([], [], True)
        """
    def delete(self) -> None:
        """Releases the worksheet's working and original data frames.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"a": [1, 2]}))
            mgr.delete()
            "df" in vars(mgr.wbk), "original_df" in vars(mgr.wbk)  # (False, False)
        """
    def load_df(self, df: _Frame, load_step: Step | None = None) -> None:
        """Hands df (and load_step) to the worksheet's load_df, which makes df its data. Writes no activity
        entry.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima", "Oslo"]}))
            mgr.wbk.df["city"].tolist(), mgr.wbk.activity_log_list  # (['Lima', 'Oslo'], [])
        """
    def update_df(self, df: _Frame) -> None:
        """Replaces the worksheet's working data with df, leaving the original and the steps alone; None fails
        the host assertion.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"a": [1, 2, 3]}))
            mgr.update_df(pd.DataFrame({"a": [9]}))
            mgr.wbk.df["a"].tolist(), mgr.wbk.original_df["a"].tolist()  # ([9], [1, 2, 3])
        """
    def update_steps(self, new_step_list: list[Step]) -> None:
        """Replaces the worksheet's step list with new_step_list.
        Example:
            mgr = WorksheetManager()
            mgr.update_steps([Step(StepType.SORT, {StepParam.COLUMN_LIST: ["spend"]})])
            [s.get_friendly_name() for s in mgr.wbk.step_list]  # ['Sort spend Ascending']
        """
    def reset_col_view_stat_list(self) -> None:
        """Builds the per-column view statistics the App shows afresh, one per column in the columns' order:
        what was set (widths, hidden and selected columns) is forgotten.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"a": [1], "b": [2]}))
            mgr.refresh_col_view_stat()
            mgr.wbk.col_view_stat_list[0].width = 200
            mgr.reset_col_view_stat_list()
            [(v.col_name, v.width) for v in mgr.wbk.col_view_stat_list]  # [('a', -1), ('b', -1)]
        """
    def refresh_col_view_stat(self) -> None:
        """Brings the per-column view statistics in line with the present columns.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"a": [1], "b": [2]}))
            mgr.refresh_col_view_stat()
            mgr.wbk.col_view_stat_list[1].width = 200
            mgr.update_df(pd.DataFrame({"b": [2], "c": [3]}))
            mgr.refresh_col_view_stat()
            views = mgr.wbk.col_view_stat_list
            [(v.col_name, v.view_index, v.width) for v in views]  # [('b', 0, 200), ('c', 1, -1)]
        """
    def reorder_col_view_index(self) -> None:
        """Makes the view indexes of the per-column view statistics consecutive again (0 to n-1), keeping
        their order.
        Example:
            mgr = WorksheetManager()
            mgr.wbk.col_view_stat_list = [ColViewStat("a", 0), ColViewStat("b", 5), ColViewStat("c", 2)]
            mgr.reorder_col_view_index()
            [(c.col_name, c.view_index) for c in mgr.wbk.col_view_stat_list]  # [('a', 0), ('b', 2), ('c', 1)]
        """
    @property
    def has_others_comment_in_activities(self) -> bool:
        """True when the activity log holds a comment of a user other than the current one.
        Example:
            mgr = WorksheetManager()
            mgr.add_comment("Checked the cities")
            mgr.has_others_comment_in_activities  # False
            mgr.wbk.activity_log_list[-1].activity_username = "someone else"
            mgr.has_others_comment_in_activities  # True
        """
    def add_sys_log_loading_success(self, success_log_message: str) -> None:
        """Appends a successful loading entry with this text to the activity log.
        Example:
            mgr = WorksheetManager()
            mgr.add_sys_log_loading_success("Loaded customers.csv")
            entry = mgr.wbk.activity_log_list[-1]
            entry.activity_text, entry.activity_state.value  # ('Loaded customers.csv', 'SUCCESSFUL')
        """
    def add_sys_log_success(self, success_log_message: str) -> None:
        """Appends a successful system entry with this text to the activity log.
        Example:
            mgr = WorksheetManager()
            mgr.add_sys_log_success("Cities checked")
            entry = mgr.wbk.activity_log_list[-1]
            entry.activity_text, entry.activity_state.value  # ('Cities checked', 'SUCCESSFUL')
        """
    def add_sys_log_err(self, err_log_message: str) -> None:
        """Appends an error entry with this text to the activity log.
        Example:
            mgr = WorksheetManager()
            mgr.add_sys_log_err("Prices missing")
            entry = mgr.wbk.activity_log_list[-1]
            entry.activity_text, entry.activity_state.value  # ('Prices missing', 'ERROR')
        """
    def add_comment(self, comment_text: str) -> None:
        """Appends the current user's comment to the activity log.
        Example:
            mgr = WorksheetManager()
            mgr.add_comment("Checked the cities")
            entry = mgr.wbk.activity_log_list[-1]
            entry.activity_text, entry.is_comment  # ('Checked the cities', True)
        """
    def success(self, msg: str | None = None, details: str | None = None) -> OPResult:
        """Logs msg (and details, when given) as a successful activity and returns OPResult(success=True, msg,
        details).
        Example:
            mgr = WorksheetManager()
            r = mgr.success("Cities checked", "3 cities")
            r.success, r.msg, r.details  # (True, 'Cities checked', '3 cities')
            mgr.wbk.activity_log_list[-1].activity_text  # 'Cities checked\\nDetails: 3 cities'
        """
    def error(self, msg: str | None = None, details: str | None = None) -> OPResult:
        """Logs msg (and details, when given) as an error activity and returns OPResult(error=True, msg, details).
        Example:
            mgr = WorksheetManager()
            r = mgr.error("Prices missing")
            r.error, r.msg  # (True, 'Prices missing')
            mgr.wbk.activity_log_list[-1].activity_state.value  # 'ERROR'
        """
    def run_step(self, step: Step, dpc: WrangleC | None = None, record_step: bool = True) -> OPResult:
        """Runs one step on the worksheet's data on this machine, with dpc (a WrangleC; a new one when None).
        The result becomes the worksheet's data, and the step is recorded when record_step is true.
        Returns an OPResult: success with "<step> completed in <s> seconds", or an error naming the step
        and the failure, with the traceback in details; the worksheet's data is then unchanged. Never raises.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"spend": [50, 150]}))
            tax = Step(StepType.RUN_FORMULA,
                       {StepParam.NEW_COLUMN_NAME: "tax", StepParam.FORMULA_EXPRESSION: "col[spend] * 0.2"})
            mgr.run_step(tax).success  # True
            mgr.wbk.df["tax"].tolist(), len(mgr.wbk.step_list)  # ([10.0, 30.0], 1)
        """
    def run_step_list(self, step_list: list[Step], dpc: WrangleC | None = None, reset_steps: bool = False, record_step: bool = True) -> list[OPResult]:
        """Runs the steps one after another with run_step (after reset_steps when reset_steps is true) and
        returns their OPResults; a failing step does not stop the ones after it. Walking the worksheet's own
        step list runs each of its steps once.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"spend": [50, 150, 250]}))
            big = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[spend] > 100"})
            bad = Step(StepType.DELETE_COLUMNS, {StepParam.COLUMN_LIST: ["nope"]})
            [r.success for r in mgr.run_step_list([bad, big])], mgr.wbk.row_count  # ([False, True], 2)
        """
    def run_step_list_on_node(self, step_list: list[Step], reset_steps: bool = False) -> OPResult:
        """Runs the steps on the worksheet's worker on its Worker Node (after uploading the model files of its
        prediction steps) and returns the worker's OPResult; reset_steps asks the node to start from the data
        as loaded. The worksheet's sample is not changed: read the result with gateway_manager.get_df.
        Dates and durations among the steps' values are sent as a worksheet file keeps them, which the
        worker's Step.create_from_dict reads back as the same values.
        Example:
            wm = WorksheetManager(node=node)
            wm.load(S3ConnConf(aws_region="us-east-1", s3_bucket="sales", s3_key="2024/jan.csv")).success  # True
            wm.run_step_list_on_node([Step(StepType.SORT, {StepParam.COLUMN_LIST: ["a"]})]).success  # True
            df, r = wm.gateway_manager.get_df(GetDFRequest(), sock_client=wm.sock_client, auto_shutdown=False)
            r.success  # True
        """
    @staticmethod
    def has_node_only_step(step_list: list[Step]) -> bool:
        """True when one of the steps needs a Worker Node (see WrangleC.has_node_only_step).
        Example:
            infer = Step(StepType.NODE_HANDLE_MISSING_INFER, {StepParam.COLUMN_LIST: ["age"]})
            sort = Step(StepType.SORT, {StepParam.COLUMN_LIST: ["age"]})
            WorksheetManager.has_node_only_step([sort])  # False
            WorksheetManager.has_node_only_step([sort, infer])  # True
        """
    def get_unique_values(self, col_name: str, rows_to_return: int | None) -> _numpy.ndarray[Any, Any] | _pandas.api.extensions.ExtensionArray:
        """The distinct values of the column col_name in order of first appearance (a missing value counts
        once), cut to the first rows_to_return as a slice would cut them (None keeps all). The values are
        pandas' unique array of the column: a numpy array, or pandas' own array for a column of an
        extension type (the string and str texts, categories, dates); list() makes a list of them.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima", "Oslo", "Lima", None]}))
            list(mgr.get_unique_values("city", 2))  # ['Lima', 'Oslo']
            len(mgr.get_unique_values("city", None)), mgr.get_unique_values_count("city")  # (3, 2)
        """
    def get_unique_values_count(self, col_name: str) -> int:
        """The number of distinct values of the column col_name, missing ones left out.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima", "Oslo", "Lima", None]}))
            mgr.get_unique_values_count("city")  # 2
        """
    def get_col_stats(self, col_name: str) -> ColStats | None:
        """The statistics of the column col_name (ColStats), or None when they cannot be computed.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"spend": [10.0, 20.0, 30.0]}))
            s = mgr.get_col_stats("spend")
            s.col_name, s.stats[["mean", "max"]].tolist()  # ('spend', [20.0, 30.0])
        """
    def load(self, conn_conf: ConnConf | None, node_eng_conf: EngConf | None = None, encoding: str | None = 'utf-8', estimated_row_count: int = 0, pool: bool = True) -> OPResult:
        """Loads the worksheet's data from conn_conf and records a LOAD step. A DiskFileConnConf reads a file on
        this machine (CSV in the given encoding, or another format the file reader knows; a worksheet file
        (.mvl) is opened with load_wbk); an InMemoryConnConf takes its frame; any other source is read on the
        Worker Node, into a worker made for the worksheet (pool: it may be a spare one), which keeps the whole
        table while the worksheet holds a sample. Returns an OPResult; raises SystemError "Need a Worker Node
        for connection: ..." when the source needs a node and the manager has none.
        Example:
            mgr = WorksheetManager()
            mgr.load(DiskFileConnConf(file_path="data/customers.csv")).success  # True
            mgr.wbk.row_count, mgr.wbk.load_step.step_type  # (4000, StepType.LOAD)
        """
    def reset_steps(self) -> None:
        """Puts back the data as loaded and drops every step but the load step. Raises ValueError when the
        worksheet keeps no original data.
        Example:
            mgr = WorksheetManager()
            mgr.load(DiskFileConnConf(file_path="data/customers.csv")).success  # True
            big = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[spend] > 1000"})
            mgr.run_step(big).success  # True
            mgr.wbk.row_count, len(mgr.wbk.step_list)  # (1074, 2)
            mgr.reset_steps()
            mgr.wbk.row_count, len(mgr.wbk.step_list)  # (4000, 1)
        """
    def get_steps_dict(self) -> list[dict[str, Any]]:
        """The worksheet's steps as step dictionaries (each step's fields), in order.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"a": [1]}))
            mgr.run_step(Step(StepType.RENAME_COLUMN, {"FROM_COLUMN_NAME": "a", "TO_COLUMN_NAME": "b"}))
            saved = mgr.get_steps_dict()
            saved[0]["step_type"]  # StepType.RENAME_COLUMN
            Step.create_from_dict(saved[0]).get_friendly_name()  # 'Rename column a to b'
        """
    def get_steps_from_dict(self, step_dict_list: list[dict[str, Any]] | None) -> list[Step]:
        """Steps made from step dictionaries with Step.create_from_dict; a dictionary that is not a valid step is
        logged and left out. None gives an empty list.
        Example:
            saved = [{"step_type": "SORT", "run_on_node": False, "step_params": {"COLUMN_LIST": ["spend"]}}]
            [s.get_friendly_name() for s in WorksheetManager().get_steps_from_dict(saved)]  # ['Sort spend Ascending']
        """
    def export_to_xl(self, export_file_path: str, sampling_method: _SamplingMethod | None = 'ALL', sample_size: int | None = 50000, for_xl_prep: bool = True) -> OPResult:
        """Writes the worksheet's data, or a sample of it (sampling_method and sample_size as WrangleC.sample),
        to the Excel workbook export_file_path, through a temporary file renamed onto it. for_xl_prep adds
        the hidden sheets the Excel preparation reads. Returns an OPResult; a failure is an error result.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima", "Oslo"]}))
            mgr.export_to_xl("cities.xlsx").success  # True
            pd.read_excel("cities.xlsx")["city"].tolist()  # ['Lima', 'Oslo']
        """
    def export_to_csv(self, file_path: str) -> OPResult:
        """Writes the worksheet's data to the CSV file file_path (UTF-8, no row labels), through a temporary file
        renamed onto it. Returns an OPResult; a failure is an error result and leaves the file as it was.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima", "Oslo"], "spend": [1.5, 2]}))
            mgr.export_to_csv("cities.csv").success  # True
            pd.read_csv("cities.csv").values.tolist()  # [['Lima', 1.5], ['Oslo', 2.0]]
        """
    def export_to_json(self, file_path: str) -> OPResult:
        """Writes the worksheet's data to the JSON file file_path (pandas' column layout, floats exact), through
        a temporary file renamed onto it. Returns an OPResult; a failure is an error result.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima", "Oslo"]}))
            mgr.export_to_json("cities.json").success  # True
            pd.read_json("cities.json")["city"].tolist()  # ['Lima', 'Oslo']
        """
    def import_from_xl(self, import_file_path: str) -> tuple[str | None, str | None, OPResult]:
        """Translates the Excel workbook import_file_path, on the Worker Node, into a command script of steps.
        Returns (script, warnings, OPResult); script and warnings are None when it failed.
        Example:
            import openpyxl
            book = openpyxl.Workbook()
            book.save("Book.xlsx")
            wm = WorksheetManager(node=node)
            wm.load(S3ConnConf(aws_region="us-east-1", s3_bucket="sales", s3_key="2024/jan.csv")).success  # True
            script, warnings, r = wm.import_from_xl("Book.xlsx")
            r.success, script  # (True, 'Drop_Column(col[b])\\n')
        """
    def export_to_xl_model(self, model_conf_path: str, xl_path: str, num_rows: int) -> tuple[str | None, OPResult]:
        """Has the Worker Node write an Excel model workbook of num_rows rows for the model configuration
        model_conf_path, a file on this machine whose artifacts are uploaded to the node first. The node
        names the workbook after xl_path's file name and a new uuid (Sales.xlsx: Sales_<uuid>.xlsx) and
        keeps it in its folder of models. Returns (the workbook's path on the node, OPResult); the path is
        None when it failed. Raises FileNotFoundError when model_conf_path does not exist.
        Example:
            import re
            from pathlib import Path
            Path("model").mkdir()
            Path("model", "weights.bin").write_bytes(b"\\x01" * 100)
            Path("model", "conf.json").write_text('{"artifact_list": ["weights.bin"]}')
            wm = WorksheetManager(node=node)
            wm.load(S3ConnConf(aws_region="us-east-1", s3_bucket="sales", s3_key="2024/jan.csv")).success  # True
            path, r = wm.export_to_xl_model(os.path.abspath("model/conf.json"), "Sales.xlsx", 100)
            r.success, re.fullmatch(r"~/xl_models/Sales_[0-9a-f-]{36}\\.xlsx", path) is not None  # (True, True)
        """
    @staticmethod
    def process_dp_commands(dp_content: str, /) -> tuple[list[Step], str]:
        """Reads a command script (the text import_from_xl gives) into steps. Returns (steps, messages): the
        Steps and the text of the lines it could not read.
        Example:
            script = "Filter(col[spend] > 100)\\nnonsense\\nDrop_Column(col[age])"
            steps, messages = WorksheetManager.process_dp_commands(script)
            [s.get_friendly_name() for s in steps]  # ['Filter with: col[spend] > 100', 'Delete column age']
            messages  # 'Could not process line 2: nonsense\\n'
        """
    def create_profile(self, sock_client: WebSocketClient, profile_uuid: str, profile_title: str, compare_to_original: bool = False) -> OPResult:
        """Asks the worker of sock_client for a profile of its worksheet, titled profile_title, compared with the
        original data when compare_to_original is true. Returns the worker's OPResult.
        Example:
            wm = WorksheetManager(node=node)
            wm.load(S3ConnConf(aws_region="us-east-1", s3_bucket="sales", s3_key="2024/jan.csv")).success  # True
            wm.create_profile(wm.sock_client, "p-1", "January sales").success  # True
        """
    def save_wbk(self, dest_conn_conf: ConnConf, include_data: bool = True) -> OPResult:
        """Saves the worksheet to a worksheet file (.mvl) at dest_conn_conf (a DiskFileConnConf): its steps and
        activity log, and its data when include_data is true. Returns an OPResult; raises NotImplementedError
        for a destination that is not a file on this machine. Data whose columns have levels is written with one
        header line for each, which only the column views tell when the file is opened: where the worksheet's
        views do not name those columns, the file gets views that do (the worksheet keeps its own); an original
        data of other levels than the present one cannot be told, and the result's message says so.
        Example:
            mgr = WorksheetManager()
            mgr.load(DiskFileConnConf(file_path="data/customers.csv")).success  # True
            mgr.save_wbk(DiskFileConnConf(file_path="customers.mvl")).success  # True
            other = WorksheetManager()
            other.load_wbk(DiskFileConnConf(file_path="customers.mvl")).success  # True
            other.wbk.row_count, len(other.wbk.step_list)  # (4000, 1)
        """
    def save_wbk_simple(self, dest_conn_conf: ConnConf, include_data: bool = True) -> OPResult:
        """Saves the worksheet to the file dest_conn_conf names (its file_path), as save_wbk does, without the
        check of the destination's kind. Returns an OPResult: "Completed saving Worksheet", or the error "Could not save Worksheet".
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima", "Oslo"]}))
            result = mgr.save_wbk_simple(DiskFileConnConf(file_path="cities.mvl"), include_data=False)
            result.msg, os.path.exists("cities.mvl")  # ('Completed saving Worksheet', True)
        """
    def load_wbk(self, source_conn_conf: ConnConf) -> OPResult:
        """Replaces the worksheet with the one in the worksheet file source_conn_conf names. Returns an
        OPResult; the error "Could not load Worksheet" when the file cannot be read. A JOIN step on a frame
        held in memory comes back without its frame: the result's message names it. The saved data keeps
        each column's label as the text of its CSV header (a date as "2020-01-01" or "2020-01-01 00:00:00",
        as pandas wrote it): each column view takes its column's text, and views that cannot be matched to a
        column are named in the message and start afresh. Columns with levels have one header line for each
        level: where the column views' labels (tuples) give those lines, the data is read with them and keeps
        its levels; where they do not, it is read with one header line and the message says so.
        Example:
            mgr = WorksheetManager()
            mgr.load_df(pd.DataFrame({"city": ["Lima", "Oslo"]}))
            down = Step(StepType.SORT, {StepParam.COLUMN_LIST: ["city"], StepParam.ASCENDING_LIST: [False]})
            mgr.run_step(down).success  # True
            mgr.save_wbk(DiskFileConnConf(file_path="cities.mvl")).success  # True
            other = WorksheetManager()
            other.load_wbk(DiskFileConnConf(file_path="cities.mvl")).success  # True
            other.wbk.df["city"].tolist()  # ['Oslo', 'Lima']
            other.wbk.step_list[0].get_friendly_name()  # 'Sort city Descending'
            failed = other.load_wbk(DiskFileConnConf(file_path="missing.mvl"))
            failed.error, failed.msg.splitlines()[0]  # (True, 'Could not load Worksheet')
        """
    def get_code_friendly_wbk_name(self) -> str:
        """The worksheet's tab name as a Python identifier for generated code (lower case, _ for blanks, other
        characters dropped). Raises ValueError when the worksheet has no tab name.
        Example:
            mgr = WorksheetManager()
            mgr.tab_name = "Customers 2024 (EU)"
            mgr.get_code_friendly_wbk_name()  # 'customers_2024_eu'
        """
