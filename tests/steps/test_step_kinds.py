"""Step kinds and parameter keys: string enumerations valued by name."""
import json

import pytest

from moravelcore.steps import Step, StepParam, StepType

KINDS = ["LOAD", "SAVE", "JOIN", "DELETE_COLUMNS", "RENAME_COLUMN", "CHANGE_COLUMN_TYPE", "RUN_FILTER",
         "RUN_FORMULA", "ONE_HOT", "CATEGORICAL_MAP", "SPLIT_COLUMN", "HANDLE_MISSING", "UPDATE_VALUES",
         "RUN_CODE", "SORT", "GROUP_BY", "NODE_HANDLE_MISSING_INFER", "NODE_PREDICT", "NODE_MODEL_BUILD",
         "NODE_RUN_SQL"]
PARAMS = ["CONN_CONF", "CONN_CONF_FILE", "NODE_ENG_CONF", "COLUMN_NAME", "NEW_COLUMN_NAME", "COLUMN_LIST",
          "FROM_COLUMN_NAME", "TO_COLUMN_NAME", "COLUMN_TYPE", "FILTER_EXPRESSION", "FORMULA_EXPRESSION",
          "FORMULA_RETURN_TYPE", "UDF_DEF_CODE_LIST", "COLUMN_PREFIX", "COLUMN_SUFFIX", "SPLIT_USING",
          "NUMBER_OF_SPLITS", "HANDLE_MISSING_TECHNIQUE", "HANDLE_MISSING_CUSTOM_VALUE", "OLD_VALUE",
          "NEW_VALUE", "CODE_BLOCK", "TABLE_NAME", "CODE_BLOCK_IS_ENCODED", "ASCENDING_LIST",
          "GROUP_BY_AGG_DICT", "LEFT_KEY_COLUMN_NAME", "RIGHT_WBK_UUID", "RIGHT_WBK_NAME",
          "RIGHT_KEY_COLUMN_NAME", "JOIN_TECHNIQUE", "JOIN_SUFFIX_FOR_OVERLAP", "JOIN_SUMMARY_COLUMN",
          "NODE_MODEL_CONF_PATH", "NODE_MODEL_MLFLOW_TRACKING_URI", "NODE_MODEL_MLFLOW_MODEL_URI",
          "MODEL_CONF", "MODEL_CONF_FILE"]


@pytest.mark.parametrize("cls,names", [(StepType, KINDS), (StepParam, PARAMS)])
def test_members_in_order_valued_by_name(cls, names):
    import enum

    assert cls.__mro__[1:3] == (str, enum.Enum)
    assert [m.name for m in cls] == names
    for m in cls:
        assert m.value == m.name == m
        assert str(m) == m.name and f"{m}" == m.name and "%s" % m == m.name
        assert hash(m) == hash(m.name)
    assert json.dumps([m for m in cls]) == json.dumps(names)


def test_only_node_kinds_start_with_node():
    node = [str(k) for k in StepType if str(k).startswith("NODE_")]
    assert node == KINDS[16:]


@pytest.mark.parametrize(
    "cls,value,result",
    [
        (StepType, "LOAD", StepType.LOAD),
        (StepType, StepType.SORT, StepType.SORT),
        (StepParam, "RIGHT_WBK_UUID", StepParam.RIGHT_WBK_UUID),
        (StepType, "load", "load is not a valid step"),
        (StepType, " LOAD", " LOAD is not a valid step"),
        (StepType, "RUN_SQL", "RUN_SQL is not a valid step"),
        (StepParam, "SORT", "SORT is not a valid step"),
        (StepParam, "LOAD", "LOAD is not a valid step"),
        (StepType, None, "None is not a valid step"),
        (StepType, 3, "3 is not a valid step"),
    ],
)
def test_from_value(cls, value, result):
    if isinstance(result, cls):
        assert cls.from_value(value) is result
    else:
        with pytest.raises(ValueError) as e:
            cls.from_value(value)
        assert str(e.value) == result


@pytest.mark.parametrize(
    "value,expected",
    [("LOAD", True), (StepType.LOAD, True), ("load", False), (StepType.SAVE, False), (None, False), (0, False)],
)
def test_is_load_step(value, expected):
    assert StepType.is_load_step(value) is expected


def test_plain_text_and_member_keys_interchange():
    assert StepType.RUN_FILTER == "RUN_FILTER"
    assert {"COLUMN_NAME": 1}[StepParam.COLUMN_NAME] == 1
    assert "COLUMN_NAME" in {StepParam.COLUMN_NAME: 1}
    # A map of plain keys validates like one of members.
    Step(StepType.RENAME_COLUMN, {"FROM_COLUMN_NAME": "a", StepParam.TO_COLUMN_NAME: "b"})
