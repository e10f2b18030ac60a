"""Types of moravelcore.runflow; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import logging
import pandas as _pandas
from collections.abc import Callable
from moravelcore.req_def import CreateModelResponse, ModelConfig, ModelSearchResults
from typing import Any
from typing import Literal
from typing import TYPE_CHECKING
from typing import TypeAlias

from moravelcore.base_def import MVLEng as MVLEng
from moravelcore.base_def import OPResult as OPResult
from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.base_conf import log_manager_glbl as log_manager_glbl
from moravelcore.base_conf import base_conf_glbl as base_conf_glbl
from moravelcore.steps import Step as Step
from moravelcore.steps import StepType as StepType
from moravelcore.steps import StepParam as StepParam
from moravelcore.wrangle import WrangleC as WrangleC
from moravelcore.wbk import Worksheet as Worksheet
from moravelcore.wbkm import WorksheetManager as WorksheetManager
from moravelcore.sky_def import CloudRegions as CloudRegions
from moravelcore.sky_def import CloudInstances as CloudInstances
from moravelcore.sky_def import CloudAuth as CloudAuth
from moravelcore.sky_def import AWSCloudAuth as AWSCloudAuth
from moravelcore.sky_def import LocalCloudAuth as LocalCloudAuth
from moravelcore.sky_def import CloudRegionDef as CloudRegionDef
from moravelcore.sky_def import CloudInstanceTypeDef as CloudInstanceTypeDef
from moravelcore.sky_def import ActiveNodeConfig as ActiveNodeConfig
from moravelcore.sky_def import CloudInstanceConfig as CloudInstanceConfig
from moravelcore.host_files_mgr import InstanceFilesManager as InstanceFilesManager
from moravelcore.gateway_manager import GatewayManager as GatewayManager
from moravelcore.req_base import ConnConf as ConnConf
from moravelcore.req_base import ConnConfFactory as ConnConfFactory
from moravelcore.req_base import EngConf as EngConf
from moravelcore.req_base import EngConfFactory as EngConfFactory
from moravelcore.req_base import DiskFileConnConf as DiskFileConnConf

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
_MissingTechnique: TypeAlias = Literal["delete", "custom", "minimum", "average", "maximum", "polynomial"]
_JoinTechnique: TypeAlias = Literal["Left", "Right", "Inner", "Outer", "Cross", "left", "right", "inner", "outer", "cross"]
_ColumnType: TypeAlias = Literal["Text", "String", "Integer", "Decimal", "Double", "Date Time", "DateTime", "Boolean"]


class DataPipelineInternal:
    """The data pipeline of scripts and tasks: records steps on a local data frame
    (DataPipelineInternal(df)) or, bound to a Worker Node (no frame, then connect_to_existing_node), on
    the node's worksheet. Each step method runs its step at once and records it.
    Example:
        dp = DataPipelineInternal(pd.DataFrame({"spend": [50, 150, 250]}))
        dp.filter("col[spend] > 100")
        dp.run_formula("with_tax", "ROUND(col[spend] * 1.2, 2)")
        dp.get_df_copy()["with_tax"].tolist()  # [180.0, 300.0]
    """
    logger: logging.Logger | logging.LoggerAdapter[logging.Logger]
    wbkm: WorksheetManager | None
    active_node_config_dict: dict[Any, Any] | None
    create_model_response: CreateModelResponse | None
    using_node: bool
    def __init__(self, df: _pandas.DataFrame | None = None, logger: logging.Logger | logging.LoggerAdapter[logging.Logger] | None = None) -> None: ...
    def run_step(self, step: Step, record_step: bool = True) -> None:
        """Runs one step on the pipeline's data (on this machine, or on the node's worksheet when bound to a
        node) and, with record_step, records it. Raises SystemError "Error occurred while running step: ..."
        when it fails, and ConnectionError when the pipeline has no worksheet (no data and no node).
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"city": ["Lima", "Oslo"]}))
            dp.run_step(Step(StepType.RENAME_COLUMN, {"FROM_COLUMN_NAME": "city", "TO_COLUMN_NAME": "town"}))
            dp.get_df_copy().columns.tolist()  # ['town']
        """
    @staticmethod
    def get_eng(df: _Frame) -> MVLEng:
        """The engine (MVLEng) of a data frame.
        Example:
            DataPipelineInternal.get_eng(pd.DataFrame({"a": [1]}))  # MVLEng.PANDAS
        """
    def show_recorded_steps(self) -> None:
        """Prints the recorded steps, numbered from 1, one description a line.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"a": [1], "b": [2]}))
            dp.rename_column("a", "x")
            dp.sort_column(["b"], [False])
            dp.show_recorded_steps()  # prints 1) Rename column a to x, then 2) Sort b Descending
        """
    def delete_recorded_steps(self, *args: int) -> None:
        """Removes the recorded steps of the given numbers (from 1, as show_recorded_steps prints them); the
        data stays as it is. Raises AttributeError for a number out of range.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"a": [1], "b": [2]}))
            dp.rename_column("a", "x")
            dp.delete_columns(["b"])
            dp.delete_recorded_steps(2)
            dp.show_recorded_steps()  # prints 1) Rename column a to x
            dp.get_df_copy().columns.tolist()  # ['x']
        """
    def reset_recorded_steps(self) -> None:
        """Starts a new, empty worksheet: the recorded steps and the data are dropped.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"a": [1]}))
            dp.rename_column("a", "x")
            dp.reset_recorded_steps()
            dp.wbkm.wbk.step_list, dp.get_df_copy().shape  # ([], (0, 0))
        """
    def run_recorded_steps(self) -> None:
        """Runs the recorded steps again on the present data, without recording them again.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"spend": [1, 2]}))
            dp.run_formula("double", "col[spend] * 2")
            dp.run_recorded_steps()
            dp.get_df_copy()["double"].tolist()  # [2, 4]
        """
    def save_wbk(self, file_path: str, sampling_method: _SamplingMethod | None = 'TOP', sample_size: int | None = 1000) -> None:
        """Saves the worksheet (steps, activity log and a sample of sampling_method and sample_size) to the
        worksheet file file_path. Raises SystemError when it cannot be written.
        Example:
            dp = DataPipelineInternal(pd.read_csv("data/customers.csv"))
            dp.filter("col[spend] > 1000")
            dp.save_wbk("big.mvl")
            mgr = WorksheetManager()
            mgr.load_wbk(DiskFileConnConf(file_path="big.mvl")).success  # True
            [s.step_type for s in mgr.wbk.step_list], mgr.wbk.row_count  # ([StepType.RUN_FILTER], 1000)
        """
    def get_wbk_activity_log(self, use_markdown: bool = False) -> str:
        """The activity log as text (Markdown with use_markdown).
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"a": [1]}))
            dp.rename_column("a", "b")
            dp.get_wbk_activity_log().endswith(" : Rename column a to b\\n\\n")  # True
        """
    @staticmethod
    def is_local_moravel_svc_active() -> bool:
        """True when the local Worker Node container (localhost) answers a ping. A refused connection is tried
        again BaseDef.RETRY_AFTER_CONNECTION_REFUSED times (3), RETRY_SEC_AFTER_CONNECTION_REFUSED (1 s) apart,
        so with nothing listening the answer False takes about 3 seconds; a listener that accepts has 2
        seconds to answer.
        Example:
            DataPipelineInternal.is_local_moravel_svc_active()  # False
        """
    @staticmethod
    def terminate_node(active_node_config_dict: dict[Any, Any], /) -> None:
        """Terminates the EC2 node of active_node_config_dict (as setup_node returns it) and deletes its
        temporary key pair; the local container is left running.
        Example:
            node = CloudManager().list_instances(region, auth, "ann")[0]
            DataPipelineInternal.terminate_node(ActiveNodeConfig(node=node, auth=auth).to_dict())
            CloudManager().list_instances(region, auth, "ann")[0].state  # NodeState.TERMINATED
        """
    def terminate_active_node(self) -> None:
        """Terminates the node the pipeline is connected to. Raises AttributeError when it has none.
        Example:
            try:
                DataPipelineInternal(pd.DataFrame({"a": [1]})).terminate_active_node()
            except AttributeError as e:
                print(e)
        """
    def connect_to_existing_node(self, active_node_config_dict: dict[Any, Any]) -> None:
        """Binds the pipeline to the node of active_node_config_dict (as setup_node returns it): load, the steps
        and save then run there.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            dp.load(conn_conf_file="sales.conn")
            dp.filter("col[spend] > 1000")  # runs on the node's worksheet
        """
    @staticmethod
    def launch_node(task_params: dict[Any, Any]) -> ActiveNodeConfig:
        """Launches an EC2 node from task_params (cloud, region_name, instance_type, disk_size, user_name,
        access_key_id, secret_access_key) and waits until it answers. Returns its ActiveNodeConfig; raises
        SystemError "Couldn't launch node. ..." when the launch fails.
        Example:
            active = DataPipelineInternal.launch_node({"region_name": "us-east-1", "instance_type": "t3.micro", "disk_size": 40, "user_name": "ann", "access_key_id": key_id, "secret_access_key": secret})
            active.node.ready  # True
        """
    @staticmethod
    def setup_node(task_params: dict[str, Any]) -> dict[str, Any]:
        """A Worker Node for a task: with "try_local_svc": True in task_params the local container when it
        answers, else a new EC2 node (launch_node). Returns the node's configuration as a dict.
        Example:
            task_params = {"try_local_svc": True, "region_name": "us-east-1", "instance_type": "t3.micro", "disk_size": 40, "user_name": "ann", "access_key_id": key_id, "secret_access_key": secret}
            active = DataPipelineInternal.setup_node(task_params)  # the local container when it answers, else a new EC2 node
            DataPipelineInternal.terminate_node(active)  # the EC2 node ends; the local container keeps running
        """
    def load(self, conn_conf_file: str | None = None, conn_conf_json: str | None = None, engine: str = 'PANDAS') -> None:
        """Loads the node's data from a connection configuration, given as a .conn file (conn_conf_file, looked
        for beside the calling script too) or as its JSON (conn_conf_json), on the node's engine engine
        (AUTO, PANDAS, DASK, SPARK, RAPIDS, RAPIDS_DASK, any case). Needs a node (ConnectionError otherwise);
        raises SystemError when the load fails.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            dp.load(conn_conf_file="sales.conn", engine="DASK")
            dp.get_df_copy().shape  # the whole table, once the node has loaded it
        """
    def save(self, conn_conf_file: str | None = None, conn_conf_json: str | None = None, timeout_min: int = 600) -> None:
        """Has the node write its present data to the target of conn_conf_file or conn_conf_json, waiting up to
        timeout_min minutes for it to be free. Raises SystemError when the node cannot save.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            dp.load(conn_conf_file="sales.conn")
            dp.run_formula("with_tax", "col[spend] * 1.2")
            dp.save(conn_conf_file="sales_out.conn", timeout_min=30)
        """
    def delete_columns(self, column_list: list[str]) -> None:
        """Records a DELETE_COLUMNS step removing the columns of column_list. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"name": ["Ann"], "age": [40], "spend": [9.5]}))
            dp.delete_columns(["age", "spend"])
            dp.get_df_copy().columns.tolist()  # ['name']
        """
    def rename_column(self, from_column_name: str, to_column_name: str) -> None:
        """Records a RENAME_COLUMN step from from_column_name to to_column_name. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"spend": [9.5]}))
            dp.rename_column("spend", "total_spend")
            dp.get_df_copy().columns.tolist()  # ['total_spend']
        """
    def change_column_type(self, column_name: str, column_type: _ColumnType) -> None:
        """Records a CHANGE_COLUMN_TYPE step converting column_name to column_type ("Text", "Integer",
        "Decimal", "Date Time", "Boolean"...). Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"signup_date": ["2021-08-03", "2023-08-14"]}))
            dp.change_column_type("signup_date", "Date Time")
            dp.run_formula("year", "YEAR(col[signup_date])")
            dp.get_df_copy()["year"].tolist()  # [2021, 2023]
        """
    def filter(self, filter_expression: str) -> None:
        """Records a RUN_FILTER step keeping the rows for which filter_expression holds. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.read_csv("data/customers.csv"))
            dp.filter("col[city] == 'Lima' and col[spend] > 1000")
            len(dp.get_df_copy())  # 136
        """
    def one_hot(self, column_name: str, column_prefix: str) -> None:
        """Records a ONE_HOT step encoding column_name into <column_prefix>_<value> columns. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"segment": ["Retail", "Business", "Retail"]}))
            dp.one_hot("segment", "is")
            dp.get_df_copy().columns.tolist()  # ['segment', 'is_Business', 'is_Retail']
        """
    def categorical_map(self, column_name: str, column_suffix: str) -> None:
        """Records a CATEGORICAL_MAP step numbering column_name's values into <column>_<suffix>. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"city": ["Oslo", "Lima", "Oslo"]}))
            dp.categorical_map("city", "code")
            dp.get_df_copy()["city_code"].tolist()  # [1, 2, 1]
        """
    def split_column(self, column_name: str, split_using: str) -> None:
        """Records a SPLIT_COLUMN step splitting column_name at split_using. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"name": ["Chloe Tanaka", "Sven Petrov"]}))
            dp.split_column("name", " ")
            dp.get_df_copy().columns.tolist()  # ['name', 'name_1', 'name_2']
        """
    def handle_missing(self, technique: _MissingTechnique, column_list: list[str], custom_value: str) -> None:
        """Records a HANDLE_MISSING step: technique "delete", "custom" (fills custom_value), "minimum",
        "average", "maximum" or "polynomial", over column_list (all columns when empty). Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"age": [20.0, None, 40.0]}))
            dp.handle_missing("average", ["age"], "")
            dp.get_df_copy()["age"].tolist()  # [20.0, 30.0, 40.0]
        """
    def sort_column(self, column_list: list[str], ascending: list[bool]) -> None:
        """Records a SORT step by column_list, ascending: one bool per column. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"city": ["Oslo", "Lima", "Oslo"], "spend": [1, 2, 3]}))
            dp.sort_column(["city", "spend"], [True, False])
            dp.get_df_copy().values.tolist()  # [['Lima', 2], ['Oslo', 3], ['Oslo', 1]]
        """
    def group_by_column(self, columns: list[str], aggregation: dict[Any, Any]) -> None:
        """Records a GROUP_BY step grouping by columns, aggregation mapping columns to lists of aggregation names
        ("sum", "mean", "count"...). Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"city": ["Oslo", "Lima", "Oslo"], "spend": [1, 2, 3]}))
            dp.group_by_column(["city"], {"spend": ["sum", "count"]})
            dp.get_df_copy().values.tolist()  # [['Lima', 2, 1], ['Oslo', 4, 2]]
        """
    def update_values(self, column_name: str, old_value: str, new_value: str) -> None:
        """Records an UPDATE_VALUES step replacing old_value with new_value in column_name. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"city": ["Lima", "Oslo"]}))
            dp.update_values("city", "Lima", "Lima, Peru")
            dp.get_df_copy()["city"].tolist()  # ['Lima, Peru', 'Oslo']
        """
    def run_formula(self, new_column_name: str, formula_expression: str) -> None:
        """Records a RUN_FORMULA step computing new_column_name from formula_expression, with the UDFs registered
        with register_udf_code. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"city": ["Lima", "Oslo"]}))
            dp.run_formula("code", "UPPER(LEFT(col[city], 3))")
            dp.get_df_copy()["code"].tolist()  # ['LIM', 'OSL']
        """
    def register_udf_code(self, udf: Callable[..., Any]) -> None:
        """Registers a Python function as a UDF the pipeline's formulas may call (its source is kept). Raises
        AttributeError when udf is not callable, and the host's OSError when its source cannot be found.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"spend": [50, 150]}))
            def udf_double(x):
                return 2 * x
            dp.register_udf_code(udf_double)
            dp.run_formula("double", "udf_double(col[spend])")
            dp.get_df_copy()["double"].tolist()  # [100, 300]
        """
    def get_registered_udf_code_list(self) -> list[str]:
        """The sources of the registered UDFs, in order.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"a": [1]}))
            dp.get_registered_udf_code_list()  # []
        """
    def run_custom_code(self, custom_function: Callable[..., Any]) -> None:
        """Records a RUN_CODE step running custom_function (its source) on the data frame; nothing when the
        function has no source. The function takes the data frame and returns the new one. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"spend": [50, 150]}))
            def add_tax(df):
                df["with_tax"] = df["spend"] * 1.2
                return df
            dp.run_custom_code(add_tax)
            dp.get_df_copy()["with_tax"].tolist()  # [60.0, 180.0]
            dp.show_recorded_steps()  # prints 1) Run custom code add_tax()
        """
    def run_custom_sql(self, custom_sql: str, sql_table_name: str) -> None:
        """Records a NODE_RUN_SQL step running custom_sql on the node, the data named sql_table_name. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            dp.load(conn_conf_file="sales.conn")
            dp.run_custom_sql("SELECT city, SUM(spend) AS spend FROM sales GROUP BY city", "sales")
            dp.get_df_copy().columns.tolist()  # ['city', 'spend']
        """
    def build_model(self, model_conf_file: str | None = None, model_conf_json: str | None = None, timeout_min: int = 300) -> ModelConfig | None:
        """Builds an AI/ML model on the node from a model configuration (model_conf_file or model_conf_json),
        waiting up to timeout_min minutes, and returns its model configuration with the scores. Raises
        SystemError when the build fails, TimeoutError when it does not finish in time.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            dp.load(conn_conf_file="customers.conn")
            built = dp.build_model(model_conf_file="churn.json", timeout_min=60)
            dp.register_model()
        """
    def register_model(self) -> None:
        """Registers the model the last build_model made in the MLflow store the build used. Raises SystemError
        when there is no completed, error-free build.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            dp.load(conn_conf_file="customers.conn")
            dp.build_model(model_conf_json='{"model_name": "churn"}')
            dp.register_model()
            dp.find_model("churn")  # the registered models it finds
        """
    def find_model(self, model_text: str) -> ModelSearchResults | None:
        """The registered models whose search matches model_text (at most 100), or None on failure.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            found = dp.find_model("churn")
        """
    def predict(self, mlflow_model_uri: str, new_column_name: str, column_names: list[str]) -> None:
        """Records a NODE_PREDICT step predicting new_column_name from column_names with the MLflow model
        mlflow_model_uri. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            dp.load(conn_conf_file="customers.conn")
            dp.predict("models:/churn/1", "churn_risk", ["age", "spend"])
        """
    def join(self, left_key_col_name: str, right_key_col_name: str, conn_conf_file: str | None = None, conn_conf_json: str | None = None, right_wbk_name: str | None = None, join_technique: _JoinTechnique = 'Left', suffix_for_overlap: str = '_right', summary_column: bool = False) -> None:
        """Records a JOIN step with the data of conn_conf_file or conn_conf_json, matching left_key_col_name with
        right_key_col_name by join_technique ("Left", "Right", "Inner", "Outer", "Cross"); clashing
        right-hand names get suffix_for_overlap; summary_column adds the side each row came from. Runs it (locally or on the node) and records it; raises SystemError when it fails.
        Example:
            dp = DataPipelineInternal()
            dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))
            dp.load(conn_conf_file="customers.conn")
            dp.join("customer_id", "customer_id", conn_conf_file="orders.conn", join_technique="Inner")
        """
    def wait_until_wbk_is_free(self, timeout_min: int = 600) -> None:
        """Bound to a node, waits until the node's worksheet has run its steps (printing a line while it is busy).
        Raises TimeoutError after timeout_min minutes; returns at once on this machine.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"a": [1]}))
            dp.wait_until_wbk_is_free(timeout_min=1)  # None
        """
    def get_df_copy(self, timeout_min: int = 600) -> _pandas.DataFrame:
        """A copy of the present data: the local frame, or the node's whole table once its steps have run
        (waiting up to timeout_min minutes).
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"a": [1, 2]}))
            copy = dp.get_df_copy()
            copy.loc[0, "a"] = 99
            dp.get_df_copy()["a"].tolist()  # [1, 2]
        """
    def kill_worker(self, kill_async: bool = False) -> None:
        """Ends the pipeline's worker on its node, which frees the table it holds; logs a warning when there is
        none. With kill_async it returns before the node has ended it.
        Example:
            dp = DataPipelineInternal(pd.DataFrame({"a": [1]}))
            dp.kill_worker()  # no node: a warning is logged and nothing ends
        """
