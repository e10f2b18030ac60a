"""BaseDef: the package constants, their exact values and types, and the
values computed once at import."""
import os

import pytest

from tests.support.fresh import run_fresh
from moravelcore.base_def import BaseDef

REGRESSION = [
    "lr - Linear Regression", "lasso - Lasso Regression", "ridge - Ridge Regression", "en - Elastic Net",
    "lar - Least Angle Regression", "llar - Lasso Least Angle Regression", "omp - Orthogonal Matching Pursuit",
    "br - Bayesian Ridge", "ard - Automatic Relevance Determination", "par - Passive Aggressive Regressor",
    "ransac - Random Sample Consensus", "tr - TheilSen Regressor", "huber - Huber Regressor",
    "kr - Kernel Ridge", "svm - Support Vector Regression", "knn - K Neighbors Regressor",
    "dt - Decision Tree Regressor", "rf - Random Forest Regressor", "et - Extra Trees Regressor",
    "ada - AdaBoost Regressor", "gbr - Gradient Boosting Regressor", "mlp - MLP Regressor",
    "xgboost - Extreme Gradient Boosting", "lightgbm - Light Gradient Boosting Machine",
    "catboost - CatBoost Regressor",
]
CLASSIFICATION = [
    "lr - Logistic Regression", "knn - K Neighbors Classifier", "nb - Naive Bayes",
    "dt - Decision Tree Classifier", "svm - SVM - Linear Kernel", "rbfsvm - SVM - Radial Kernel",
    "gpc - Gaussian Process Classifier", "mlp - MLP Classifier", "ridge - Ridge Classifier",
    "rf - Random Forest Classifier", "qda - Quadratic Discriminant Analysis", "ada - Ada Boost Classifier",
    "gbc - Gradient Boosting Classifier", "lda - Linear Discriminant Analysis", "et - Extra Trees Classifier",
    "xgboost - Extreme Gradient Boosting", "lightgbm - Light Gradient Boosting Machine",
    "catboost - CatBoost Classifier",
]

# Every literal constant: (name, value); the type is checked exactly, so a
# 1.0 that became 1 or a flag that became 0 fails.
LITERALS = [
    ("DEBUG", False), ("DEBUG_WEBS", False), ("CORE_VERSION", "22.11.0"), ("CONFIG_DIR", ".moravel"),
    ("UDF_PATH", "udf"), ("APP_FILE_TYPE", ".mvl"), ("DATA_PROFILE_DIR", "data_profiles"),
    ("NODE_HOME_PATH", "/home/ubuntu"), ("UPLOAD_FOLDER_IN_NODE", "/home/ubuntu/moravel/upload"),
    ("NODE_MODEL_CACHE_PATH", "~/model_cache"), ("EXCEL_CACHE_ON_NODE", "~/excel_cache"),
    ("SYNC_IGNORED_FILE_TYPES", [".DS_Store", ".pyc", ".so"]), ("SYNC_IGNORE_UNIX_HIDDEN_FILES", True),
    ("API_AUTO_COMPRESS_SIZE", 10000), ("API_MAX_MESSAGE_FOOTER_LEN", 50000), ("API_DEFAULT_TIMEOUT_SEC", 7200),
    ("RETRY_AFTER_CONNECTION_REFUSED", 3), ("RETRY_SEC_AFTER_CONNECTION_REFUSED", 1.0),
    ("API_WAIT_BETWEEN_PING_MSEC", 100), ("WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC", 5),
    ("WBK_NODE_HEARTBEAT_SEC", 30), ("WBK_NODE_HEARTBEAT_IGNORE_ERROR_COUNT", 20), ("LOCK_DEFAULT_TIMEOUT_SEC", 3),
    ("LAUNCHING_NODE_INITIAL_SLEEP_SEC", 30), ("LAUNCHING_NODE_STATUS_CHECK_MAX_COUNT", 100),
    ("LAUNCHING_NODE_PING_CHECK_MAX_COUNT", 200), ("LAUNCHING_NODE_PING_SLEEP_SEC", 3),
    ("START_LOGGING_NODE_CONNECTION_ISSUES_AFTER_SECS", 120), ("TIMEOUT_NODE_CONNECTION_SECS", 1200),
    ("STARTING_NODE_INITIAL_SLEEP_SEC", 10), ("STARTING_LOCAL_CONTAINER_NODE_INITIAL_SLEEP_SEC", 3),
    ("TRY_LAUNCH_DEFAULT_DISK_SIZE", 50), ("DEFAULT_CONTAINER_WORKERS", 21),
    ("CLOUD_CRED_TOKEN_VALID_DURATION_SECS", 129600),
    ("EXT_SVC_DEFAULT_PORTS", {"jupyter_lab": 9000, "mlflow": 5500, "airflow": 8585}),
    ("TEST_TUNNEL_CONNECTION_SEC", 5), ("TRY_RECONNECTING_FOR_SEC", 120), ("TEST_TUNNEL_HTTP_CONNECTION_NTH_TIME", 6),
    ("PORT_TUNNEL_WAIT_FOR_REMOTE_SVC_TO_RESPOND_SEC", 60), ("WBK_FILE_PREVIEW_TOP_ROWS", 500),
    ("KB_TO_READ_FOR_PREVIEW_AND_ESTIMATIONS", 100), ("SAMPLING_SIZE_DEFAULT_ALL_THRESHOLD", 10000),
    ("SAMPLING_SIZE_DEFAULT", 50000), ("SAMPLING_METHOD_DEFAULT", "TOP"), ("LIMIT_SAMPLE_SIZE", 1000),
    ("LIMIT_SAMPLE_SIZE_CLOSENESS_THRESHOLD", 50), ("LIMIT_SAMPLING_METHOD", "TOP"), ("MAX_EXCEL_ROWS", 1048576),
    ("DASK_DISTRIBUTED_CPU_UTILIZATION_MULTIPLIER", 0.8), ("LOW_DISK_WARNING_LEVEL_PERCENTAGE", 1.0),
    ("LOW_MEMORY_WARNING_LEVEL_PERCENTAGE", 20.0), ("MODELS_DIR", "models"), ("MODEL_EXPERIMENT_DIR", "logs"),
    ("MODEL_LOG_FILE", "logs.log"), ("FULL_MODEL_NAME", "model"), ("XL_MODEL_FILE_NAME", "model.xlsx"),
    ("TEMP_XL_FILE_NAME", ".model.xlsx"), ("MODEL_NOTEBOOK_NAME", "notebook.ipynb"),
    ("MODEL_STATE_BUILDING", "Building"), ("MODEL_STATE_COMPLETED", "Completed"),
    ("MODEL_REGRESSION_ALGO_LIST", REGRESSION), ("MODEL_CLASSIFICATION_ALGO_LIST", CLASSIFICATION),
]
COMPUTED = ["WORKING_DIR", "TEMP_FOLDER", "AUTOSAVE_PATH", "IS_SKY_NODE"]


def test_exactly_the_66_constants_and_nothing_else():
    public = [k for k in vars(BaseDef) if not k.startswith("__")]
    assert len(public) == 66
    assert sorted(public) == sorted([n for n, _ in LITERALS] + COMPUTED)
    assert BaseDef.__bases__ == (object,) and type(BaseDef) is type
    assert BaseDef.__module__ == "moravelcore.base_def"


@pytest.mark.parametrize("name, value", LITERALS, ids=[n for n, _ in LITERALS])
def test_literal_value_and_type(name, value):
    got = getattr(BaseDef, name)
    assert type(got) is type(value)
    assert got == value
    if isinstance(value, dict):
        assert list(got) == list(value)


def test_algorithm_ids_are_the_text_before_the_first_separator():
    assert len(BaseDef.MODEL_REGRESSION_ALGO_LIST) == 25 and len(BaseDef.MODEL_CLASSIFICATION_ALGO_LIST) == 18
    assert BaseDef.MODEL_CLASSIFICATION_ALGO_LIST[4].split(" - ", 1) == ["svm", "SVM - Linear Kernel"]


def test_paths_under_this_sessions_home(test_home):
    assert BaseDef.WORKING_DIR == os.path.join(test_home, "moravel")
    assert BaseDef.TEMP_FOLDER == os.path.join(test_home, ".moravel", "temp")
    assert BaseDef.AUTOSAVE_PATH == os.path.join(test_home, "moravel", "autosave")
    assert type(BaseDef.IS_SKY_NODE) is bool


def test_paths_follow_the_home_folder_at_import():
    r = run_fresh(
        "from moravelcore.base_def import BaseDef as B\n"
        "print(B.WORKING_DIR, B.TEMP_FOLDER, B.AUTOSAVE_PATH)\n",
        home="/Users/analyst",
    )
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["/Users/analyst/moravel", "/Users/analyst/.moravel/temp",
                                "/Users/analyst/moravel/autosave"]


# The marker lives outside HOME at a fixed path; the test swaps the host's
# existence test instead of touching /home/ubuntu on a shared machine.
MARKER_SCENARIO = """
import os.path, sys
real = os.path.exists
seen = []
def fake(p):
    seen.append(p)
    return {present} if p == "/home/ubuntu/.moravel/moravelnode" else real(p)
os.path.exists = fake
from moravelcore.base_def import BaseDef
first = BaseDef.IS_SKY_NODE
os.path.exists = lambda p: True
print(first, BaseDef.IS_SKY_NODE, "/home/ubuntu/.moravel/moravelnode" in seen)
"""


@pytest.mark.parametrize("present", [True, False])
def test_node_marker_is_read_once_at_import(present):
    r = run_fresh(MARKER_SCENARIO.format(present=present))
    assert r.returncode == 0, r.stderr
    # The second value is read after the marker "appeared": it does not change.
    assert r.stdout.split() == [str(present), str(present), "True"]


def test_a_home_folder_the_platform_cannot_tell_fails_the_import():
    r = run_fresh(
        "import pathlib, sys\n"
        "def no_home(cls=None):\n    raise RuntimeError('Could not determine home directory.')\n"
        "pathlib.Path.home = classmethod(no_home)\n"
        "try:\n    import moravelcore.base_def\nexcept Exception as e:\n"
        "    print('failed:', repr(e), 'moravelcore.base_def' in sys.modules)\n"
    )
    # The import fails with the platform's own error.
    assert r.stdout.strip() == "failed: RuntimeError('Could not determine home directory.') False", r.stderr


def test_debug_can_be_assigned_and_restored():
    saved = BaseDef.DEBUG
    try:
        BaseDef.DEBUG = True
        assert BaseDef.DEBUG is True
    finally:
        BaseDef.DEBUG = saved
    assert BaseDef.DEBUG is False


def test_import_does_not_load_the_configuration_module():
    r = run_fresh("import sys, moravelcore.base_def\nprint('moravelcore.base_conf' in sys.modules)")
    assert r.stdout.strip() == "False", r.stderr
