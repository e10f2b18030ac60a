/*
 * Builds the BaseDef class, whose attributes are the package's constants. make_base_def passes
 * literal tables through three small helpers, one for each Python type, and adds by hand the
 * values that need work, such as paths, lists and the port dict. The paths and the node test are
 * worked out while the class is built and stored as plain values, so a later change of the home
 * folder or the disk does not reach them.
 */
#include "base_def.hpp"

namespace mvl::base_def {

namespace {

// An entry is a short code, " - " and a display name. Codes are unique only within one list: "lr"
// is Linear Regression here and Logistic Regression in the classification list.
const char* const kRegressionAlgos[] = {
    "lr - Linear Regression",
    "lasso - Lasso Regression",
    "ridge - Ridge Regression",
    "en - Elastic Net",
    "lar - Least Angle Regression",
    "llar - Lasso Least Angle Regression",
    "omp - Orthogonal Matching Pursuit",
    "br - Bayesian Ridge",
    "ard - Automatic Relevance Determination",
    "par - Passive Aggressive Regressor",
    "ransac - Random Sample Consensus",
    "tr - TheilSen Regressor",
    "huber - Huber Regressor",
    "kr - Kernel Ridge",
    "svm - Support Vector Regression",
    "knn - K Neighbors Regressor",
    "dt - Decision Tree Regressor",
    "rf - Random Forest Regressor",
    "et - Extra Trees Regressor",
    "ada - AdaBoost Regressor",
    "gbr - Gradient Boosting Regressor",
    "mlp - MLP Regressor",
    "xgboost - Extreme Gradient Boosting",
    "lightgbm - Light Gradient Boosting Machine",
    "catboost - CatBoost Regressor",
};

// The entry "svm - SVM - Linear Kernel" holds the separator twice, so code that takes an entry
// apart must stop at the first one.
const char* const kClassificationAlgos[] = {
    "lr - Logistic Regression",
    "knn - K Neighbors Classifier",
    "nb - Naive Bayes",
    "dt - Decision Tree Classifier",
    "svm - SVM - Linear Kernel",
    "rbfsvm - SVM - Radial Kernel",
    "gpc - Gaussian Process Classifier",
    "mlp - MLP Classifier",
    "ridge - Ridge Classifier",
    "rf - Random Forest Classifier",
    "qda - Quadratic Discriminant Analysis",
    "ada - Ada Boost Classifier",
    "gbc - Gradient Boosting Classifier",
    "lda - Linear Discriminant Analysis",
    "et - Extra Trees Classifier",
    "xgboost - Extreme Gradient Boosting",
    "lightgbm - Light Gradient Boosting Machine",
    "catboost - CatBoost Classifier",
};

// N is deduced from the argument, so the named arrays and a braced list such as {".DS_Store",
// ".pyc", ".so"} (N = 3) both work without a separate length.
template <size_t N>
py::list str_list(const char* const (&items)[N]) {
  py::list l;
  for (const char* s : items) l.append(py::str(s));
  return l;
}

// Literal constants by kind, in the order they appear on the class.
struct IntConst {
  const char* name;
  long value;
};
// Kept apart from IntConst so that 1.0 reaches Python as a float; in the integer table it would
// have to be an int.
struct FloatConst {
  const char* name;
  double value;
};
struct TextConst {
  const char* name;
  const char* value;
};

}  // namespace

// Calls are split and interleaved by type to keep the attributes in their intended order, so
// merging two ints blocks would move constants.
py::object make_base_def() {
  ClassBuilder b("BaseDef", mod("base_def"));
  auto ints = [&](std::initializer_list<IntConst> l) {
    for (auto& c : l) b.attr(c.name, py::int_(c.value));
  };
  auto floats = [&](std::initializer_list<FloatConst> l) {
    for (auto& c : l) b.attr(c.name, py::float_(c.value));
  };
  auto texts = [&](std::initializer_list<TextConst> l) {
    for (auto& c : l) b.attr(c.name, py::str(c.value));
  };

  // The host's own join, so the separator is that of the running platform.
  py::object join = mvl::attr("os.path", "join");
  // Path.home() raises when the platform cannot tell the home folder; the
  // import then fails instead of producing paths under "~".
  auto home = [] { return py::str(mvl::attr("pathlib", "Path").attr("home")()); };
  // Shared by CONFIG_DIR and TEMP_FOLDER below. The path tested for IS_SKY_NODE spells the same
  // folder name out and does not follow a change here.
  const char* const kConfigDir = ".moravel";
  const char* const kXlModelFile = "model.xlsx";

  b.attr("DEBUG", py::bool_(false));
  b.attr("DEBUG_WEBS", py::bool_(false));
  texts({{"CORE_VERSION", "22.11.0"}, {"CONFIG_DIR", kConfigDir}});
  // With the home folder /home/u this is /home/u/moravel and AUTOSAVE_PATH is
  // /home/u/moravel/autosave, while TEMP_FOLDER is /home/u/.moravel/temp: the two trees differ by
  // the leading dot.
  py::object working_dir = join(home(), "moravel");
  b.attr("WORKING_DIR", working_dir);
  texts({{"UDF_PATH", "udf"}});
  b.attr("TEMP_FOLDER", join(home(), kConfigDir, "temp"));
  b.attr("AUTOSAVE_PATH", join(working_dir, "autosave"));
  texts({{"APP_FILE_TYPE", ".mvl"}, {"DATA_PROFILE_DIR", "data_profiles"}, {"NODE_HOME_PATH", "/home/ubuntu"}});
  // os.path.exists answers False for entries it cannot examine.
  b.attr("IS_SKY_NODE", py::bool_(mvl::attr("os.path", "exists")("/home/ubuntu/.moravel/moravelnode")));
  // The "~" in the two cache paths is stored as text; nothing here expands it, unlike the paths
  // built from home().
  texts({{"UPLOAD_FOLDER_IN_NODE", "/home/ubuntu/moravel/upload"},
         {"NODE_MODEL_CACHE_PATH", "~/model_cache"},
         {"EXCEL_CACHE_ON_NODE", "~/excel_cache"}});

  b.attr("SYNC_IGNORED_FILE_TYPES", str_list({".DS_Store", ".pyc", ".so"}));
  b.attr("SYNC_IGNORE_UNIX_HIDDEN_FILES", py::bool_(true));

  ints({{"API_AUTO_COMPRESS_SIZE", 10000},
        {"API_MAX_MESSAGE_FOOTER_LEN", 50000},
        {"API_DEFAULT_TIMEOUT_SEC", 7200},
        {"RETRY_AFTER_CONNECTION_REFUSED", 3}});
  // This float and the integer RETRY_AFTER_CONNECTION_REFUSED above are quoted as (3, 1.0) in the
  // class's docstring, which must change with them.
  floats({{"RETRY_SEC_AFTER_CONNECTION_REFUSED", 1.0}});
  ints({{"API_WAIT_BETWEEN_PING_MSEC", 100},
        {"WAIT_FOR_CREATE_WORKER_TO_FINISH_SEC", 5},
        {"WBK_NODE_HEARTBEAT_SEC", 30},
        {"WBK_NODE_HEARTBEAT_IGNORE_ERROR_COUNT", 20},
        {"LOCK_DEFAULT_TIMEOUT_SEC", 3},

        {"LAUNCHING_NODE_INITIAL_SLEEP_SEC", 30},
        {"LAUNCHING_NODE_STATUS_CHECK_MAX_COUNT", 100},
        {"LAUNCHING_NODE_PING_CHECK_MAX_COUNT", 200},
        {"LAUNCHING_NODE_PING_SLEEP_SEC", 3},
        {"START_LOGGING_NODE_CONNECTION_ISSUES_AFTER_SECS", 120},
        {"TIMEOUT_NODE_CONNECTION_SECS", 1200},
        {"STARTING_NODE_INITIAL_SLEEP_SEC", 10},
        {"STARTING_LOCAL_CONTAINER_NODE_INITIAL_SLEEP_SEC", 3},
        {"TRY_LAUNCH_DEFAULT_DISK_SIZE", 50},
        {"DEFAULT_CONTAINER_WORKERS", 21},
        {"CLOUD_CRED_TOKEN_VALID_DURATION_SECS", 129600}});

  // Built as a dict first, because the three helpers take only single numbers and texts.
  py::dict ports;
  ports["jupyter_lab"] = 9000;
  ports["mlflow"] = 5500;
  ports["airflow"] = 8585;
  b.attr("EXT_SVC_DEFAULT_PORTS", ports);
  ints({{"TEST_TUNNEL_CONNECTION_SEC", 5},
        {"TRY_RECONNECTING_FOR_SEC", 120},
        {"TEST_TUNNEL_HTTP_CONNECTION_NTH_TIME", 6},
        {"PORT_TUNNEL_WAIT_FOR_REMOTE_SVC_TO_RESPOND_SEC", 60},

        {"WBK_FILE_PREVIEW_TOP_ROWS", 500},
        {"KB_TO_READ_FOR_PREVIEW_AND_ESTIMATIONS", 100},
        {"SAMPLING_SIZE_DEFAULT_ALL_THRESHOLD", 10000},
        {"SAMPLING_SIZE_DEFAULT", 50000}});
  texts({{"SAMPLING_METHOD_DEFAULT", "TOP"}});
  ints({{"LIMIT_SAMPLE_SIZE", 1000}, {"LIMIT_SAMPLE_SIZE_CLOSENESS_THRESHOLD", 50}});
  texts({{"LIMIT_SAMPLING_METHOD", "TOP"}});
  // 1048576 is 2^20, the row limit of an .xlsx worksheet.
  ints({{"MAX_EXCEL_ROWS", 1048576}});
  floats({{"DASK_DISTRIBUTED_CPU_UTILIZATION_MULTIPLIER", 0.8},
          {"LOW_DISK_WARNING_LEVEL_PERCENTAGE", 1.0},
          {"LOW_MEMORY_WARNING_LEVEL_PERCENTAGE", 20.0}});

  texts({{"MODELS_DIR", "models"},
         {"MODEL_EXPERIMENT_DIR", "logs"},
         {"MODEL_LOG_FILE", "logs.log"},
         {"FULL_MODEL_NAME", "model"},
         {"XL_MODEL_FILE_NAME", kXlModelFile}});
  // Derived from the model file's name, giving ".model.xlsx", so renaming the model file renames
  // this one too.
  b.attr("TEMP_XL_FILE_NAME", py::str(std::string(".") + kXlModelFile));
  texts({{"MODEL_NOTEBOOK_NAME", "notebook.ipynb"},
         {"MODEL_STATE_BUILDING", "Building"},
         {"MODEL_STATE_COMPLETED", "Completed"}});
  b.attr("MODEL_REGRESSION_ALGO_LIST", str_list(kRegressionAlgos));
  b.attr("MODEL_CLASSIFICATION_ALGO_LIST", str_list(kClassificationAlgos));
  return b.build();
}

}  // namespace mvl::base_def
