"""Helpers of the worksheet manager tests: step builders, one step of every kind."""
from moravelcore.req_base import DiskFileConnConf
from moravelcore.steps import Step, StepParam, StepType

SP, ST = StepParam, StepType


def step(kind, **params):
    return Step.create_from_dict({"step_type": kind, "step_params": params, "run_on_node": False})


def sort_step(col, asc=True):
    return step("SORT", COLUMN_LIST=[col], ASCENDING_LIST=[asc])


def filter_step(expr):
    return step("RUN_FILTER", FILTER_EXPRESSION=expr)


def rename_step(old, new):
    return step("RENAME_COLUMN", FROM_COLUMN_NAME=old, TO_COLUMN_NAME=new)


def delete_step(*cols):
    return step("DELETE_COLUMNS", COLUMN_LIST=list(cols))


def every_kind(home):
    """One step of every kind, with parameters each kind accepts."""
    disk = lambda p: DiskFileConnConf(file_path=str(p))  # noqa: E731
    P = {
        "LOAD": {SP.CONN_CONF: disk(home / "data" / "sales.csv")},
        "SAVE": {SP.CONN_CONF: disk(home / "out" / "sales.csv")},
        "JOIN": {SP.CONN_CONF: disk("/srv/right.csv"), SP.LEFT_KEY_COLUMN_NAME: "a", SP.RIGHT_KEY_COLUMN_NAME: "a",
                 SP.JOIN_TECHNIQUE: "inner", SP.JOIN_SUFFIX_FOR_OVERLAP: "_r", SP.JOIN_SUMMARY_COLUMN: False},
        "DELETE_COLUMNS": {SP.COLUMN_LIST: ["x"]},
        "RENAME_COLUMN": {SP.FROM_COLUMN_NAME: "a", SP.TO_COLUMN_NAME: "été"},
        "CHANGE_COLUMN_TYPE": {SP.COLUMN_NAME: "a", SP.COLUMN_TYPE: "Text"},
        "RUN_FILTER": {SP.FILTER_EXPRESSION: "col[a] > 1"},
        "RUN_FORMULA": {SP.NEW_COLUMN_NAME: "d", SP.FORMULA_EXPRESSION: "col[a] * 2"},
        "ONE_HOT": {SP.COLUMN_NAME: "b", SP.COLUMN_PREFIX: "is"},
        "CATEGORICAL_MAP": {SP.COLUMN_NAME: "b", SP.COLUMN_SUFFIX: "_n"},
        "SPLIT_COLUMN": {SP.COLUMN_NAME: "b", SP.SPLIT_USING: " ", SP.NUMBER_OF_SPLITS: 2},
        "HANDLE_MISSING": {SP.HANDLE_MISSING_TECHNIQUE: "average", SP.COLUMN_LIST: ["c"]},
        "UPDATE_VALUES": {SP.COLUMN_NAME: "b", SP.OLD_VALUE: "x", SP.NEW_VALUE: "y"},
        "RUN_CODE": {SP.CODE_BLOCK: "df = df", SP.CODE_BLOCK_IS_ENCODED: False},
        "SORT": {SP.COLUMN_LIST: ["a"], SP.ASCENDING_LIST: [False]},
        "GROUP_BY": {SP.COLUMN_LIST: ["b"], SP.GROUP_BY_AGG_DICT: {"a": ["sum", "mean"]}},
        "NODE_HANDLE_MISSING_INFER": {SP.COLUMN_LIST: ["c"]},
        "NODE_PREDICT": {SP.NODE_MODEL_CONF_PATH: "/models/m.json", SP.NEW_COLUMN_NAME: "p", SP.COLUMN_LIST: ["a"]},
        "NODE_MODEL_BUILD": {SP.MODEL_CONF_FILE: "/models/build.json"},
        "NODE_RUN_SQL": {SP.CODE_BLOCK: "select * from t", SP.TABLE_NAME: "t"},
    }
    assert set(P) == set(ST.__members__)
    return [Step(getattr(ST, k), step_params=v) for k, v in P.items()]
