// The step kinds and parameter keys: their tables and the two enumerations.
#pragma once

#include <mvl/mvl.hpp>

#include <array>
#include <string_view>

namespace mvl::steps {

// Order matters: members iterate in this order and descriptions dispatch on it.
enum Kind : int {
  LOAD, SAVE, JOIN, DELETE_COLUMNS, RENAME_COLUMN, CHANGE_COLUMN_TYPE, RUN_FILTER, RUN_FORMULA, ONE_HOT,
  CATEGORICAL_MAP, SPLIT_COLUMN, HANDLE_MISSING, UPDATE_VALUES, RUN_CODE, SORT, GROUP_BY,
  NODE_HANDLE_MISSING_INFER, NODE_PREDICT, NODE_MODEL_BUILD, NODE_RUN_SQL, KIND_COUNT
};

inline constexpr std::array<const char*, KIND_COUNT> kKindNames = {
    "LOAD", "SAVE", "JOIN", "DELETE_COLUMNS", "RENAME_COLUMN", "CHANGE_COLUMN_TYPE", "RUN_FILTER",
    "RUN_FORMULA", "ONE_HOT", "CATEGORICAL_MAP", "SPLIT_COLUMN", "HANDLE_MISSING", "UPDATE_VALUES",
    "RUN_CODE", "SORT", "GROUP_BY", "NODE_HANDLE_MISSING_INFER", "NODE_PREDICT", "NODE_MODEL_BUILD",
    "NODE_RUN_SQL"};

inline constexpr std::array<const char*, 38> kParamNames = {
    "CONN_CONF", "CONN_CONF_FILE", "NODE_ENG_CONF", "COLUMN_NAME", "NEW_COLUMN_NAME", "COLUMN_LIST",
    "FROM_COLUMN_NAME", "TO_COLUMN_NAME", "COLUMN_TYPE", "FILTER_EXPRESSION", "FORMULA_EXPRESSION",
    "FORMULA_RETURN_TYPE", "UDF_DEF_CODE_LIST", "COLUMN_PREFIX", "COLUMN_SUFFIX", "SPLIT_USING",
    "NUMBER_OF_SPLITS", "HANDLE_MISSING_TECHNIQUE", "HANDLE_MISSING_CUSTOM_VALUE", "OLD_VALUE", "NEW_VALUE",
    "CODE_BLOCK", "TABLE_NAME", "CODE_BLOCK_IS_ENCODED", "ASCENDING_LIST", "GROUP_BY_AGG_DICT",
    "LEFT_KEY_COLUMN_NAME", "RIGHT_WBK_UUID", "RIGHT_WBK_NAME", "RIGHT_KEY_COLUMN_NAME", "JOIN_TECHNIQUE",
    "JOIN_SUFFIX_FOR_OVERLAP", "JOIN_SUMMARY_COLUMN", "NODE_MODEL_CONF_PATH",
    "NODE_MODEL_MLFLOW_TRACKING_URI", "NODE_MODEL_MLFLOW_MODEL_URI", "MODEL_CONF", "MODEL_CONF_FILE"};

// The kind a step's `step_type` names, compared as text (a member and its
// plain text select the same kind); KIND_COUNT when it names none.
Kind kind_of(py::handle step_type);

py::object make_step_type(const std::string& module);
py::object make_step_param(const std::string& module);

}  // namespace mvl::steps
