// What the manager's method families share: small helpers over the host
// objects they pass around. The module's names are read through
// this_module() at call time, so a name a test replaces is seen at the next call.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wbkm {

inline constexpr const char* kModule = "moravelcore.wbkm";

// isinstance(o, <name bound on the module>).
inline bool is_a(py::handle o, const char* cls) { return is_instance(o, this_module()(cls)); }
// The plain printed form: None as "None".
inline std::string text(py::handle o) { return mvl::str(o); }
inline py::object op_success() { return this_module()("OPResult")(py::arg("success") = true); }
// An error result carrying the exception in hand (call inside a Handling scope).
inline py::object op_exc(const char* msg) {
  return this_module()("OPResult")(py::arg("msg") = msg, py::arg("exc_info") = true);
}
inline py::object step_param(const char* name) { return this_module()("StepParam").attr(name); }
inline py::object step_type(const char* name) { return this_module()("StepType").attr(name); }
inline py::object logger(py::handle self) { return self.attr("logger"); }
// The user's home folder as the system reports it.
inline py::object home_dir() { return this_module()("os").attr("path").attr("expanduser")("~"); }

// ---- member bodies, one family a file; the class table is in worksheet_manager.cpp ----

// worksheet state (worksheet_manager.cpp)
void init(py::handle self, py::object wbk, py::handle node, py::handle cloud_manager,
          py::handle running_on_node, py::object sampling_settings);
py::object create_worksheet();
py::object current_username(py::handle self);
void delete_(py::handle self);
void load_df(py::handle self, py::handle df, py::handle load_step);
void update_df(py::handle self, py::handle df);
void update_steps(py::handle self, py::handle new_step_list);
void reset_col_view_stat_list(py::handle self);
void refresh_col_view_stat(py::handle self);
void reorder_col_view_index(py::handle self);
// The view entries brought in line with the columns of `df`, as the refresh
// does (each column takes the next unused entry of its label, the others new
// ones), not reordered; with `copies` the kept entries are copies, so the
// list's owner keeps its own.
py::list views_of_columns(py::handle entries, py::handle df, bool copies);
// The reorder of `entries` (the manager's logger says when it gives up).
void reorder_views(py::handle self, py::handle entries);

// activity log (activity_entries.cpp)
py::object has_others_comment(py::handle self);
void add_sys_log_loading_success(py::handle self, py::handle success_log_message);
void add_sys_log_success(py::handle self, py::handle success_log_message);
void add_sys_log_err(py::handle self, py::handle err_log_message);
void add_comment(py::handle self, py::handle comment_text);
py::object success(py::handle self, py::handle msg, py::handle details);
py::object error(py::handle self, py::handle msg, py::handle details);
// What success(msg) returns, with `note` added to the activity entry's text.
py::object success_noted(py::handle self, py::handle msg, const std::string& note);
void append_latency_activity_log(py::handle self, py::handle client);

// local step running (local_steps.cpp)
py::object run_step(py::handle self, py::handle step, py::object dpc, py::handle record_step);
py::object run_step_list(py::handle self, py::object steps, py::handle dpc, py::handle reset_steps,
                         py::handle record_step);
py::object has_node_only_step(py::handle step_list);
void reset_steps(py::handle self);
py::object get_steps_dict(py::handle self);
py::object get_steps_from_dict(py::handle self, py::handle step_dict_list);

// steps on a Worker Node (node_steps.cpp)
py::object upload_model_files(py::handle self, py::handle model_conf_path);
py::object run_step_list_on_node_pre_processing(py::handle self, py::handle step_list);
py::object run_step_list_on_node(py::handle self, py::handle step_list, py::handle reset_steps);
py::object create_profile(py::handle self, py::handle sock_client, py::handle profile_uuid,
                          py::handle profile_title, py::handle compare_to_original);

// column statistics (col_stats.cpp)
py::object get_unique_values(py::handle self, py::handle col_name, py::handle rows_to_return);
py::object get_unique_values_count(py::handle self, py::handle col_name);
py::object get_col_stats(py::handle self, py::handle col_name);

// data loading (data_loading.cpp)
py::object load(py::handle self, py::handle conf, py::handle eng, py::handle encoding,
                py::handle estimated_row_count, py::handle pool);
py::object load_from_node(py::handle self, py::handle load_step, py::handle pool);
py::object load_from_local(py::handle self, py::handle load_step, py::handle encoding,
                           py::handle estimated_row_count);

// the worksheet file (worksheet_file.cpp)
void replace_home_dir(py::handle self);
py::object save_wbk(py::handle self, py::handle dest, py::handle include_data);
py::object save_wbk_simple(py::handle self, py::handle dest, py::handle include_data);
py::object load_wbk(py::handle self, py::handle source);
py::object get_code_friendly_wbk_name(py::handle self);

}  // namespace mvl::wbkm
