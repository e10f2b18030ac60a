"""Types of moravelcore.wbk; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import datetime as _datetime
import enum as _enum
import pandas as _pandas
from typing import Any
from typing import Self
from typing import TYPE_CHECKING
from typing import TypeAlias

from moravelcore.req_base import ConnConf as ConnConf
from moravelcore.req_base import ConnConfFactory as ConnConfFactory
from moravelcore.req_base import EngConf as EngConf
from moravelcore.req_base import DaskEngConf as DaskEngConf
from moravelcore.req_base import RapidsEngConf as RapidsEngConf
from moravelcore.req_base import RapidsDaskEngConf as RapidsDaskEngConf
from moravelcore.req_base import SparkEngConf as SparkEngConf
from moravelcore.req_base import PandasEngConf as PandasEngConf
from moravelcore.req_base import AutoEngConf as AutoEngConf
from moravelcore.base_def import MVLEng as MVLEng
from moravelcore.base_def import BaseDef as BaseDef
from moravelcore.base_def import MvlDeserializer as MvlDeserializer
from moravelcore.steps import Step as Step
from moravelcore.steps import StepType as StepType
from moravelcore.steps import StepParam as StepParam
from moravelcore.util import MathUtil as MathUtil
from moravelcore.util import NumberUtil as NumberUtil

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


class ActivityType(str, _enum.Enum):
    SYS_LOG = 'SYS_LOG'
    COMMENT = 'COMMENT'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid ActivityType" when no member is.
        """


class ActivityState(str, _enum.Enum):
    IN_PROGRESS = 'IN_PROGRESS'
    SUCCESSFUL = 'SUCCESSFUL'
    WARNING = 'WARNING'
    ERROR = 'ERROR'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid ActivityState" when no member is.
        """


class ActivityLog:
    log_time: _datetime.datetime
    activity_state: ActivityState
    activity_text: str | None
    activity_type: ActivityType
    activity_username: str | None
    def __init__(self, activity_state: ActivityState = ..., activity_text: str | None = None, activity_type: ActivityType = ..., username: str | None = None, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def create_from_dict(activity_log_dict: dict[Any, Any]) -> ActivityLog: ...
    def belongs_to(self, username: str | None) -> bool: ...
    @property
    def is_comment(self) -> bool: ...
    @property
    def is_sys_log(self) -> bool: ...


class ColViewStat:
    col_name: str | None
    view_index: int | None
    is_hidden: bool
    is_selected: bool
    width: int
    select_order: int
    def __init__(self, col_name: str | None = None, view_index: int | None = None, is_hidden: bool = False, is_selected: bool = False, width: int = -1, select_order: int = -1, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def create_from_dict(col_view_stat_dict: dict[Any, Any]) -> ColViewStat: ...


class SamplingSettings:
    sampling_technique: str | None
    engine: MVLEng | None
    total_rows: int | None
    total_size_in_bytes: int | None
    sample_size_app: int | None
    sample_size_node: int | None
    sample_size_app_percentage: int
    run_steps_only_on_cloud: bool
    def __init__(self, total_rows: int | None = None, sample_size_app: int | None = None, sample_size_node: int | None = None, total_size_in_bytes: int | None = None, sampling_technique: str | None = 'All', engine: MVLEng | None = ..., run_steps_only_on_cloud: bool = False, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def create_from_dict(sampling_settings_dict: dict[Any, Any] | None) -> SamplingSettings: ...
    @staticmethod
    def create_empty() -> SamplingSettings: ...
    def initialize(self) -> None: ...
    def change_with_sampling_technique(self, sampling_technique: str | None) -> None: ...
    def change_with_percentage(self, percentage: int) -> None: ...
    def change_with_sample_size_app(self, sample_size_app: int, round_rows: bool = True) -> None: ...
    def change_with_sample_size_node(self, sample_size_node: int, round_rows: bool = True) -> None: ...
    def create_eng_conf(self) -> EngConf: ...


class Worksheet:
    wbk_uuid: str
    activity_log_list: list[ActivityLog]
    df: _Frame
    original_df: _Frame
    keep_original_df: bool
    step_list: list[Step]
    col_view_stat_list: list[ColViewStat]
    export_data_step: Step | None
    build_model_step: Step | None
    sampling_settings: SamplingSettings | None
    def __init__(self, keep_original_df: bool = True, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def create_from_dict(wbk_dict: dict[Any, Any] | None) -> Worksheet: ...
    def get_trimmed_wbk_for_json(self) -> Worksheet: ...
    @property
    def load_step(self) -> Step | None: ...
    @property
    def load_step_conn_conf(self) -> ConnConf | None: ...
    def secure_load_step(self) -> None: ...
    @classmethod
    def json_converter(cls, o: Any) -> Any: ...
    @property
    def busy(self) -> bool: ...
    @busy.setter
    def busy(self, value: Any) -> None: ...
    @property
    def row_count(self) -> int: ...
    def load_df(self, df: _Frame, load_step: Step | None = None) -> None: ...
    def delete(self) -> None: ...
    def update_col_view_stat_list_for_new_columns(self) -> None: ...
    def get_all_custom_code_to_review(self) -> str: ...
    def get_activity_text(self, use_markdown: bool = False) -> str: ...


class ColStats:
    col_name: str
    stats: Any
    hist_values: Any
    bin_edges: Any
    is_boolean_field: bool
    def __init__(self, col_name: str, stats: dict[str, Any], hist_values: list[Any], hist_labels: list[Any], is_boolean_field: bool = False) -> None: ...
