// What the manager's method families share: the module's namespace, read at
// call time, and small helpers over the host objects they pass around.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wbkm {

// The module's globals, read at call time: a name a test replaces on the
// module is seen at the next call.
const mvl::Globals& g();
void set_globals(py::module_& m);

inline constexpr const char* kModule = "moravelcore.wbkm";

// isinstance(o, <name bound on the module>).
inline bool is_a(py::handle o, const char* cls) { return is_instance(o, g()(cls)); }
// The plain printed form: None as "None".
inline std::string text(py::handle o) { return mvl::str(o); }
inline py::object op_success() { return g()("OPResult")(py::arg("success") = true); }
// An error result carrying the exception in hand (call inside a Handling scope).
inline py::object op_exc(const char* msg) {
  return g()("OPResult")(py::arg("msg") = msg, py::arg("exc_info") = true);
}
inline py::object step_param(const char* name) { return g()("StepParam").attr(name); }
inline py::object step_type(const char* name) { return g()("StepType").attr(name); }
inline py::object logger(py::handle self) { return self.attr("logger"); }
// The user's home folder as the system reports it.
inline py::object home_dir() { return g()("os").attr("path").attr("expanduser")("~"); }

// ---- member bodies, one family a file; the class table is in worksheet_manager.cpp ----

// worksheet state (worksheet_manager.cpp)
py::object init(Args& a);
py::object create_worksheet(Args& a);
py::object current_username(Args& a);
py::object delete_(Args& a);
py::object load_df(Args& a);
py::object update_df(Args& a);
py::object update_steps(Args& a);
py::object reset_col_view_stat_list(Args& a);
py::object refresh_col_view_stat(Args& a);
py::object reorder_col_view_index(Args& a);

// activity log (activity_entries.cpp)
py::object has_others_comment(Args& a);
py::object add_sys_log_loading_success(Args& a);
py::object add_sys_log_success(Args& a);
py::object add_sys_log_err(Args& a);
py::object add_comment(Args& a);
py::object success(Args& a);
py::object error(Args& a);
// What success(msg) returns, with `note` added to the activity entry's text.
py::object success_noted(py::handle self, py::handle msg, const std::string& note);
py::object append_latency_activity_log(Args& a);

// local step running (local_steps.cpp)
py::object run_step(Args& a);
py::object run_step_list(Args& a);
py::object has_node_only_step(Args& a);
py::object reset_steps(Args& a);
py::object get_steps_dict(Args& a);
py::object get_steps_from_dict(Args& a);

// steps on a Worker Node (node_steps.cpp)
py::object upload_model_files(Args& a);
py::object run_step_list_on_node_pre_processing(Args& a);
py::object run_step_list_on_node(Args& a);
py::object create_profile(Args& a);

// column statistics (col_stats.cpp)
py::object get_unique_values(Args& a);
py::object get_unique_values_count(Args& a);
py::object get_col_stats(Args& a);

// data loading (data_loading.cpp)
py::object load(Args& a);
py::object load_from_node(Args& a);
py::object load_from_local(Args& a);

// the worksheet file (worksheet_file.cpp)
py::object replace_home_dir(Args& a);
py::object save_wbk(Args& a);
py::object save_wbk_simple(Args& a);
py::object load_wbk(Args& a);
py::object get_code_friendly_wbk_name(Args& a);

}  // namespace mvl::wbkm
