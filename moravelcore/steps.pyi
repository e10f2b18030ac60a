"""Types of moravelcore.steps; written by tests/support/stubgen.py from the built module."""

import enum as _enum
from moravelcore.req_base import ConnConf
from moravelcore.req_def import ModelConfig
from typing import Any
from typing import Self


class StepType(str, _enum.Enum):
    LOAD = 'LOAD'
    SAVE = 'SAVE'
    JOIN = 'JOIN'
    DELETE_COLUMNS = 'DELETE_COLUMNS'
    RENAME_COLUMN = 'RENAME_COLUMN'
    CHANGE_COLUMN_TYPE = 'CHANGE_COLUMN_TYPE'
    RUN_FILTER = 'RUN_FILTER'
    RUN_FORMULA = 'RUN_FORMULA'
    ONE_HOT = 'ONE_HOT'
    CATEGORICAL_MAP = 'CATEGORICAL_MAP'
    SPLIT_COLUMN = 'SPLIT_COLUMN'
    HANDLE_MISSING = 'HANDLE_MISSING'
    UPDATE_VALUES = 'UPDATE_VALUES'
    RUN_CODE = 'RUN_CODE'
    SORT = 'SORT'
    GROUP_BY = 'GROUP_BY'
    NODE_HANDLE_MISSING_INFER = 'NODE_HANDLE_MISSING_INFER'
    NODE_PREDICT = 'NODE_PREDICT'
    NODE_MODEL_BUILD = 'NODE_MODEL_BUILD'
    NODE_RUN_SQL = 'NODE_RUN_SQL'
    @classmethod
    def from_value(cls, value: Any) -> Self: ...
    @staticmethod
    def is_load_step(step_type: StepType) -> bool: ...


class StepParam(str, _enum.Enum):
    CONN_CONF = 'CONN_CONF'
    CONN_CONF_FILE = 'CONN_CONF_FILE'
    NODE_ENG_CONF = 'NODE_ENG_CONF'
    COLUMN_NAME = 'COLUMN_NAME'
    NEW_COLUMN_NAME = 'NEW_COLUMN_NAME'
    COLUMN_LIST = 'COLUMN_LIST'
    FROM_COLUMN_NAME = 'FROM_COLUMN_NAME'
    TO_COLUMN_NAME = 'TO_COLUMN_NAME'
    COLUMN_TYPE = 'COLUMN_TYPE'
    FILTER_EXPRESSION = 'FILTER_EXPRESSION'
    FORMULA_EXPRESSION = 'FORMULA_EXPRESSION'
    FORMULA_RETURN_TYPE = 'FORMULA_RETURN_TYPE'
    UDF_DEF_CODE_LIST = 'UDF_DEF_CODE_LIST'
    COLUMN_PREFIX = 'COLUMN_PREFIX'
    COLUMN_SUFFIX = 'COLUMN_SUFFIX'
    SPLIT_USING = 'SPLIT_USING'
    NUMBER_OF_SPLITS = 'NUMBER_OF_SPLITS'
    HANDLE_MISSING_TECHNIQUE = 'HANDLE_MISSING_TECHNIQUE'
    HANDLE_MISSING_CUSTOM_VALUE = 'HANDLE_MISSING_CUSTOM_VALUE'
    OLD_VALUE = 'OLD_VALUE'
    NEW_VALUE = 'NEW_VALUE'
    CODE_BLOCK = 'CODE_BLOCK'
    TABLE_NAME = 'TABLE_NAME'
    CODE_BLOCK_IS_ENCODED = 'CODE_BLOCK_IS_ENCODED'
    ASCENDING_LIST = 'ASCENDING_LIST'
    GROUP_BY_AGG_DICT = 'GROUP_BY_AGG_DICT'
    LEFT_KEY_COLUMN_NAME = 'LEFT_KEY_COLUMN_NAME'
    RIGHT_WBK_UUID = 'RIGHT_WBK_UUID'
    RIGHT_WBK_NAME = 'RIGHT_WBK_NAME'
    RIGHT_KEY_COLUMN_NAME = 'RIGHT_KEY_COLUMN_NAME'
    JOIN_TECHNIQUE = 'JOIN_TECHNIQUE'
    JOIN_SUFFIX_FOR_OVERLAP = 'JOIN_SUFFIX_FOR_OVERLAP'
    JOIN_SUMMARY_COLUMN = 'JOIN_SUMMARY_COLUMN'
    NODE_MODEL_CONF_PATH = 'NODE_MODEL_CONF_PATH'
    NODE_MODEL_MLFLOW_TRACKING_URI = 'NODE_MODEL_MLFLOW_TRACKING_URI'
    NODE_MODEL_MLFLOW_MODEL_URI = 'NODE_MODEL_MLFLOW_MODEL_URI'
    MODEL_CONF = 'MODEL_CONF'
    MODEL_CONF_FILE = 'MODEL_CONF_FILE'
    @classmethod
    def from_value(cls, value: Any) -> Self: ...


class Step:
    step_type: StepType | None
    step_params: dict[Any, Any] | None
    run_on_node: bool | None
    def __init__(self, step_type: StepType | None = None, step_params: dict[Any, Any] | None = None, run_on_node: bool | None = None, *args: Any, **kwargs: Any) -> None: ...
    @staticmethod
    def create_from_dict(step_dict: dict[Any, Any]) -> Step: ...
    @property
    def will_run_on_node(self) -> bool: ...
    def validate_step(self) -> None: ...
    @staticmethod
    def is_valid_method_name(method_name: str) -> bool: ...
    @staticmethod
    def remove_code_comments(code: str) -> str: ...
    @staticmethod
    def get_method_name_in_code(code: str, can_start_with_underscore: bool = True) -> str: ...
    def get_conn_conf(self) -> ConnConf | None: ...
    def get_model_conf(self) -> ModelConfig | None: ...
    def get_friendly_name(self) -> str: ...
    @staticmethod
    def get_developer_friendly_type(data_type: str) -> str: ...
    @staticmethod
    def rename_col_for_spark(col_name: str) -> str: ...
