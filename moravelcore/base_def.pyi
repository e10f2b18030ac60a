"""Types of moravelcore.base_def; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import abc
import enum as _enum
import pandas as _pandas
from abc import abstractmethod
from typing import Any
from typing import Self
from typing import TYPE_CHECKING
from typing import TypeAlias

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


class BaseDef:
    DEBUG: bool
    DEBUG_WEBS: bool
    CORE_VERSION: str
    CONFIG_DIR: str
    WORKING_DIR: str
    UDF_PATH: str
    TEMP_FOLDER: str
    AUTOSAVE_PATH: str
    APP_FILE_TYPE: str
    DATA_PROFILE_DIR: str
    NODE_HOME_PATH: str
    IS_SKY_NODE: bool
    UPLOAD_FOLDER_IN_NODE: str
    NODE_MODEL_CACHE_PATH: str
    EXCEL_CACHE_ON_NODE: str
    SYNC_IGNORED_FILE_TYPES: list[str]
    SYNC_IGNORE_UNIX_HIDDEN_FILES: bool
    API_AUTO_COMPRESS_SIZE: int
    API_MAX_MESSAGE_FOOTER_LEN: int
    API_DEFAULT_TIMEOUT_SEC: int
    RETRY_AFTER_CONNECTION_REFUSED: int
    RETRY_SEC_AFTER_CONNECTION_REFUSED: float
    API_WAIT_BETWEEN_PING_MSEC: int
    WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC: int
    WBK_NODE_HEARTBEAT_SEC: int
    WBK_NODE_HEARTBEAT_IGNORE_ERROR_COUNT: int
    LOCK_DEFAULT_TIMEOUT_SEC: int
    LAUNCHING_NODE_INITIAL_SLEEP_SEC: int
    LAUNCHING_NODE_STATUS_CHECK_MAX_COUNT: int
    LAUNCHING_NODE_PING_CHECK_MAX_COUNT: int
    LAUNCHING_NODE_PING_SLEEP_SEC: int
    START_LOGGING_NODE_CONNECTION_ISSUES_AFTER_SECS: int
    TIMEOUT_NODE_CONNECTION_SECS: int
    STARTING_NODE_INITIAL_SLEEP_SEC: int
    STARTING_LOCAL_CONTAINER_NODE_INITIAL_SLEEP_SEC: int
    TRY_LAUNCH_DEFAULT_DISK_SIZE: int
    DEFAULT_CONTAINER_WORKERS: int
    CLOUD_CRED_TOKEN_VALID_DURATION_SECS: int
    EXT_SVC_DEFAULT_PORTS: dict[str, int]
    TEST_TUNNEL_CONNECTION_SEC: int
    TRY_RECONNECTING_FOR_SEC: int
    TEST_TUNNEL_HTTP_CONNECTION_NTH_TIME: int
    PORT_TUNNEL_WAIT_FOR_REMOTE_SVC_TO_RESPOND_SEC: int
    WBK_FILE_PREVIEW_TOP_ROWS: int
    KB_TO_READ_FOR_PREVIEW_AND_ESTIMATIONS: int
    SAMPLING_SIZE_DEFAULT_ALL_THRESHOLD: int
    SAMPLING_SIZE_DEFAULT: int
    SAMPLING_METHOD_DEFAULT: str
    LIMIT_SAMPLE_SIZE: int
    LIMIT_SAMPLE_SIZE_CLOSENESS_THRESHOLD: int
    LIMIT_SAMPLING_METHOD: str
    MAX_EXCEL_ROWS: int
    DASK_DISTRIBUTED_CPU_UTILIZATION_MULTIPLIER: float
    LOW_DISK_WARNING_LEVEL_PERCENTAGE: float
    LOW_MEMORY_WARNING_LEVEL_PERCENTAGE: float
    MODELS_DIR: str
    MODEL_EXPERIMENT_DIR: str
    MODEL_LOG_FILE: str
    FULL_MODEL_NAME: str
    XL_MODEL_FILE_NAME: str
    TEMP_XL_FILE_NAME: str
    MODEL_NOTEBOOK_NAME: str
    MODEL_STATE_BUILDING: str
    MODEL_STATE_COMPLETED: str
    MODEL_REGRESSION_ALGO_LIST: list[str]
    MODEL_CLASSIFICATION_ALGO_LIST: list[str]


class OPResultErrorCode(str, _enum.Enum):
    OPT_IN_REQUIRED = 'OPT_IN_REQUIRED'
    DRY_RUN_OPERATION = 'DRY_RUN_OPERATION'
    UNAUTHORIZED_OPERATION = 'UNAUTHORIZED_OPERATION'
    ACCESS_DENIED = 'ACCESS_DENIED'
    SSO_ERROR = 'SSO_ERROR'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid OPResultErrorCode" when no member is.
        """


class OPResult:
    worker_uuid: str | None
    status: str
    msg: str | None
    details: str | None
    error_code: OPResultErrorCode | None
    def __init__(self, unknown: bool | None = None, success: bool | None = None, warning: bool | None = None, error: bool | None = None, still_working: bool | None = None, status: str | None = None, msg: str | None = None, details: str | None = None, exc_info: bool | None = None, error_code: OPResultErrorCode | None = None, worker_uuid: str | None = None) -> None: ...
    @property
    def success(self) -> bool: ...
    @success.setter
    def success(self, value: Any) -> None: ...
    @property
    def warning(self) -> bool: ...
    @warning.setter
    def warning(self, value: Any) -> None: ...
    @property
    def error(self) -> bool: ...
    @error.setter
    def error(self, value: Any) -> None: ...
    @property
    def still_working(self) -> bool: ...
    @property
    def msgs(self) -> str | None: ...
    def to_json(self) -> str: ...
    @staticmethod
    def from_json(json_str: str) -> OPResult: ...


class Err:
    @staticmethod
    def get_err_traceback() -> str: ...
    @staticmethod
    def get_ex_details(ex: BaseException | None) -> str: ...
    @staticmethod
    def print_err(m: object, e: BaseException | None = None) -> None: ...
    @staticmethod
    def print_warning(m: object) -> None: ...


class MVLEng(str, _enum.Enum):
    AUTO = 'AUTO'
    PANDAS = 'PANDAS'
    DASK = 'DASK'
    RAPIDS = 'RAPIDS'
    RAPIDS_DASK = 'RAPIDS_DASK'
    SPARK = 'SPARK'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid EngConf" when no member is.
        """
    @staticmethod
    def full_class_name(o: object) -> str: ...
    @staticmethod
    def get_eng(df: _Frame) -> MVLEng: ...


class MVLConn(str, _enum.Enum):
    DISK_FILE = 'DISK_FILE'
    NODE_FILE = 'NODE_FILE'
    S3 = 'S3'
    REDSHIFT = 'REDSHIFT'
    ATHENA = 'ATHENA'
    SNOWFLAKE = 'SNOWFLAKE'
    HIVE_HADOOP = 'HIVE_HADOOP'
    POSTGRESQL = 'POSTGRESQL'
    MYSQL = 'MYSQL'
    SQLITE = 'SQLITE'
    MSSQL = 'MSSQL'
    ORACLE = 'ORACLE'
    ELASTIC_SEARCH = 'ELASTIC_SEARCH'
    AWS_ELASTIC_SEARCH = 'AWS_ELASTIC_SEARCH'
    CUSTOM_DB = 'CUSTOM_DB'
    IN_MEMORY = 'IN_MEMORY'
    @classmethod
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid Connection" when no member is.
        """


class MVLConnNames:
    name_list: list[tuple[MVLConn | str, ...]]
    @classmethod
    def get_name(cls, conn_type: MVLConn | str) -> str: ...


class MVLConnIcons:
    icon_path: list[tuple[MVLConn | str, ...]]
    @classmethod
    def get_icon_path(cls, conn_type: MVLConn | str) -> str: ...


class MVLFileType(str, _enum.Enum):
    CSV = 'CSV'
    PART = 'PART'
    PARQUET = 'PARQUET'
    @staticmethod
    def from_path(path: str) -> MVLFileType | None: ...


class MVLCoreType:
    @staticmethod
    def python_to_mvl_type(python_type: str) -> str: ...


class MVLFunction:
    def __init__(self, function_def: Any) -> None: ...


class MvlDeserializer:
    @staticmethod
    def deserialize(new_instance: object, serialized_dict: dict[str, Any], property_name: str, child_class: type | None = None, is_list: bool = False, enum_class: type[_enum.Enum] | None = None, is_date: bool = False, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def report_error(msg: str, exc_info: bool = True) -> None: ...
    @staticmethod
    def report_warning(msg: str, exc_info: bool = False) -> None: ...


class ResourceAddress:
    def __init__(self, cloud: str, bucket: str, key: str) -> None: ...


class AWSResourceAddress(ResourceAddress):
    def __init__(self, bucket: str, key: str) -> None: ...


class MVLException(Exception):
    ...


class SSOException(MVLException):
    """The single-sign-on credentials of a named AWS profile cannot be used."""


class SdkInteraction(metaclass=abc.ABCMeta):
    @abstractmethod
    def yes_no_question(self, msg: str, default_yes: bool = True) -> bool: ...
