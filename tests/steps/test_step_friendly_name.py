"""get_friendly_name: one line per step, the kind's name when it cannot be built."""
import base64

import pytest

from moravelcore.req_base import DiskFileConnConf, S3ConnConf
from moravelcore.steps import Step, StepParam as P, StepType as T


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


def step(kind, **params):
    # Built without the check, so incomplete steps reach the failure path.
    s = Step()
    s.step_type, s.step_params = kind, {P.from_value(k): v for k, v in params.items()}
    return s


S3 = S3ConnConf(aws_region="eu-west-1", aws_access_key_id="AKIA", aws_secret_access_key="SECRET",
                s3_bucket="b", s3_key="data/x.csv", sampling_method="TOP", sample_size=100)
SQL31 = "SELECT a FROM t WHERE b > 10000"
CODE = "# prepare\ndef prepare(df):\n    return df\n"

CASES = [
    (step(T.LOAD, CONN_CONF=S3), "Loading Amazon S3 s3://b/data/x.csv (sampling TOP, 100 rows)"),
    # A configuration read back from a step dictionary is described the same way.
    (step(T.SAVE, CONN_CONF={"conn_type": "DISK_FILE", "file_path": "/tmp/o.csv"}), "Saving Local Files /tmp/o.csv"),
    (step(T.SAVE, CONN_CONF=DiskFileConnConf(file_path="o.csv")), "Saving Local Files o.csv"),
    (step(T.LOAD, CONN_CONF_FILE="~/conf/s3.json"), "Loading using conn file ~/conf/s3.json"),
    (step(T.SAVE, CONN_CONF_FILE="out.json"), "Saving using conn file out.json"),
    (step(T.JOIN, JOIN_TECHNIQUE="inner", LEFT_KEY_COLUMN_NAME="id", RIGHT_KEY_COLUMN_NAME="customer_id",
          CONN_CONF=S3, RIGHT_WBK_NAME="w"), "inner join id to customer_id"),
    (step(T.DELETE_COLUMNS, COLUMN_LIST=["a"]), "Delete column a"),
    (step(T.DELETE_COLUMNS, COLUMN_LIST=["a", "b"]), "Delete columns a, b"),
    (step(T.DELETE_COLUMNS, COLUMN_LIST=[]), "Delete columns "),
    (step(T.RENAME_COLUMN, FROM_COLUMN_NAME="price", TO_COLUMN_NAME="unit_price"), "Rename column price to unit_price"),
    (step(T.CHANGE_COLUMN_TYPE, COLUMN_NAME="age", COLUMN_TYPE="Integer"), "Change column age type to Integer"),
    (step(T.RUN_FILTER, FILTER_EXPRESSION="  x > 1\nor y < 2 \t"), "Filter with: x > 1 or y < 2"),
    (step(T.RUN_FORMULA, NEW_COLUMN_NAME="net", FORMULA_EXPRESSION="col[price] - col[tax]"),
     "Formula: net=col[price] - col[tax]"),
    (step(T.RUN_FORMULA, NEW_COLUMN_NAME="n", FORMULA_EXPRESSION="1\n+2", FORMULA_RETURN_TYPE="Decimal"),
     "Formula: n=1 +2 Return Type: Decimal"),
    (step(T.RUN_FORMULA, NEW_COLUMN_NAME="n", FORMULA_EXPRESSION="1", FORMULA_RETURN_TYPE=""),
     "Formula: n=1 Return Type: auto"),
    (step(T.RUN_FORMULA, NEW_COLUMN_NAME="n", FORMULA_EXPRESSION="1", FORMULA_RETURN_TYPE=None),
     "Formula: n=1 Return Type: None"),
    (step(T.ONE_HOT, COLUMN_NAME="city", COLUMN_PREFIX="c"), "One Hot Encoding for city using prefix c"),
    (step(T.CATEGORICAL_MAP, COLUMN_NAME="city", COLUMN_SUFFIX="_id"), "Categorical Mapping for city using suffix _id"),
    (step(T.SPLIT_COLUMN, COLUMN_NAME="name", SPLIT_USING=",", NUMBER_OF_SPLITS=2),
     "Splitting column for name using ',' number of splits: 2"),
    (step(T.SPLIT_COLUMN, COLUMN_NAME="n", SPLIT_USING=" ", NUMBER_OF_SPLITS=-1), "Splitting column for n using ' '"),
    (step(T.SPLIT_COLUMN, COLUMN_NAME="n", SPLIT_USING=";", NUMBER_OF_SPLITS=0),
     "Splitting column for n using ';' number of splits: 0"),
    (step(T.HANDLE_MISSING, HANDLE_MISSING_TECHNIQUE="custom", COLUMN_LIST=["a", "b"], HANDLE_MISSING_CUSTOM_VALUE=0),
     "Handling missing values with technique: custom for column(s): a, b custom_value: 0"),
    (step(T.HANDLE_MISSING, HANDLE_MISSING_TECHNIQUE="mean", COLUMN_LIST=[], HANDLE_MISSING_CUSTOM_VALUE=""),
     "Handling missing values with technique: mean"),
    (step(T.HANDLE_MISSING, HANDLE_MISSING_TECHNIQUE="custom", HANDLE_MISSING_CUSTOM_VALUE=None),
     "Handling missing values with technique: custom custom_value: None"),
    (step(T.UPDATE_VALUES, COLUMN_NAME="city", OLD_VALUE="NY", NEW_VALUE="New York"),
     "Update values city from value: NY to value: New York"),
    (step(T.RUN_CODE, CODE_BLOCK=CODE, CODE_BLOCK_IS_ENCODED=False), "Run custom code prepare()"),
    (step(T.RUN_CODE, CODE_BLOCK=b64(CODE), CODE_BLOCK_IS_ENCODED=True), "Run custom code prepare()"),
    (step(T.RUN_CODE, CODE_BLOCK="x = 1", CODE_BLOCK_IS_ENCODED=False), "Run custom code ()"),
    (step(T.SORT, COLUMN_LIST=["price", "name"], ASCENDING_LIST=[False, True, True]),
     "Sort price Descending, name Ascending"),
    (step(T.SORT, COLUMN_LIST=["a", "b"]), "Sort a Ascending, b Ascending"),
    (step(T.SORT, COLUMN_LIST=[]), "Sort "),
    (step(T.GROUP_BY, COLUMN_LIST=["region"], GROUP_BY_AGG_DICT={"sales": "sum"}),
     "Group by ['region'] and summarize using {'sales': 'sum'}"),
    (step(T.NODE_HANDLE_MISSING_INFER), "Handling missing values using AI (infer)"),
    (step(T.NODE_HANDLE_MISSING_INFER, COLUMN_LIST=["age"]), "Handling missing values using AI (infer) for column(s): age"),
    (step(T.NODE_PREDICT, NODE_MODEL_CONF_PATH="/models/churn.json", NODE_MODEL_MLFLOW_MODEL_URI="models:/m/1",
          NEW_COLUMN_NAME="p", COLUMN_LIST=["a"]), "Predicting using AI/ML model /models/churn.jsonmodels:/m/1"),
    (step(T.NODE_PREDICT, NEW_COLUMN_NAME="p"), "Predicting using AI/ML model "),
    (step(T.NODE_MODEL_BUILD, MODEL_CONF={}), "Unknown step type"),
    (step(None), "Unknown step type"),
    (step("SOMETHING"), "Unknown step type"),
    # Kinds given as plain texts select the same template.
    (step("RENAME_COLUMN", FROM_COLUMN_NAME="a", TO_COLUMN_NAME="b"), "Rename column a to b"),
    # Query samples count code points; line feeds vanish from the sample.
    (step(T.NODE_RUN_SQL, CODE_BLOCK=b64("SELECT * FROM sales"), TABLE_NAME="sales"), "Run SQL Query (SELECT * FROM sales)"),
    (step(T.NODE_RUN_SQL, CODE_BLOCK=b64(SQL31[:30])), f"Run SQL Query ({SQL31[:30]})"),
    (step(T.NODE_RUN_SQL, CODE_BLOCK=b64(SQL31)), f"Run SQL Query ({SQL31[:15]} ... {SQL31[-15:]})"),
    (step(T.NODE_RUN_SQL, CODE_BLOCK=b64("SELECT ü, é FROM tâble WHERE ñ = 'ßßß'")),
     "Run SQL Query (SELECT ü, é FRO ... WHERE ñ = 'ßßß')"),
    (step(T.NODE_RUN_SQL, CODE_BLOCK=b64("SELECT *\nFROM t\r\n")), "Run SQL Query (SELECT *FROM t\r)"),
    # Base64 with line breaks inside is read as the host's decoder reads it.
    (step(T.NODE_RUN_SQL, CODE_BLOCK=b64("SELECT 1 AS one")[:8] + "\n" + b64("SELECT 1 AS one")[8:]),
     "Run SQL Query (SELECT 1 AS one)"),
]


@pytest.mark.parametrize("s,expected", CASES, ids=[str(i) for i in range(len(CASES))])
def test_descriptions(s, expected, capsys):
    before = {k: v for k, v in s.step_params.items()} if s.step_params else None
    assert s.get_friendly_name() == expected
    assert capsys.readouterr().out == ""
    assert (dict(s.step_params) if s.step_params else None) == before


FAILS = [
    (step(T.JOIN, LEFT_KEY_COLUMN_NAME="a", RIGHT_KEY_COLUMN_NAME="b"), "JOIN", "'JOIN_TECHNIQUE'"),
    (step(T.SPLIT_COLUMN, COLUMN_NAME="n", SPLIT_USING=",", NUMBER_OF_SPLITS="3"), "SPLIT_COLUMN", None),
    (step(T.SORT, COLUMN_LIST=["a", "b"], ASCENDING_LIST=[True]), "SORT", None),
    (step(T.RUN_FORMULA, NEW_COLUMN_NAME="n", FORMULA_EXPRESSION="1", FORMULA_RETURN_TYPE=3), "RUN_FORMULA", None),
    (step(T.NODE_RUN_SQL, CODE_BLOCK="not*base64"), "NODE_RUN_SQL", None),
    (step(T.NODE_RUN_SQL, CODE_BLOCK=base64.b64encode(b"\xff\xfe").decode()), "NODE_RUN_SQL", None),
    (step(T.RUN_CODE, CODE_BLOCK="abc", CODE_BLOCK_IS_ENCODED=True), "RUN_CODE", None),
    (step(T.LOAD, CONN_CONF={"no_kind": 1}), "LOAD", None),
    (step("RENAME_COLUMN"), "RENAME_COLUMN", None),
]


@pytest.mark.parametrize("s,result,message", FAILS, ids=[f[1] + str(i) for i, f in enumerate(FAILS)])
def test_failures_print_one_line_and_give_the_kind(s, result, message, capsys):
    assert s.get_friendly_name() == result
    out = capsys.readouterr().out
    assert out.startswith("Could not get friendly name: ") and out.count("\n") == 1 and out.endswith("\n")
    if message:
        assert out == f"Could not get friendly name: {message}\n"


def test_secrets_never_reach_the_description():
    assert "SECRET" not in step(T.LOAD, CONN_CONF=S3).get_friendly_name()
    assert "AKIA" not in step(T.LOAD, CONN_CONF=S3).get_friendly_name()


def test_every_kind_is_described(capsys):
    b = b64("SELECT 1")
    full = {
        "LOAD": {"CONN_CONF_FILE": "f"}, "SAVE": {"CONN_CONF_FILE": "f"},
        "JOIN": {"JOIN_TECHNIQUE": "left", "LEFT_KEY_COLUMN_NAME": "a", "RIGHT_KEY_COLUMN_NAME": "b"},
        "DELETE_COLUMNS": {"COLUMN_LIST": ["a"]}, "RENAME_COLUMN": {"FROM_COLUMN_NAME": "a", "TO_COLUMN_NAME": "b"},
        "CHANGE_COLUMN_TYPE": {"COLUMN_NAME": "a", "COLUMN_TYPE": "Text"}, "RUN_FILTER": {"FILTER_EXPRESSION": "a"},
        "RUN_FORMULA": {"NEW_COLUMN_NAME": "a", "FORMULA_EXPRESSION": "1"},
        "ONE_HOT": {"COLUMN_NAME": "a", "COLUMN_PREFIX": "p"}, "CATEGORICAL_MAP": {"COLUMN_NAME": "a", "COLUMN_SUFFIX": "s"},
        "SPLIT_COLUMN": {"COLUMN_NAME": "a", "SPLIT_USING": ","}, "HANDLE_MISSING": {"HANDLE_MISSING_TECHNIQUE": "t"},
        "UPDATE_VALUES": {"COLUMN_NAME": "a", "OLD_VALUE": 1, "NEW_VALUE": 2},
        "RUN_CODE": {"CODE_BLOCK": "def ab(df): pass", "CODE_BLOCK_IS_ENCODED": False},
        "SORT": {"COLUMN_LIST": ["a"]}, "GROUP_BY": {"COLUMN_LIST": ["a"], "GROUP_BY_AGG_DICT": {}},
        "NODE_HANDLE_MISSING_INFER": {}, "NODE_PREDICT": {}, "NODE_MODEL_BUILD": {},
        "NODE_RUN_SQL": {"CODE_BLOCK": b},
    }
    for kind in T:
        text = step(kind, **full[kind.value]).get_friendly_name()
        assert text and text != kind.value
    assert capsys.readouterr().out == ""
