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
    """The package's constants: folders, file kinds, message limits, time limits and wait intervals,
    read as class attributes (BaseDef.API_DEFAULT_TIMEOUT_SEC). Tests may patch a wait constant:
    every module reads it at the moment of use.
    Example:
        BaseDef.RETRY_AFTER_CONNECTION_REFUSED, BaseDef.RETRY_SEC_AFTER_CONNECTION_REFUSED  # (3, 1.0)
        BaseDef.CONFIG_DIR  # '.moravel'
    """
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
    """The machine-readable cause an OPResult may carry in error_code, where a caller must react to it
    (OPT_IN_REQUIRED, DRY_RUN_OPERATION, UNAUTHORIZED_OPERATION, ACCESS_DENIED, SSO_ERROR).
    A member is its own name as text and compares equal to it.
    Example:
        r = OPResult(error=True, msg="Not allowed", error_code=OPResultErrorCode.ACCESS_DENIED)
        r.success, r.error_code == "ACCESS_DENIED"  # (False, True)
    """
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
    """How an operation ended, returned instead of raising for an expected failure: status ("success",
    "warning", "error", "still_working" or "unknown"), msg for the user, details (the trace text),
    error_code and worker_uuid. Built with keywords: success=True, error=True, ...; exc_info=True in
    an except block makes an error from the exception being handled. Raises AssertionError for two
    true flags or an unknown status.
    Example:
        r = OPResult(success=True, msg="Loaded 7 rows")
        r.success, r.status, r.msgs  # (True, 'success', 'Loaded 7 rows')
    """
    worker_uuid: str | None
    status: str
    msg: str | None
    details: str | None
    error_code: OPResultErrorCode | None
    def __init__(self, unknown: bool | None = None, success: bool | None = None, warning: bool | None = None, error: bool | None = None, still_working: bool | None = None, status: str | None = None, msg: str | None = None, details: str | None = None, exc_info: bool | None = None, error_code: OPResultErrorCode | None = None, worker_uuid: str | None = None) -> None: ...
    @property
    def success(self) -> bool:
        """True when status is "success". Setting True makes it "success", False "error".
        Example:
            r = OPResult(success=True)
            r.success = False
            r.status, r.success, r.error  # ('error', False, True)
        """
    @success.setter
    def success(self, value: Any) -> None: ...
    @property
    def warning(self) -> bool:
        """True when status is "warning". Setting True makes it "warning", False "success".
        Example:
            r = OPResult(warning=True, msg="2 rows skipped")
            r.warning, r.success  # (True, False)
            r.warning = False
            r.status  # 'success'
        """
    @warning.setter
    def warning(self, value: Any) -> None: ...
    @property
    def error(self) -> bool:
        """True when status is "error". Setting True makes it "error", False "success".
        Example:
            r = OPResult(error=True, msg="Could not load")
            r.error = False
            r.status, r.success  # ('success', True)
        """
    @error.setter
    def error(self, value: Any) -> None: ...
    @property
    def still_working(self) -> bool:
        """True when status is "still_working" (read-only).
        Example:
            OPResult(status="still_working").still_working, OPResult(success=True).still_working  # (True, False)
        """
    @property
    def msgs(self) -> str | None:
        """msg, followed by "\\nDetails: " and details when details is not empty (an absent msg reads
        "None" there); msg alone otherwise (None when there is none). Read-only.
        Example:
            failed = OPResult(error=True, msg="Could not load", details="no such file")
            failed.msgs  # 'Could not load\\nDetails: no such file'
        """
    def to_json(self) -> str:
        """The record as one line of JSON (worker_uuid, status, msg, details, error_code, in this order;
        ASCII only). OPResult.from_json reads it back.
        Example:
            r = OPResult(success=True, msg="Loaded 4000 rows")
            back = OPResult.from_json(r.to_json())
            back.success, back.msg  # (True, 'Loaded 4000 rows')
        """
    @staticmethod
    def from_json(json_str: str) -> OPResult:
        """A new OPResult from the JSON text to_json writes (json_str), each member passed as the keyword
        of its name. Raises json.JSONDecodeError for bad JSON, TypeError for a top level that is not an
        object or a member that is no keyword, AssertionError for an unknown status.
        Example:
            r = OPResult.from_json('{"status": "error", "msg": "No such file", "error_code": "ACCESS_DENIED"}')
            r.error, r.msg, r.error_code  # (True, 'No such file', 'ACCESS_DENIED')
        """


class Err:
    """Texts of the exception being handled, and error and warning lines on standard error.
    Example:
        try:
            1 / 0
        except ZeroDivisionError as e:
            details = Err.get_ex_details(e)
        details.splitlines()[0]  # 'ZeroDivisionError: division by zero'
    """
    @staticmethod
    def get_err_traceback() -> str:
        """The trace text of the exception being handled. Never raises: a failure gives "Could not receive
        error details. " and its text.
        Example:
            try:
                int("x")
            except ValueError:
                trace = Err.get_err_traceback()
            trace.splitlines()[0], trace.splitlines()[-1]  # ('Traceback (most recent call last):', "ValueError: invalid literal for int() with base 10: 'x'")
        """
    @staticmethod
    def get_ex_details(ex: BaseException | None) -> str:
        """The type name of ex, ": " and its text (nothing when ex is None), then a line break and the
        trace text of the exception being handled. Never raises, as get_err_traceback.
        Example:
            Err.get_ex_details(None).startswith("\\n")  # True
            try:
                {}["region"]
            except KeyError as e:
                details = Err.get_ex_details(e)
            details.splitlines()[0]  # "KeyError: 'region'"
        """
    @staticmethod
    def print_err(m: object, e: BaseException | None = None) -> None:
        """Writes "Error: " and the message m to standard error, a blank between them (so two stand after the
        colon); with e given, "Error: ", m and a line break, then the trace text of the exception being
        handled and an empty line. Falls back to standard output when standard error fails.
        Example:
            import contextlib, io
            printed = io.StringIO()
            with contextlib.redirect_stderr(printed):
                Err.print_err("Could not save")
            printed.getvalue()  # 'Error:  Could not save\\n'
        """
    @staticmethod
    def print_warning(m: object) -> None:
        """Writes the message m and a line break to standard error, with no prefix.
        Example:
            import contextlib, io
            printed = io.StringIO()
            with contextlib.redirect_stderr(printed):
                Err.print_warning("Disk almost full")
            printed.getvalue()  # 'Disk almost full\\n'
        """


class MVLEng(str, _enum.Enum):
    """The data engines a step runs on: AUTO, PANDAS, DASK, RAPIDS (cudf), RAPIDS_DASK (dask_cudf) and
    SPARK (pyspark.pandas). A member compares equal to its text; str() gives it in upper case.
    Example:
        MVLEng.get_eng(pd.DataFrame())  # MVLEng.PANDAS
        MVLEng.from_value("DASK") is MVLEng.DASK  # True
    """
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
    def full_class_name(o: object) -> str:
        """The module-qualified name of the class of o, as the class's __module__ gives it (a pandas
        DataFrame: "pandas.core.frame.DataFrame" on pandas 2, "pandas.DataFrame" on pandas 3); the
        class name alone for a built-in type.
        Example:
            from fractions import Fraction
            MVLEng.full_class_name(Fraction(1, 2)), MVLEng.full_class_name(3)  # ('fractions.Fraction', 'int')
        """
    @staticmethod
    def get_eng(df: _Frame) -> MVLEng:
        """The engine of the data frame df, from its class's module and name. Raises AttributeError
        "DataFrame type ... unknown." for an object of no engine.
        Example:
            MVLEng.get_eng(pd.DataFrame({"a": [1]}))  # MVLEng.PANDAS
            try:
                MVLEng.get_eng([1, 2])
            except AttributeError as e:
                print(str(e).splitlines()[0])
        """


class MVLConn(str, _enum.Enum):
    """The kinds of data source and target a connection configuration names (DISK_FILE, NODE_FILE, S3,
    IN_MEMORY and the databases). A member compares equal to its text; from_value finds it by text.
    Example:
        DiskFileConnConf(file_path="data/customers.csv").conn_type  # MVLConn.DISK_FILE
        MVLConn.from_value("S3") is MVLConn.S3  # True
    """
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
    """The display names of the connection kinds.
    Example:
        dict(MVLConnNames.name_list)[MVLConn.NODE_FILE]  # 'Worker Node Files'
    """
    name_list: list[tuple[MVLConn | str, ...]]
    @classmethod
    def get_name(cls, conn_type: MVLConn | str) -> str:
        """The display name of conn_type (an MVLConn member or its text). Raises ValueError "... is not a
        valid connection type" for another value, AssertionError for None or an empty text.
        Example:
            MVLConnNames.get_name(MVLConn.S3), MVLConnNames.get_name("DISK_FILE")  # ('Amazon S3', 'Local Files')
            try:
                MVLConnNames.get_name("FTP")
            except ValueError as e:
                print(e)  # FTP is not a valid connection type
        """


class MVLConnIcons:
    """The icon resource paths of the connection kinds.
    Example:
        dict(MVLConnIcons.icon_path)[MVLConn.DISK_FILE]  # ':/rc/img/explorer_types/laptop.png'
    """
    icon_path: list[tuple[MVLConn | str, ...]]
    @classmethod
    def get_icon_path(cls, conn_type: MVLConn | str) -> str:
        """The icon resource path of conn_type (an MVLConn member or its text). Raises ValueError "... is
        not a valid connection type" for another value, AssertionError for None or an empty text.
        Example:
            MVLConnIcons.get_icon_path(MVLConn.S3)  # ':/rc/img/explorer_types/amazon_s3.png'
            MVLConnIcons.get_icon_path("S3") == MVLConnIcons.get_icon_path(MVLConn.S3)  # True
        """


class MVLFileType(str, _enum.Enum):
    """The kinds of data file a load reads by its name: CSV, PART and PARQUET.
    Example:
        MVLFileType.PARQUET, MVLFileType.PARQUET.value  # (MVLFileType.PARQUET, 'PARQUET')
    """
    CSV = 'CSV'
    PART = 'PART'
    PARQUET = 'PARQUET'
    @staticmethod
    def from_path(path: str) -> MVLFileType | None:
        """The kind of the file path by its ending (".csv", ".part", ".parquet"; case matters), or None.
        Example:
            MVLFileType.from_path("data/customers.csv"), MVLFileType.from_path("out/part-0001.part")  # (MVLFileType.CSV, MVLFileType.PART)
            MVLFileType.from_path("DATA.CSV") is None, MVLFileType.from_path("notes.txt") is None  # (True, True)
        """


class MVLCoreType:
    """The formula catalogue's type names of Python types.
    Example:
        [MVLCoreType.python_to_mvl_type(t) for t in ("str", "int", "float", "bool")]  # ['Text', 'Integer', 'Decimal', 'Boolean']
    """
    @staticmethod
    def python_to_mvl_type(python_type: str) -> str:
        """The catalogue's type name ("Text", "Integer", "Decimal", ...) of the Python type name in a
        function's signature ("str", "int", "float", ...); "Any" for a name it does not know.
        Example:
            MVLCoreType.python_to_mvl_type("datetime"), MVLCoreType.python_to_mvl_type("list")  # ('DateTime', 'Any')
        """


class MVLFunction:
    """What the App shows of one formula function: MVLFunction(function_def) from a catalogue entry of
    eight positions, read as fields: category, name, description, example, help_url, keywords,
    arr_param (the parameters: name, types, description each) and return_type. Raises NameError
    when two parameters share a name.
    Example:
        f = MVLFunction(WrangleC2.arr_fn[0])
        f.name, f.category, f.return_type  # ('ABS', 'MATH', 'Integer, Decimal')
    """
    def __init__(self, function_def: Any) -> None: ...


class MvlDeserializer:
    """Rebuilds a saved object one attribute at a time; never raises for bad or missing data (it logs
    and leaves the attribute as the constructor set it).
    Example:
        class Saved:
            def __init__(self):
                self.name, self.engine = "untitled", MVLEng.PANDAS
        saved = Saved()
        MvlDeserializer.deserialize(saved, {"name": "sales", "engine": "DASK"}, "name")
        MvlDeserializer.deserialize(saved, {"name": "sales", "engine": "DASK"}, "engine", enum_class=MVLEng)
        saved.name, saved.engine  # ('sales', MVLEng.DASK)
    """
    @staticmethod
    def deserialize(new_instance: object, serialized_dict: dict[str, Any], property_name: str, child_class: type | None = None, is_list: bool = False, enum_class: type[_enum.Enum] | None = None, is_date: bool = False, *args: object, **kwargs: object) -> None:
        """Sets new_instance's attribute property_name from serialized_dict[property_name]: as is, built by
        child_class.create_from_dict (each item when is_list), enum_class.from_value, or parsed as a date
        (is_date). A missing key or a value that cannot be read is logged and skipped. Raises TypeError
        when property_name is not text.
        Example:
            class Saved:
                def __init__(self):
                    self.title = "untitled"
            saved = Saved()
            MvlDeserializer.deserialize(saved, {}, "title")  # a missing key is logged, not raised
            saved.title  # 'untitled'
        """
    @staticmethod
    def report_error(msg: str, exc_info: bool = True) -> None:
        """Logs msg at error level, with the exception being handled when exc_info is true.
        Example:
            import logging
            seen = []
            class Keep(logging.Handler):
                def emit(self, record):
                    seen.append((record.levelname, record.getMessage()))
            keep = Keep()
            logging.getLogger("moravel").addHandler(keep)
            MvlDeserializer.report_warning("An unknown field was skipped")
            MvlDeserializer.report_error("A column could not be read")
            logging.getLogger("moravel").removeHandler(keep)
            seen  # [('WARNING', 'An unknown field was skipped'), ('ERROR', 'A column could not be read')]
        """
    @staticmethod
    def report_warning(msg: str, exc_info: bool = False) -> None:
        """Logs msg at warning level, with the exception being handled when exc_info is true.
        Example:
            import logging
            seen = []
            class Keep(logging.Handler):
                def emit(self, record):
                    seen.append((record.levelname, record.getMessage()))
            keep = Keep()
            logging.getLogger("moravel").addHandler(keep)
            MvlDeserializer.report_warning("An unknown field was skipped")
            MvlDeserializer.report_error("A column could not be read")
            logging.getLogger("moravel").removeHandler(keep)
            seen  # [('WARNING', 'An unknown field was skipped'), ('ERROR', 'A column could not be read')]
        """


class ResourceAddress:
    """One object in a cloud object store: ResourceAddress(cloud, bucket, key), with the prefix of the
    key beside them as fields; str() gives the address on one line.
    Example:
        address = ResourceAddress("AWS", "my-bucket", "exports/2024/customers.csv")
        address.prefix, str(address)  # ('exports/2024/', 'ResourceAddress - cloud: AWS bucket: my-bucket key = exports/2024/customers.csv')
    """
    def __init__(self, cloud: str, bucket: str, key: str) -> None: ...


class AWSResourceAddress(ResourceAddress):
    """An S3 object's address: AWSResourceAddress(bucket, key), a ResourceAddress of cloud "AWS".
    Example:
        address = AWSResourceAddress("my-bucket", "exports/2024/customers.csv")
        address.cloud, address.bucket, address.key  # ('AWS', 'my-bucket', 'exports/2024/customers.csv')
    """
    def __init__(self, bucket: str, key: str) -> None: ...


class MVLException(Exception):
    """The base of the package's own exceptions.
    Example:
        issubclass(SSOException, MVLException), issubclass(MVLException, Exception)  # (True, True)
    """


class SSOException(MVLException):
    """Raised when the single sign-on credentials of a named AWS profile cannot be used (the token
    cannot be loaded or is not authorised); its one argument is the AWS library's error.
    Example:
        try:
            AWSCloudAuth(aws_profile="ann-sso").get_ready()
        except SSOException as e:
            print(type(e.args[0]).__name__)  # SSOTokenLoadError
    """


class SdkInteraction(metaclass=abc.ABCMeta):
    """The yes-or-no question a host program puts to its user: subclass it and implement
    yes_no_question; the class itself cannot be created.
    Example:
        class AlwaysYes(SdkInteraction):
            def yes_no_question(self, msg, default_yes=True):
                return True
        AlwaysYes().yes_no_question("Launch a node?")  # True
    """
    @abstractmethod
    def yes_no_question(self, msg: str, default_yes: bool = True) -> bool:
        """Asks the user msg; default_yes is the answer a bare confirmation gives. Returns True for yes,
        False for no.
        Example:
            class Ask(SdkInteraction):
                def __init__(self, answer):
                    self.answer = answer
                def yes_no_question(self, msg, default_yes=True):
                    return default_yes if self.answer == "" else self.answer.lower().startswith("y")
            Ask("").yes_no_question("Terminate the node?", default_yes=False), Ask("yes").yes_no_question("Terminate?")  # (False, True)
        """
