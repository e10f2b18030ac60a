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
    """The kind of an activity log entry: SYS_LOG (written by the system) or COMMENT (a user's).
    Example:
        ActivityType.COMMENT.value, ActivityType("SYS_LOG")  # ('COMMENT', ActivityType.SYS_LOG)
    """
    SYS_LOG = 'SYS_LOG'
    COMMENT = 'COMMENT'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid ActivityType" when no member is.
        """


class ActivityState(str, _enum.Enum):
    """How the activity of a log entry went: IN_PROGRESS, SUCCESSFUL, WARNING or ERROR (the log's text
    marks ERROR entries). A member compares equal to its text.
    Example:
        state = ActivityState.from_value("ERROR")
        state is ActivityState.ERROR, state == "ERROR"  # (True, True)
    """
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
    """One entry of a worksheet's activity log: ActivityLog(activity_state, activity_text, activity_type,
    username), stamped with log_time; further arguments are ignored.
    Example:
        entry = ActivityLog(ActivityState.SUCCESSFUL, "Loaded customers", ActivityType.SYS_LOG, "ann")
        entry.is_sys_log, entry.belongs_to("ann")  # (True, True)
    """
    log_time: _datetime.datetime
    activity_state: ActivityState
    activity_text: str | None
    activity_type: ActivityType
    activity_username: str | None
    def __init__(self, activity_state: ActivityState = ActivityState.SUCCESSFUL, activity_text: str | None = None, activity_type: ActivityType = ActivityType.SYS_LOG, username: str | None = None, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def create_from_dict(activity_log_dict: dict[Any, Any]) -> ActivityLog:
        """A new entry from its dict in the worksheet JSON (activity_log_dict); missing or unreadable keys
        keep their defaults. Raises TypeError for a value that is neither a dict nor None.
        Example:
            entry = ActivityLog(ActivityState.ERROR, "Prices missing", ActivityType.SYS_LOG, "ann")
            back = ActivityLog.create_from_dict(vars(entry))
            back.activity_text, back.log_time == entry.log_time  # ('Prices missing', True)
        """
    def belongs_to(self, username: str | None) -> bool:
        """True when the entry was written by username (two None count as equal).
        Example:
            entry = ActivityLog(ActivityState.SUCCESSFUL, "Checked", ActivityType.COMMENT, "ann")
            entry.belongs_to("ann"), entry.belongs_to("bob"), entry.is_comment  # (True, False, True)
        """
    @property
    def is_comment(self) -> bool:
        """True for a user's comment (activity_type COMMENT).
        Example:
            note = ActivityLog(ActivityState.SUCCESSFUL, "Checked the totals", ActivityType.COMMENT, "ann")
            note.is_comment, note.is_sys_log  # (True, False)
        """
    @property
    def is_sys_log(self) -> bool:
        """True for an entry the system wrote (activity_type SYS_LOG).
        Example:
            ActivityLog(ActivityState.SUCCESSFUL, "Loaded customers", ActivityType.SYS_LOG, "ann").is_sys_log  # True
        """


class ColViewStat:
    """How the App shows one column: ColViewStat(col_name, view_index, is_hidden, is_selected, width,
    select_order); further arguments are ignored.
    Example:
        view = ColViewStat("spend", 2, False, True, 120, 1)
        view.col_name, view.width, ColViewStat.create_from_dict(vars(view)).view_index  # ('spend', 120, 2)
    """
    col_name: str | None
    view_index: int | None
    is_hidden: bool
    is_selected: bool
    width: int
    select_order: int
    def __init__(self, col_name: str | None = None, view_index: int | None = None, is_hidden: bool = False, is_selected: bool = False, width: int = -1, select_order: int = -1, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def create_from_dict(col_view_stat_dict: dict[Any, Any]) -> ColViewStat:
        """A new column view state from its dict in the worksheet JSON; missing keys keep their defaults.
        A col_name in a saved date or duration form is that date or duration again (ValueError when the
        form cannot be read), and one written as a list (a label of two-level columns) the tuple of its parts.
        Raises TypeError for a value that is neither a dict nor None.
        Example:
            view = ColViewStat.create_from_dict({"col_name": "spend", "width": 90})
            view.col_name, view.width, view.is_hidden, view.view_index  # ('spend', 90, False, None)
            ColViewStat.create_from_dict({"col_name": ["2024", "spend"]}).col_name  # ('2024', 'spend')
        """


class SamplingSettings:
    """How much of a worksheet's table is sampled: the total rows, the sample held in the App
    (sample_size_app) and on the Worker Node (sample_size_node), the App sample's percentage, the
    technique ("All" or "Top"), the engine and whether steps run on the node only. Two settings are
    equal when technique (any case), sample sizes, engine and that switch agree.
    Example:
        s = SamplingSettings.create_empty()
        s.total_rows = 250000
        s.initialize()
        s.sampling_technique, s.sample_size_app, s.sample_size_app_percentage  # ('Top', 5000, 2)
    """
    sampling_technique: str | None
    engine: MVLEng | None
    total_rows: int | None
    total_size_in_bytes: int | None
    sample_size_app: int | None
    sample_size_node: int | None
    sample_size_app_percentage: int
    run_steps_only_on_cloud: bool
    def __init__(self, total_rows: int | None = None, sample_size_app: int | None = None, sample_size_node: int | None = None, total_size_in_bytes: int | None = None, sampling_technique: str | None = 'All', engine: MVLEng | None = MVLEng.AUTO, run_steps_only_on_cloud: bool = False, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def create_from_dict(sampling_settings_dict: dict[Any, Any] | None) -> SamplingSettings:
        """New settings from their dict in the worksheet JSON (None gives the defaults). Raises TypeError for
        a value that is not a plain dict or None.
        Example:
            s = SamplingSettings.create_from_dict({"total_rows": 1000, "sampling_technique": "Top", "sample_size_app": 100})
            s.total_rows, s.sampling_technique, s.sample_size_app  # (1000, 'Top', 100)
            SamplingSettings.create_from_dict(None) == SamplingSettings()  # True
        """
    @staticmethod
    def create_empty() -> SamplingSettings:
        """New settings with no row counts and every other field at its default.
        Example:
            s = SamplingSettings.create_empty()
            s.total_rows, s.sampling_technique  # (None, 'All')
        """
    def initialize(self) -> None:
        """Picks "All" or "Top" and the sample sizes from total_rows.
        Example:
            s = SamplingSettings(total_rows=2_000_000)
            s.initialize()
            s.sampling_technique, s.sample_size_app, s.sample_size_node  # ('Top', 20000, 20000)
        """
    def change_with_sampling_technique(self, sampling_technique: str | None) -> None:
        """Sets the technique. "All", in exactly that case, also resets both sample sizes to the total
        rows and the percentage to 100; any other text ("Top", "all") changes the technique only.
        Raises TypeError for a value that is not text or None.
        Example:
            s = SamplingSettings(total_rows=2_000_000)
            s.change_with_sampling_technique("all")
            s.sampling_technique, s.sample_size_app  # ('all', None)
            s.change_with_sampling_technique("All")
            s.sampling_technique, s.sample_size_app  # ('All', 2000000)
        """
    def change_with_percentage(self, percentage: int) -> None:
        """Sets the App sample to percentage of the total rows, and the sample sizes.
        Example:
            s = SamplingSettings(total_rows=2_000_000)
            s.change_with_percentage(5)
            s.sample_size_app  # 100000
        """
    def change_with_sample_size_app(self, sample_size_app: int, round_rows: bool = True) -> None:
        """Sets the App sample to sample_size_app rows (rounded to a readable number when round_rows), and
        the percentage.
        Example:
            s = SamplingSettings(total_rows=2_000_000)
            s.change_with_sample_size_app(123_456)
            s.sample_size_app  # 120000
        """
    def change_with_sample_size_node(self, sample_size_node: int, round_rows: bool = True) -> None:
        """Sets the Worker Node sample to sample_size_node rows (rounded to a readable number when
        round_rows).
        Example:
            s = SamplingSettings(total_rows=10000000)
            s.change_with_sample_size_node(1234567)
            s.sample_size_node  # 1200000
            s.change_with_sample_size_node(1234567, round_rows=False)
            s.sample_size_node  # 1234567
        """
    def create_eng_conf(self) -> EngConf:
        """The engine configuration of the chosen engine (an EngConf of req_base).
        Example:
            s = SamplingSettings(total_rows=1000, engine=MVLEng.DASK)
            type(s.create_eng_conf()).__name__  # 'DaskEngConf'
        """


class Worksheet:
    """A worksheet: its data (df, a frame of any engine, and original_df, the data as loaded), its steps
    (step_list), activity log, column view states and sampling settings. WorksheetManager makes and
    drives one; further constructor arguments are ignored.
    Example:
        w = WorksheetManager().create_worksheet()
        w.load_df(pd.DataFrame({"a": [1, 2]}))
        w.row_count, w.load_step  # (2, None)
    """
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
    def create_from_dict(wbk_dict: dict[Any, Any] | None) -> Worksheet:
        """A worksheet rebuilt from its worksheet JSON object wbk_dict; its data is not in it (df and
        original_df are None until the caller sets them). A step it cannot read is kept as read in
        unread_step_list, and fields it does not know (of a step or of the worksheet) go back into the
        file as read. Raises ValueError when step_list is neither a list nor None.
        Example:
            import json
            w = Worksheet()
            w.step_list.append(Step(StepType.SORT, {StepParam.COLUMN_LIST: ["spend"]}))
            saved = json.loads(json.dumps(vars(w.get_trimmed_wbk_for_json()), default=Worksheet.json_converter))
            back = Worksheet.create_from_dict(saved)
            back.wbk_uuid == w.wbk_uuid, back.df  # (True, None)
            back.step_list[0].get_friendly_name()  # 'Sort spend Ascending'
        """
    def get_trimmed_wbk_for_json(self) -> Worksheet:
        """The copy of the worksheet the worksheet JSON is written from: no data, the load step's credentials
        removed (secure_load_step is applied to the worksheet's own load step too). A date in a step's
        parameters (a date-time, date, pandas or numpy date; in lists and mappings too) is written as
        {"saved_date": its ISO text, "date_type": ...}, and a duration (a pandas Timedelta, timedelta or
        numpy timedelta64) as {"saved_duration": its count of "unit", "duration_type": ...}, a tuple
        as {"saved_tuple": [...]}, and a mapping with a key other than a text (a tuple, a date, a number) as
        {"saved_mapping": [[key, value], ...], "mapping_type": "dict"}, which Step.create_from_dict reads
        back as the same value.
        Example:
            s3 = S3ConnConf(s3_bucket="sales", aws_access_key_id="AKIA1", aws_secret_access_key="secret")
            w = Worksheet()
            w.load_df(pd.DataFrame({"a": [1]}), Step(StepType.LOAD, {StepParam.CONN_CONF: s3}))
            trimmed = w.get_trimmed_wbk_for_json()
            trimmed.df, trimmed.load_step_conn_conf.aws_secret_access_key, w.row_count  # (None, None, 1)
        """
    @property
    def load_step(self) -> Step | None:
        """The first step when it is a LOAD step (the worksheet's own object), else None.
        Example:
            w = Worksheet()
            load = Step(StepType.LOAD, {StepParam.CONN_CONF: DiskFileConnConf(file_path="data/customers.csv")})
            w.load_df(pd.DataFrame({"a": [1]}), load)
            w.load_step is load, Worksheet().load_step  # (True, None)
        """
    @property
    def load_step_conn_conf(self) -> ConnConf | None:
        """The connection configuration of the load step's CONN_CONF (made by ConnConfFactory at each
        read), or None.
        Example:
            w = Worksheet()
            conf = {"conn_type": "DISK_FILE", "file_path": "data/customers.csv"}
            w.load_df(pd.DataFrame({"a": [1]}), Step(StepType.LOAD, {StepParam.CONN_CONF: conf}))
            conf = w.load_step_conn_conf
            type(conf).__name__, conf.file_path  # ('DiskFileConnConf', 'data/customers.csv')
        """
    def secure_load_step(self) -> None:
        """Replaces the load step's connection configuration by its copy without credentials (copy_secure);
        nothing when there is none.
        Example:
            s3 = S3ConnConf(s3_bucket="sales", aws_access_key_id="AKIA1", aws_secret_access_key="secret")
            w = Worksheet()
            w.load_df(pd.DataFrame({"a": [1]}), Step(StepType.LOAD, {StepParam.CONN_CONF: s3}))
            w.secure_load_step()
            conf = w.load_step_conn_conf
            conf.s3_bucket, conf.aws_secret_access_key  # ('sales', None)
        """
    @classmethod
    def json_converter(cls, o: Any) -> Any:
        """The value the JSON writer writes for o (the default hook of json.dumps): a plain datetime (the
        activity log's times) as its POSIX timestamp; any other date or duration (pandas', numpy's, a
        date, a timedelta) in its saved form {"saved_date": ...} or {"saved_duration": ...}; another numpy
        scalar as its plain value; a data frame, lock or logger as ""; a record as its fields in the order
        they were set.
        Example:
            Worksheet.json_converter(pd.Timestamp("2024-05-01"))["saved_date"]  # '2024-05-01T00:00:00'
            Worksheet.json_converter(pd.DataFrame({"a": [1]}))  # ''
        """
    @property
    def busy(self) -> bool:
        """True while the worksheet runs steps; set by the worksheet manager, read and written under a lock.
        Example:
            w = Worksheet()
            w.busy  # False
        """
    @busy.setter
    def busy(self, value: Any) -> None: ...
    @property
    def row_count(self) -> int:
        """The number of rows of df.
        Example:
            w = Worksheet()
            w.load_df(pd.read_csv("data/customers.csv"))
            w.row_count  # 4000
        """
    def load_df(self, df: _Frame, load_step: Step | None = None) -> None:
        """Makes df (the caller's object) the worksheet's data, and a copy of it the original data when
        keep_original_df; appends load_step to the steps when given. Raises AssertionError for None.
        Example:
            w = Worksheet()
            w.load_df(pd.DataFrame({"a": [1, 2]}))
            w.df.loc[0, "a"] = 5
            w.original_df["a"].tolist(), w.row_count  # ([1, 2], 2)
        """
    def delete(self) -> None:
        """Releases the worksheet's data frames: df and original_df are gone until load_df sets them.
        Example:
            w = Worksheet()
            w.load_df(pd.DataFrame({"a": [1]}))
            w.delete()
            hasattr(w, "df"), hasattr(w, "original_df")  # (False, False)
        """
    def update_col_view_stat_list_for_new_columns(self) -> None:
        """Adds a column view state for each column of df that has none yet.
        Example:
            w = Worksheet()
            w.load_df(pd.DataFrame({"a": [1]}))
            w.col_view_stat_list.append(ColViewStat("a", 0, width=90))
            w.df["b"] = 2
            w.update_col_view_stat_list_for_new_columns()
            [(c.col_name, c.view_index, c.width) for c in w.col_view_stat_list]  # [('a', 0, 90), ('b', 1, -1)]
        """
    def get_all_custom_code_to_review(self) -> str:
        """The code the worksheet would run that a user should read first: each RUN_CODE step's code and each
        UDF a formula step carries, in order of first appearance, each once, followed by a blank line.
        Returns the empty text when there is none.
        Example:
            code = "def add_flag(df):\\n    df['big'] = df['spend'] > 100\\n    return df"
            step = Step(StepType.RUN_CODE, {"CODE_BLOCK": code, "CODE_BLOCK_IS_ENCODED": False})
            w = Worksheet()
            w.step_list.append(step)
            w.get_all_custom_code_to_review() == code + "\\n\\n"  # True
        """
    def get_activity_text(self, use_markdown: bool = False) -> str:
        """The activity log as one text: each entry's time, " : " and its text, followed by a blank line;
        error entries marked "ERROR:" (in red, the text HTML-escaped, when use_markdown).
        Example:
            mgr = WorksheetManager()
            mgr.add_comment("Checked")
            mgr.wbk.get_activity_text().endswith(" : Checked\\n\\n")  # True
        """


class ColStats:
    """The statistics of one column the App shows: ColStats(col_name, stats, hist_values, hist_labels,
    is_boolean_field). Raises TypeError when col_name is not text or None.
    Example:
        stats = ColStats("spend", {"mean": 20.0}, [2, 1], ["10-20", "20-30"], False)
        stats.col_name, stats.stats["mean"]  # ('spend', 20.0)
    """
    col_name: str
    stats: Any
    hist_values: Any
    bin_edges: Any
    is_boolean_field: bool
    def __init__(self, col_name: str, stats: dict[str, Any], hist_values: list[Any], hist_labels: list[Any], is_boolean_field: bool = False) -> None: ...
