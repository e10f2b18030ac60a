// The thirteen step builders: one Step of one kind each, values passed as
// given (same objects, None kept), run and recorded through run_step.
#include "runflow_common.hpp"

namespace mvl::runflow {

namespace {

// Keys in insertion order, each with its argument.
void build(py::handle self, const char* kind,
           std::initializer_list<std::pair<const char*, py::handle>> keys) {
  // A Python dict keeps insertion order, so the params come out in the order the builder lists
  // them. run_new_step then makes the Step and runs it.
  py::dict params;
  // A None argument still gets its key, so a step can tell "given as None" by value but not by a
  // missing key. Listing a key twice would keep the later value.
  for (const auto& [key, value] : keys) params[step_param(key)] = value;
  run_new_step(self, kind, params);
}

}  // namespace

// The braces make a temporary list of borrowed handles; it lives until build returns, by which
// time the dict holds its own references.
void delete_columns(py::handle self, py::handle column_list) {
  build(self, "DELETE_COLUMNS", {{"COLUMN_LIST", column_list}});
}
void rename_column(py::handle self, py::handle from_column_name, py::handle to_column_name) {
  build(self, "RENAME_COLUMN", {{"FROM_COLUMN_NAME", from_column_name}, {"TO_COLUMN_NAME", to_column_name}});
}
void change_column_type(py::handle self, py::handle column_name, py::handle column_type) {
  build(self, "CHANGE_COLUMN_TYPE", {{"COLUMN_NAME", column_name}, {"COLUMN_TYPE", column_type}});
}
// The expression is not parsed or checked here; an error in it can surface no earlier than
// run_new_step.
void filter(py::handle self, py::handle filter_expression) {
  build(self, "RUN_FILTER", {{"FILTER_EXPRESSION", filter_expression}});
}
void one_hot(py::handle self, py::handle column_name, py::handle column_prefix) {
  build(self, "ONE_HOT", {{"COLUMN_NAME", column_name}, {"COLUMN_PREFIX", column_prefix}});
}
void categorical_map(py::handle self, py::handle column_name, py::handle column_suffix) {
  build(self, "CATEGORICAL_MAP", {{"COLUMN_NAME", column_name}, {"COLUMN_SUFFIX", column_suffix}});
}
void split_column(py::handle self, py::handle column_name, py::handle split_using) {
  build(self, "SPLIT_COLUMN", {{"COLUMN_NAME", column_name}, {"SPLIT_USING", split_using}});
}
// The custom value is passed on whatever the technique is, None included, so the params have the
// same three keys for each call.
void handle_missing(py::handle self, py::handle technique, py::handle column_list, py::handle custom_value) {
  build(self, "HANDLE_MISSING",
        {{"HANDLE_MISSING_TECHNIQUE", technique},
         {"COLUMN_LIST", column_list},
         {"HANDLE_MISSING_CUSTOM_VALUE", custom_value}});
}
// The key is ASCENDING_LIST, but the argument is not turned into a list or matched against
// column_list here.
void sort_column(py::handle self, py::handle column_list, py::handle ascending) {
  build(self, "SORT", {{"COLUMN_LIST", column_list}, {"ASCENDING_LIST", ascending}});
}
void group_by_column(py::handle self, py::handle columns, py::handle aggregation) {
  build(self, "GROUP_BY", {{"COLUMN_LIST", columns}, {"GROUP_BY_AGG_DICT", aggregation}});
}
void update_values(py::handle self, py::handle column_name, py::handle old_value, py::handle new_value) {
  build(self, "UPDATE_VALUES",
        {{"COLUMN_NAME", column_name}, {"OLD_VALUE", old_value}, {"NEW_VALUE", new_value}});
}

// Fills its dict by hand because the third value comes from the pipeline and not from an argument.
void run_formula(py::handle self, py::handle new_column_name, py::handle formula_expression) {
  py::dict params;
  params[step_param("NEW_COLUMN_NAME")] = new_column_name;
  params[step_param("FORMULA_EXPRESSION")] = formula_expression;
  // The pipeline's own list: code registered later reaches this step too.
  params[step_param("UDF_DEF_CODE_LIST")] = self.attr("_arr_non_gui_udf_code");
  run_new_step(self, "RUN_FORMULA", params);
}

// conn_conf_json wins when both sources are given. Just None counts as absent: an empty dict is
// used as it is and the file is not read.
void join(py::handle self, py::handle left_key_col_name, py::handle right_key_col_name,
          py::handle conn_conf_file, py::object conn_conf_json, py::handle right_wbk_name,
          py::handle join_technique, py::handle suffix_for_overlap, py::handle summary_column) {
  if (conn_conf_json.is_none()) {
    // Tested by truthiness, so an empty path fails here just as None does, before a read is tried.
    host_assert(truthy(conn_conf_file), "Either conn_conf_json or conn_conf_file must be provided");
    // Called through the pipeline's attribute and not as the C++ function, so a replacement on the
    // Python side takes effect.
    conn_conf_json = self.attr("_read_conn_conf_json")(conn_conf_file);
  }
  // Resolved before the params are built: if the factory raises, no step has been run or recorded.
  // The step carries this object, not the JSON.
  py::object conn_conf = this_module()("ConnConfFactory").attr("create_or_get")(conn_conf_json);
  py::dict params;
  params[step_param("CONN_CONF")] = conn_conf;
  params[step_param("RIGHT_WBK_NAME")] = right_wbk_name;
  params[step_param("LEFT_KEY_COLUMN_NAME")] = left_key_col_name;
  params[step_param("RIGHT_KEY_COLUMN_NAME")] = right_key_col_name;
  params[step_param("JOIN_TECHNIQUE")] = join_technique;
  params[step_param("JOIN_SUFFIX_FOR_OVERLAP")] = suffix_for_overlap;
  params[step_param("JOIN_SUMMARY_COLUMN")] = summary_column;
  run_new_step(self, "JOIN", params);
}

}  // namespace mvl::runflow
