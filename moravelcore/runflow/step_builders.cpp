// The thirteen step builders: one Step of one kind each, values passed as
// given (same objects, None kept), run and recorded through run_step.
#include "runflow_common.hpp"

namespace mvl::runflow {

namespace {

// Keys in insertion order, each with the argument at that index.
py::object build(Args& a, const char* kind, std::initializer_list<std::pair<const char*, size_t>> keys) {
  py::dict params;
  for (const auto& [key, i] : keys) params[step_param(key)] = a[i];
  run_new_step(a[0], kind, params);
  return py::none();
}

}  // namespace

py::object delete_columns(Args& a) { return build(a, "DELETE_COLUMNS", {{"COLUMN_LIST", 1}}); }
py::object rename_column(Args& a) {
  return build(a, "RENAME_COLUMN", {{"FROM_COLUMN_NAME", 1}, {"TO_COLUMN_NAME", 2}});
}
py::object change_column_type(Args& a) {
  return build(a, "CHANGE_COLUMN_TYPE", {{"COLUMN_NAME", 1}, {"COLUMN_TYPE", 2}});
}
py::object filter(Args& a) { return build(a, "RUN_FILTER", {{"FILTER_EXPRESSION", 1}}); }
py::object one_hot(Args& a) { return build(a, "ONE_HOT", {{"COLUMN_NAME", 1}, {"COLUMN_PREFIX", 2}}); }
py::object categorical_map(Args& a) {
  return build(a, "CATEGORICAL_MAP", {{"COLUMN_NAME", 1}, {"COLUMN_SUFFIX", 2}});
}
py::object split_column(Args& a) {
  return build(a, "SPLIT_COLUMN", {{"COLUMN_NAME", 1}, {"SPLIT_USING", 2}});
}
py::object handle_missing(Args& a) {
  return build(a, "HANDLE_MISSING",
               {{"HANDLE_MISSING_TECHNIQUE", 1}, {"COLUMN_LIST", 2}, {"HANDLE_MISSING_CUSTOM_VALUE", 3}});
}
py::object sort_column(Args& a) { return build(a, "SORT", {{"COLUMN_LIST", 1}, {"ASCENDING_LIST", 2}}); }
py::object group_by_column(Args& a) {
  return build(a, "GROUP_BY", {{"COLUMN_LIST", 1}, {"GROUP_BY_AGG_DICT", 2}});
}
py::object update_values(Args& a) {
  return build(a, "UPDATE_VALUES", {{"COLUMN_NAME", 1}, {"OLD_VALUE", 2}, {"NEW_VALUE", 3}});
}

py::object run_formula(Args& a) {
  py::dict params;
  params[step_param("NEW_COLUMN_NAME")] = a[1];
  params[step_param("FORMULA_EXPRESSION")] = a[2];
  // The pipeline's own list: code registered later reaches this step too.
  params[step_param("UDF_DEF_CODE_LIST")] = a[0].attr("_arr_non_gui_udf_code");
  run_new_step(a[0], "RUN_FORMULA", params);
  return py::none();
}

// self, left_key_col_name, right_key_col_name, conn_conf_file, conn_conf_json,
// right_wbk_name, join_technique, suffix_for_overlap, summary_column
py::object join(Args& a) {
  py::handle self = a[0];
  py::object conf_text = a.obj(4);
  if (conf_text.is_none()) {
    host_assert(truthy(a[3]), "Either conn_conf_json or conn_conf_file must be provided");
    conf_text = self.attr("_read_conn_conf_json")(a[3]);
  }
  py::object conn_conf = g()("ConnConfFactory").attr("create_or_get")(conf_text);
  py::dict params;
  params[step_param("CONN_CONF")] = conn_conf;
  params[step_param("RIGHT_WBK_NAME")] = a[5];
  params[step_param("LEFT_KEY_COLUMN_NAME")] = a[1];
  params[step_param("RIGHT_KEY_COLUMN_NAME")] = a[2];
  params[step_param("JOIN_TECHNIQUE")] = a[6];
  params[step_param("JOIN_SUFFIX_FOR_OVERLAP")] = a[7];
  params[step_param("JOIN_SUMMARY_COLUMN")] = a[8];
  run_new_step(self, "JOIN", params);
  return py::none();
}

}  // namespace mvl::runflow
