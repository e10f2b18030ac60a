// What the pipeline's method families share: the module's namespace, read at
// call time, and small helpers over the host objects they pass around.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::runflow {

// The module's globals, as a function's globals would be: a name a test
// replaces on the module is seen at the next call.
const Globals& g();
void set_globals(py::module_& m);

inline constexpr const char* kModule = "moravelcore.runflow";
inline constexpr const char* kDpc = "_DataPipelineInternal__dpc";

inline std::string text(py::handle o) { return mvl::str(o); }
inline py::object step_param(const char* name) { return g()("StepParam").attr(name); }
inline py::object step_type(const char* name) { return g()("StepType").attr(name); }
inline bool using_node(py::handle self) { return truthy(self.attr("using_node")); }
inline void println(const std::string& s) { write_stdout(s + "\n"); }
[[noreturn]] inline void connection_error(std::string_view m) { raise(PyExc_ConnectionError, m); }

// The worksheet manager; in node mode it exists only once a node is bound.
py::object wbkm_of(py::handle self, const char* op);
// Step(kind, params) run and recorded through the pipeline's run_step.
void run_new_step(py::handle self, const char* kind, py::dict params);
// base64 text of the UTF-8 bytes of a text.
py::object b64_text(py::handle text);

// ---- member bodies, one family a file; the class table is in pipeline.cpp ----

// pipeline.cpp
py::object init(Args& a);
py::object run_step(Args& a);
py::object get_eng(Args& a);

// node_state.cpp
py::object refresh_node_wbk_state(Args& a);
py::object wait_until_wbk_is_free(Args& a);
py::object get_df_from_node(Args& a);
py::object get_df_copy(Args& a);

// recorded_steps.cpp
py::object show_recorded_steps(Args& a);
py::object delete_recorded_steps(Args& a);
py::object reset_recorded_steps(Args& a);
py::object run_recorded_steps(Args& a);
py::object save_wbk(Args& a);
py::object get_wbk_activity_log(Args& a);

// step_builders.cpp
py::object delete_columns(Args& a);
py::object rename_column(Args& a);
py::object change_column_type(Args& a);
py::object filter(Args& a);
py::object one_hot(Args& a);
py::object categorical_map(Args& a);
py::object split_column(Args& a);
py::object handle_missing(Args& a);
py::object sort_column(Args& a);
py::object group_by_column(Args& a);
py::object update_values(Args& a);
py::object run_formula(Args& a);
py::object join(Args& a);

// custom_code.cpp
py::object register_udf_code(Args& a);
py::object get_registered_udf_code_list(Args& a);
py::object run_custom_code(Args& a);
py::object run_custom_sql(Args& a);
py::object get_custom_function_code(Args& a);

// conn_conf.cpp
py::object read_conn_conf_json(Args& a);
py::object load(Args& a);
py::object save(Args& a);
py::object load_from_node(Args& a);
py::object save_on_node(Args& a);

// node_setup.cpp
py::object create_auth(Args& a);
py::object get_region(Args& a);
py::object get_instance_type(Args& a);
py::object is_local_moravel_svc_active(Args& a);
py::object launch_node(Args& a);
py::object setup_node(Args& a);
py::object terminate_node(Args& a);
py::object terminate_active_node(Args& a);
py::object connect_to_existing_node(Args& a);
py::object kill_worker(Args& a);

// models.cpp
py::object build_model(Args& a);
py::object register_model(Args& a);
py::object find_model(Args& a);
py::object predict(Args& a);

}  // namespace mvl::runflow
