// What the pipeline's method families share: small helpers over the host
// objects they pass around. The module's own names are read at call time
// through mvl::this_module(), so a name a test replaces on the module is seen
// at the next call.
#pragma once

#include <mvl/mvl.hpp>
#include <string>

namespace mvl::runflow {

// Dotted name of the Python module, spelled once for the files that include this header.
inline constexpr const char* kModule = "moravelcore.runflow";
// Python stores a private attribute __dpc of class DataPipelineInternal under this mangled name.
// Attribute access from C++ does no mangling, so the full form has to be spelled out, and renaming
// the Python class would change it.
inline constexpr const char* kDpc = "_DataPipelineInternal__dpc";

// Gives a std::string, so host values can be joined into messages with +, as the listing and the
// save error in recorded_steps.cpp do.
inline std::string text(py::handle o) { return mvl::str(o); }
// Fetches the member of StepParam that serves as a key in a step's params. The name is resolved at
// run time, so a misspelt one compiles and raises AttributeError when the call is made.
inline py::object step_param(const char* name) { return this_module()("StepParam").attr(name); }
// Same lookup on StepType, with the same late failure for an unknown name.
inline py::object step_type(const char* name) { return this_module()("StepType").attr(name); }
// Read from the pipeline at the time of the call and judged by truthiness, so the attribute need
// not be a real bool. save_wbk uses it to decide whether rows must be fetched first.
inline bool using_node(py::handle self) { return truthy(self.attr("using_node")); }
// Text and newline go out in one write_stdout call.
inline void println(const std::string& s) { write_stdout(s + "\n"); }
// Being noreturn, it can end a branch of a function that returns a value. ConnectionError derives
// from OSError in Python, so a handler for OSError catches it as well.
[[noreturn]] inline void connection_error(std::string_view m) { raise(PyExc_ConnectionError, m); }

// The worksheet manager; in node mode it exists only once a node is bound.
py::object wbkm_of(py::handle self, const char* op);
// Step(kind, params) run and recorded through the pipeline's run_step.
void run_new_step(py::handle self, const char* kind, py::dict params);
// base64 text of the UTF-8 bytes of a text.
py::object b64_text(py::handle text);

// ---- member bodies, one family a file; the class table is in pipeline.cpp ----

// pipeline.cpp
void init(py::handle self, py::handle df, py::handle logger);
// record_step is a plain bool here, not a Python object; run_recorded_steps passes false to replay
// without recording.
void run_step(py::handle self, py::handle step, bool record_step);
// Takes the data frame itself and no pipeline, so it can be called before one is set up.
py::object get_eng(py::handle df);

// node_state.cpp
py::object refresh_node_wbk_state(py::handle self, py::handle wait_for_free_sec);
void wait_until_wbk_is_free(py::handle self, py::handle timeout_min);
py::object get_df_from_node(py::handle self);
py::object get_df_copy(py::handle self, py::handle timeout_min);

// recorded_steps.cpp
void show_recorded_steps(py::handle self);
// Takes Args instead of fixed parameters because the caller may give a varying number of step
// numbers.
void delete_recorded_steps(py::handle self, Args& a);  // *step_numbers
void reset_recorded_steps(py::handle self);
void run_recorded_steps(py::handle self);
void save_wbk(py::handle self, py::handle file_path, py::handle sampling_method, py::handle sample_size);
py::object get_wbk_activity_log(py::handle self, py::handle use_markdown);

// step_builders.cpp
void delete_columns(py::handle self, py::handle column_list);
// The py::handle parameters in these declarations are borrowed: they hold no reference of their
// own, so the caller must keep the objects alive until the call returns.
void rename_column(py::handle self, py::handle from_column_name, py::handle to_column_name);
void change_column_type(py::handle self, py::handle column_name, py::handle column_type);
void filter(py::handle self, py::handle filter_expression);
void one_hot(py::handle self, py::handle column_name, py::handle column_prefix);
void categorical_map(py::handle self, py::handle column_name, py::handle column_suffix);
void split_column(py::handle self, py::handle column_name, py::handle split_using);
void handle_missing(py::handle self, py::handle technique, py::handle column_list, py::handle custom_value);
void sort_column(py::handle self, py::handle column_list, py::handle ascending);
void group_by_column(py::handle self, py::handle columns, py::handle aggregation);
void update_values(py::handle self, py::handle column_name, py::handle old_value, py::handle new_value);
void run_formula(py::handle self, py::handle new_column_name, py::handle formula_expression);
// conn_conf_json is an owning py::object passed by value, because the body may replace it with
// what it reads from conn_conf_file. The caller's own variable is not changed by that.
void join(py::handle self, py::handle left_key_col_name, py::handle right_key_col_name,
          py::handle conn_conf_file, py::object conn_conf_json, py::handle right_wbk_name,
          py::handle join_technique, py::handle suffix_for_overlap, py::handle summary_column);

// custom_code.cpp
void register_udf_code(py::handle self, py::handle udf);
py::object get_registered_udf_code_list(py::handle self);
void run_custom_code(py::handle self, py::handle custom_function);
void run_custom_sql(py::handle self, py::handle custom_sql, py::handle sql_table_name);
// Works on the function object alone, unlike its neighbours, which take the pipeline as self.
py::object get_custom_function_code(py::handle custom_function);

// conn_conf.cpp
py::object read_conn_conf_json(py::handle conn_conf_file);
void load(py::handle self, py::handle conn_conf_file, py::handle conn_conf_json, py::handle engine);
void save(py::handle self, py::handle conn_conf_file, py::handle conn_conf_json, py::handle timeout_min);
void load_from_node(py::handle self, py::handle conn_conf, py::handle node_eng_conf, py::handle encoding,
                    py::handle estimated_row_count, py::handle pool);
void save_on_node(py::handle self, py::handle conn_conf);

// node_setup.cpp
py::object create_auth(py::handle cloud, py::handle access_key_id, py::handle secret_access_key);
py::object get_region(py::handle cloud, py::handle region_name);
py::object get_instance_type(py::handle cloud, py::handle instance_type_name);
py::object is_local_moravel_svc_active();
py::object launch_node(py::handle task_params);
py::object setup_node(py::handle task_params);
// Takes the node's config dict and no pipeline, whereas terminate_active_node below starts from a
// pipeline.
void terminate_node(py::handle active_node_config_dict);
void terminate_active_node(py::handle self);
void connect_to_existing_node(py::handle self, py::handle active_node_config_dict);
void kill_worker(py::handle self, py::handle kill_async);

// models.cpp
py::object build_model(py::handle self, py::handle model_conf_file, py::object model_conf_json,
                       py::handle timeout_min);
void register_model(py::handle self);
py::object find_model(py::handle self, py::handle model_text);
void predict(py::handle self, py::handle mlflow_model_uri, py::handle new_column_name,
             py::handle column_names);

}  // namespace mvl::runflow
