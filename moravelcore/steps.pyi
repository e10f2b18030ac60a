"""Types of moravelcore.steps; written by tests/support/stubgen.py from the built module."""

from __future__ import annotations

import enum as _enum
from moravelcore.req_base import ConnConf
from moravelcore.req_def import ModelConfig
from typing import Any
from typing import Self


class StepType(str, _enum.Enum):
    """The kinds of a recorded step. A member is its own text ("SORT"), which the step dictionary, the
    worksheet file and the Worker Node's requests hold; kinds beginning with "NODE_" run only on a
    Worker Node.
    Example:
        StepType.SORT.value, StepType("RUN_FILTER")  # ('SORT', StepType.RUN_FILTER)
        Step(StepType.SORT, {StepParam.COLUMN_LIST: ["spend"]}).step_type  # StepType.SORT

    What each kind's step does, and the StepParam keys its parameter map needs and may hold besides
    (Step.validate_step checks them):

    LOAD
        Brings the worksheet's data in from a data source (a connection configuration); on a Worker Node,
        NODE_ENG_CONF names the engine there. Recorded when data is loaded; the step executor does not run it.
        Needs: CONN_CONF or CONN_CONF_FILE
        May hold: NODE_ENG_CONF

    SAVE
        Writes the current data to the target a connection configuration names.
        Needs: CONN_CONF or CONN_CONF_FILE

    JOIN
        Joins the current data with the data set a connection configuration names, matching
        LEFT_KEY_COLUMN_NAME with RIGHT_KEY_COLUMN_NAME; the right-hand side may be another worksheet.
        Needs: CONN_CONF or CONN_CONF_FILE; LEFT_KEY_COLUMN_NAME; RIGHT_KEY_COLUMN_NAME; JOIN_TECHNIQUE; JOIN_SUFFIX_FOR_OVERLAP; JOIN_SUMMARY_COLUMN
        May hold: NODE_ENG_CONF, RIGHT_WBK_UUID, RIGHT_WBK_NAME

    DELETE_COLUMNS
        Removes the columns of COLUMN_LIST.
        Needs: COLUMN_LIST

    RENAME_COLUMN
        Renames the column FROM_COLUMN_NAME to TO_COLUMN_NAME.
        Needs: FROM_COLUMN_NAME; TO_COLUMN_NAME

    CHANGE_COLUMN_TYPE
        Converts the column COLUMN_NAME to the type COLUMN_TYPE.
        Needs: COLUMN_NAME; COLUMN_TYPE

    RUN_FILTER
        Keeps the rows for which FILTER_EXPRESSION holds.
        Needs: FILTER_EXPRESSION

    RUN_FORMULA
        Computes the column NEW_COLUMN_NAME from the formula FORMULA_EXPRESSION.
        Needs: NEW_COLUMN_NAME; FORMULA_EXPRESSION
        May hold: UDF_DEF_CODE_LIST, FORMULA_RETURN_TYPE

    ONE_HOT
        One-hot encodes COLUMN_NAME into 0/1 columns, one per value, named <COLUMN_PREFIX>_<value>.
        Needs: COLUMN_NAME; COLUMN_PREFIX

    CATEGORICAL_MAP
        Numbers the distinct values of COLUMN_NAME, in a new column <COLUMN_NAME>_<COLUMN_SUFFIX>.
        Needs: COLUMN_NAME; COLUMN_SUFFIX

    SPLIT_COLUMN
        Splits the texts of COLUMN_NAME at SPLIT_USING into new columns.
        Needs: COLUMN_NAME; SPLIT_USING
        May hold: NUMBER_OF_SPLITS

    HANDLE_MISSING
        Deletes or fills missing values, in the columns of COLUMN_LIST or, without it, in every column.
        Needs: HANDLE_MISSING_TECHNIQUE
        May hold: COLUMN_LIST, HANDLE_MISSING_CUSTOM_VALUE

    UPDATE_VALUES
        Replaces OLD_VALUE with NEW_VALUE in the column COLUMN_NAME.
        Needs: COLUMN_NAME; OLD_VALUE; NEW_VALUE

    RUN_CODE
        Runs the custom Python function that CODE_BLOCK defines on the data frame.
        Needs: CODE_BLOCK; CODE_BLOCK_IS_ENCODED

    SORT
        Sorts the rows by the columns of COLUMN_LIST (ascending unless ASCENDING_LIST says otherwise).
        Needs: COLUMN_LIST
        May hold: ASCENDING_LIST

    GROUP_BY
        Groups the rows by the columns of COLUMN_LIST and aggregates other columns as GROUP_BY_AGG_DICT says.
        Needs: COLUMN_LIST; GROUP_BY_AGG_DICT

    NODE_HANDLE_MISSING_INFER
        Worker Node only: fills missing values by inference, in the columns of COLUMN_LIST or in all of them.
        Needs: nothing
        May hold: COLUMN_LIST

    NODE_PREDICT
        Worker Node only: predicts with a model into NEW_COLUMN_NAME from the columns of COLUMN_LIST.
        Needs: NODE_MODEL_CONF_PATH or (NODE_MODEL_MLFLOW_TRACKING_URI and NODE_MODEL_MLFLOW_MODEL_URI); NEW_COLUMN_NAME; COLUMN_LIST

    NODE_MODEL_BUILD
        Worker Node only: builds a model from a model configuration.
        Needs: MODEL_CONF or MODEL_CONF_FILE

    NODE_RUN_SQL
        Worker Node only: runs the SQL query CODE_BLOCK over the data, which it names TABLE_NAME.
        Needs: CODE_BLOCK; TABLE_NAME
    """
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
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid step" when no member is.
        """
    @staticmethod
    def is_load_step(step_type: StepType) -> bool:
        """Whether step_type is LOAD, the kind that reads a worksheet's data (compared by its text).
        Example:
            StepType.from_value("SORT") is StepType.SORT, StepType.SORT == "SORT"  # (True, True)
            StepType.is_load_step("LOAD"), StepType.is_load_step(StepType.SORT)  # (True, False)
        """


class StepParam(str, _enum.Enum):
    """The keys of a step's parameter map. A member is its own text ("COLUMN_NAME"), so a map read from
    JSON answers a lookup by a member and the reverse.

    What each key holds, what it means, the values the steps take and the kinds whose steps carry it:

    CONN_CONF
        a connection configuration (a ConnConf, or its dict in a step read from a dict): the data source or target
        Kinds: LOAD, SAVE, JOIN

    CONN_CONF_FILE
        text: the path of a JSON file (a leading ~ is the home folder): the file holding the connection configuration
        Kinds: LOAD, SAVE, JOIN

    NODE_ENG_CONF
        an engine configuration: the data-frame engine on the Worker Node
        Kinds: LOAD, JOIN

    COLUMN_NAME
        text: the column the step works on
        Accepts: a name; on columns of several levels its whole label (a tuple), or a name of the first level that pandas
        reads as one column (its other levels empty; UPDATE_VALUES takes only the whole label); a name of the
        first level over other columns is refused with a KeyError naming them, and ONE_HOT and SPLIT_COLUMN
        refuse a frame of several levels
        Kinds: CHANGE_COLUMN_TYPE, ONE_HOT, CATEGORICAL_MAP, SPLIT_COLUMN, UPDATE_VALUES

    NEW_COLUMN_NAME
        text: the column the step writes
        Kinds: RUN_FORMULA, NODE_PREDICT

    COLUMN_LIST
        list of texts: the columns the step works on
        Accepts: a list of names; a tuple of names is that list, unless it labels a column of several levels;
        HANDLE_MISSING takes one name alone as a text; on columns of several levels DELETE_COLUMNS and
        HANDLE_MISSING take a name of the first level for every column under it, and SORT and GROUP_BY refuse
        it with a KeyError naming the whole labels
        Kinds: DELETE_COLUMNS, HANDLE_MISSING, SORT, GROUP_BY, NODE_HANDLE_MISSING_INFER, NODE_PREDICT

    FROM_COLUMN_NAME
        text: the column's present name (one the frame lacks renames nothing, and is said as a StepChangeWarning)
        Kinds: RENAME_COLUMN

    TO_COLUMN_NAME
        text: the column's new name
        Kinds: RENAME_COLUMN

    COLUMN_TYPE
        text: the type to convert to
        Accepts: "Text" or "String", "Integer", "Decimal" or "Double", "Date Time" or "DateTime", "Boolean";
        cells a "Date Time" change makes missing, and texts a "Boolean" change makes True, are said as a
        StepChangeWarning; on Dask and Spark, which the step does not compute, a "Date Time" or "Boolean"
        change of texts (and on Spark an "Integer" change of texts, whose cast makes a text that is no
        number missing) says that it may in the step's result and log entry, without counting or a warning
        Kinds: CHANGE_COLUMN_TYPE

    FILTER_EXPRESSION
        text: the row condition, in the filter language (col[name] names a column)
        Kinds: RUN_FILTER

    FORMULA_EXPRESSION
        text: the formula, in the formula language (col[name] names a column)
        Kinds: RUN_FORMULA

    FORMULA_RETURN_TYPE
        text: the declared type of the formula's result
        Accepts: "Text" or "String", "Integer", "Decimal" or "Double", "Date Time" or "DateTime", "Boolean",
        "None"; another text is said as a StepChangeWarning, and refused with a TypeError where it would be
        Dask's declared type of the rows and pandas knows no such type
        Kinds: RUN_FORMULA

    UDF_DEF_CODE_LIST
        list of texts: the sources of the user-defined functions the formula calls
        Kinds: RUN_FORMULA

    COLUMN_PREFIX
        text: the name prefix of the one-hot columns (<prefix>_<value>)
        Kinds: ONE_HOT

    COLUMN_SUFFIX
        text: the name suffix of the mapped column (<column>_<suffix>)
        Kinds: CATEGORICAL_MAP

    SPLIT_USING
        text: the separator
        Kinds: SPLIT_COLUMN

    NUMBER_OF_SPLITS
        integer: the largest number of splits (Dask makes 10 at most)
        Kinds: SPLIT_COLUMN

    HANDLE_MISSING_TECHNIQUE
        text: how missing values are treated
        Accepts: "delete" (drops the rows missing a value), "custom" (fills HANDLE_MISSING_CUSTOM_VALUE), "minimum",
        "average", "maximum" (the column's statistic in number columns, "" in text columns), "polynomial"
        (interpolation of order 3 in number columns; pandas only); another name is refused, at the first
        number column it treats, with the techniques listed
        Kinds: HANDLE_MISSING

    HANDLE_MISSING_CUSTOM_VALUE
        text or number: the fill value of the "custom" technique ("0" when left out)
        Accepts: one value, or a mapping from a column name to its value; a list, tuple or set is refused with a
        TypeError naming the key, and a missing value (NaN, pandas' NA, NaT), which fills no cell, with a
        ValueError
        Kinds: HANDLE_MISSING

    OLD_VALUE
        text or number: the value to replace
        Kinds: UPDATE_VALUES

    NEW_VALUE
        text or number: the replacement
        Kinds: UPDATE_VALUES

    CODE_BLOCK
        text: RUN_CODE: the Python source of the custom function (base64 of its UTF-8 when CODE_BLOCK_IS_ENCODED);
        NODE_RUN_SQL: the SQL query, always base64 of its UTF-8
        Kinds: RUN_CODE, NODE_RUN_SQL

    TABLE_NAME
        text: the table name by which the query names the data
        Kinds: NODE_RUN_SQL

    CODE_BLOCK_IS_ENCODED
        boolean: whether CODE_BLOCK is base64 text
        Accepts: True or False; another value that reads as true (a text such as "yes" or "false") over code that is no
        base64 is refused with a TypeError naming the key
        Kinds: RUN_CODE

    ASCENDING_LIST
        list of booleans: one per column of COLUMN_LIST, true for ascending
        Accepts: True or False (or 1 or 0) for each column; one flag alone is every column's direction, as pandas
        reads ascending=False; any other value (a text, a mapping) is refused with a TypeError naming the key
        Kinds: SORT

    GROUP_BY_AGG_DICT
        dict: from a column name to the list of aggregations applied to it (one name alone, as pandas' {"spend":
        "sum"}, is a list of that name); the results are named <column>_<name>; any other value than a
        mapping is refused with a TypeError naming the key
        Accepts: the names pandas' aggregate takes for one value a group, and no other: "sum", "mean", "median",
        "min", "max", "count", "nunique", "std", "var", "sem", "skew", "prod", "first", "last",
        "size", "any", "all", "idxmin", "idxmax", "quantile", and kurt from pandas 3 on
        Kinds: GROUP_BY

    LEFT_KEY_COLUMN_NAME
        text: the key column of the current data
        Accepts: a column's name, or a list of names as long as RIGHT_KEY_COLUMN_NAME's (a tuple that labels no column
        is its names); None, a mapping, a set or an empty list is refused naming the key
        Kinds: JOIN

    RIGHT_WBK_UUID
        text: the identity of the right-hand worksheet
        Kinds: JOIN

    RIGHT_WBK_NAME
        text: the name of the right-hand worksheet
        Kinds: JOIN

    RIGHT_KEY_COLUMN_NAME
        text: the key column of the other data
        Accepts: a column's name, or a list of names as long as LEFT_KEY_COLUMN_NAME's (a tuple that labels no column
        is its names); None, a mapping, a set or an empty list is refused naming the key
        Kinds: JOIN

    JOIN_TECHNIQUE
        text: the kind of join
        Accepts: "inner", "left", "right", "outer", "cross" (in any case); another name is refused with a
        ValueError that lists them
        Kinds: JOIN

    JOIN_SUFFIX_FOR_OVERLAP
        text: the suffix of right-hand column names that clash with the current data's
        Accepts: a text (None where no name clashes); another value is refused with a TypeError naming the key
        Kinds: JOIN

    JOIN_SUMMARY_COLUMN
        boolean: whether a column tells for each row which side it came from
        Accepts: True or False (or 1 or 0, numpy's truths, None for False); a text or another value is refused with a
        TypeError naming the key
        Kinds: JOIN

    NODE_MODEL_CONF_PATH
        text: the path of the model configuration on the Worker Node
        Kinds: NODE_PREDICT

    NODE_MODEL_MLFLOW_TRACKING_URI
        text: the address of the MLflow tracking store
        Kinds: NODE_PREDICT

    NODE_MODEL_MLFLOW_MODEL_URI
        text: the address of the model in MLflow
        Kinds: NODE_PREDICT

    MODEL_CONF
        a model configuration (what ModelConfFactory.create_or_get takes): the model to build
        Kinds: NODE_MODEL_BUILD

    MODEL_CONF_FILE
        text: the path of a JSON file (a leading ~ is the home folder): the file holding the model configuration
        Kinds: NODE_MODEL_BUILD

    Example:
        params = {StepParam.COLUMN_NAME: "city", "OLD_VALUE": "Lima", "NEW_VALUE": "Peru"}
        params["COLUMN_NAME"], StepParam.from_value("OLD_VALUE") in params  # ('city', True)
        step = Step(StepType.UPDATE_VALUES, params)
        step.get_friendly_name()  # 'Update values city from value: Lima to value: Peru'
    """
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
    def from_value(cls, value: str) -> Self:
        """The member equal to value (a member or its value, the text).

        Raises ValueError "<value> is not a valid step" when no member is.
        """


class Step:
    """One recorded step: its kind (StepType), its parameter map (StepParam keys to values) and whether it
    runs on a Worker Node. Step(kind, params) keeps the map as given and checks it against the kind
    (validate_step); WrangleC.run_step applies it to a data frame.
    Example:
        step = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[spend] > 100"})
        step.get_friendly_name()  # 'Filter with: col[spend] > 100'
    """
    step_type: StepType
    step_params: dict[str, Any]
    run_on_node: bool | None
    def __init__(self, step_type: StepType | None = None, step_params: dict[StepParam, Any] | dict[str, Any] | None = None, run_on_node: bool | None = None, *args: object, **kwargs: object) -> None: ...
    @staticmethod
    def create_from_dict(step_dict: dict[Any, Any]) -> Step:
        """A Step read from a step dictionary (the form a worksheet file and a Worker Node keep: step_type,
        step_params, run_on_node), then checked with validate_step, whose errors pass through. A
        parameter holding a saved date ({"saved_date": ..., "date_type": ...}), duration
        ({"saved_duration": ..., "duration_type": ...}), tuple ({"saved_tuple": [...]}) or mapping
        keyed by other than texts ({"saved_mapping": [[key, value], ...], "mapping_type": "dict"})
        gives that value back, of its own type; one that cannot be read raises ValueError naming the
        parameter. Anything but a dict or None
        raises TypeError before anything is read.
        Example:
            saved = {"step_type": "RENAME_COLUMN", "run_on_node": False,
                     "step_params": {"FROM_COLUMN_NAME": "spend", "TO_COLUMN_NAME": "total_spend"}}
            Step.create_from_dict(saved).get_friendly_name()  # 'Rename column spend to total_spend'
        """
    @property
    def will_run_on_node(self) -> bool | None:
        """True when the step runs on a Worker Node: always for the NODE_ kinds (which sets run_on_node),
        otherwise run_on_node as given: None for a step made without it.
        Example:
            Step(StepType.SORT, {StepParam.COLUMN_LIST: ["age"]}).will_run_on_node  # None
            Step(StepType.SORT, {StepParam.COLUMN_LIST: ["age"]}, run_on_node=False).will_run_on_node  # False
            Step(StepType.NODE_HANDLE_MISSING_INFER, {StepParam.COLUMN_LIST: ["age"]}).will_run_on_node  # True
        """
    def validate_step(self) -> None:
        """Checks the parameter map against the kind (see StepType for what each kind needs).
        Raises AttributeError "Unknown step type ..." for a kind that is none of StepType's, and
        AssertionError naming the missing or surplus parameter (these are skipped under python -O);
        a code, formula or UDF parameter that is not text raises TypeError in every mode.
        Example:
            try:
                Step(StepType.RENAME_COLUMN, {StepParam.FROM_COLUMN_NAME: "spend"})
            except AssertionError as e:
                problem = str(e)
            problem  # 'Step parameter TO_COLUMN_NAME is missing'
        """
    @staticmethod
    def is_valid_method_name(method_name: str) -> bool:
        """True when method_name is text of two or more ASCII letters, digits and _, not starting with a digit.
        Example:
            Step.is_valid_method_name("add_flag"), Step.is_valid_method_name("2fast")  # (True, False)
        """
    @staticmethod
    def remove_code_comments(code: str) -> str:
        """The code without its comments: lines that are only a comment go, the rest of each line loses what
        follows its first #, and each line its leading blanks.
        Example:
            Step.remove_code_comments("# totals\\n  x = 1  # one\\ny = 2")  # 'x = 1  \\ny = 2\\n'
        """
    @staticmethod
    def get_method_name_in_code(code: str, can_start_with_underscore: bool = True) -> str:
        """The name of the first function the code defines ("def name("), comments removed; "" when it
        defines none. With can_start_with_underscore false, names beginning with _ are passed over.
        Example:
            Step.get_method_name_in_code("# flags\\ndef add_flag(df):\\n    return df")  # 'add_flag'
        """
    def get_conn_conf(self) -> ConnConf | None:
        """The connection configuration of a LOAD, SAVE or JOIN step: CONN_CONF through
        ConnConfFactory.create_or_get, else the JSON file CONN_CONF_FILE names when it exists; None
        for other kinds or when neither is there.
        Example:
            target = {"conn_type": "DISK_FILE", "file_path": "out.csv"}
            save = Step(StepType.SAVE, {StepParam.CONN_CONF: target})
            conf = save.get_conn_conf()
            type(conf).__name__, conf.file_path  # ('DiskFileConnConf', 'out.csv')
        """
    def get_model_conf(self) -> ModelConfig | None:
        """The model configuration of a NODE_MODEL_BUILD step: MODEL_CONF through
        ModelConfFactory.create_or_get, else the JSON file MODEL_CONF_FILE names when it exists; None
        otherwise.
        Example:
            conf = '{"model_name": "churn"}'
            build = Step(StepType.NODE_MODEL_BUILD, {StepParam.MODEL_CONF: conf})
            build.get_model_conf().model_name  # 'churn'
            unread = Step(StepType.NODE_MODEL_BUILD, {StepParam.MODEL_CONF_FILE: "missing.json"})
            unread.get_model_conf()  # None
        """
    def get_friendly_name(self) -> str:
        """A one-line description of the step for the activity log and the App ("Filter with: ...").
        Example:
            big = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: "col[spend] > 100"})
            big.get_friendly_name()  # 'Filter with: col[spend] > 100'
        """
    @staticmethod
    def get_developer_friendly_type(data_type: str) -> str:
        """A type name as developers write it: "Text" gives "String", "Decimal" "Double", "Date Time"
        "DateTime"; any other value is returned as it is.
        Example:
            [Step.get_developer_friendly_type(t) for t in ("Text", "Decimal")]  # ['String', 'Double']
        """
    @staticmethod
    def rename_col_for_spark(col_name: str) -> str:
        """A column name as Spark's reader makes it: "Unnamed: 3" becomes "_c3"; other names are kept.
        Example:
            Step.rename_col_for_spark("Unnamed: 3"), Step.rename_col_for_spark("spend")  # ('_c3', 'spend')
        """
