// DataPipelineInternal: construction, running one step in the pipeline's
// mode, and the class table that puts every member in its place.
#include "runflow_common.hpp"
#include "pipeline_docs.hpp"

namespace mvl::runflow {

// Guards the members that need a worksheet manager. A pipeline made without a frame has None here
// until it is connected, and op puts the caller's name into the error, as in "run_step() needs a
// Worker Node...".
py::object wbkm_of(py::handle self, const char* op) {
  py::object w = self.attr("wbkm");
  if (w.is_none())
    connection_error(std::string(op) +
                     "() needs a Worker Node and none is connected. Call connect_to_existing_node() first");
  return w;
}

// Wraps kind and params in a Step and passes it to the Python-level run_step. record_step is not
// given, so its default of True applies and a successful step is recorded; a failure comes back to
// the caller as the SystemError of run_step.
void run_new_step(py::handle self, const char* kind, py::dict params) {
  py::object step = this_module()("Step")(step_type(kind), params);
  self.attr("run_step")(step);
}

// The text is encoded as UTF-8 first because base64 works on bytes, and the result is decoded back
// to a str of plain ASCII. For example "Hi" becomes the bytes 48 69 in hex and then "SGk=".
py::object b64_text(py::handle t) {
  py::bytes raw = t.attr("encode")("utf-8");
  return imp("base64").attr("b64encode")(raw).attr("decode")("utf-8");
}

// The frame decides the mode: with one, the pipeline is local and ready at once; without one, it
// is bound to node mode and has no worksheet manager until it is connected.
void init(py::handle self, py::handle df, py::handle logger) {
  // A missing or otherwise false logger falls back to the shared one. The borrow takes its own
  // reference, so the attribute keeps the caller's logger alive.
  self.attr("logger") = truthy(logger) ? py::reinterpret_borrow<py::object>(logger)
                                       : this_module()("log_manager_glbl").attr("get_logger")();
  // These attributes are set before the mode is chosen, so they exist in both modes and can be
  // tested for None instead of being absent.
  self.attr("wbkm") = py::none();
  self.attr("active_node_config_dict") = py::none();
  self.attr("create_model_response") = py::none();
  self.attr("_arr_non_gui_udf_code") = py::list();
  // The test is for None and not for truth: an empty frame still makes a local pipeline, and a
  // pandas frame raises when asked for its truth value.
  if (!df.is_none()) {
    self.attr("using_node") = py::bool_(false);
    py::object wbk = this_module()("Worksheet")(py::bool_(false));
    wbk.attr("load_df")(py::arg("df") = df);
    // The manager is stored only after load_df has returned, so if loading raises, wbkm is still
    // None.
    self.attr("wbkm") = this_module()("WorksheetManager")(py::arg("wbk") = wbk);
    // One executor per pipeline: its formula catalogue loads once.
    self.attr(kDpc) = this_module()("WrangleC")();
  } else {
    // Node mode begins before any node is connected. Until then wbkm is None and wbkm_of turns a
    // call to run_step into a ConnectionError. The executor is not created either, since only the
    // local branch of run_step reads it.
    self.attr("using_node") = py::bool_(true);
  }
}

// Runs one step where the data lives, then treats both modes alike: op carries the outcome,
// success goes to the activity log and failure is raised as SystemError.
void run_step(py::handle self, py::handle step, bool record_step) {
  py::object op;
  py::object wbkm = wbkm_of(self, "run_step");
  if (using_node(self)) {
    // The node call takes a list of steps, so the single step is wrapped in one.
    py::list steps;
    steps.append(step);
    op = wbkm.attr("run_step_list_on_node")(py::arg("step_list") = steps);
    // In this branch the step is appended to the local list by hand, and only after success, so a
    // failed step never enters it here. The local branch passes record_step down to the manager
    // instead.
    if (truthy(op.attr("success")) && record_step) wbkm.attr("wbk").attr("step_list").attr("append")(step);
  } else {
    // The pipeline's own executor is handed in on each call, which is what lets its loaded formula
    // catalogue be reused from step to step.
    op = wbkm.attr("run_step")(py::arg("step") = step, py::arg("dpc") = self.attr(kDpc),
                               py::arg("record_step") = py::bool_(record_step));
  }
  if (truthy(op.attr("success"))) {
    // The friendly name is asked for only on success; the early return leaves the rest of the
    // function to failures.
    wbkm.attr("add_sys_log_success")(step.attr("get_friendly_name")());
    return;
  }
  std::string err = text(op.attr("msg"));
  py::object details = op.attr("details");
  // Details go on a line of their own and only when present. With msg "Bad value" and details "row
  // 3" the error reads "Error occurred while running step: Bad value", a line break, then "row 3";
  // with no details there is no trailing line break.
  if (truthy(details)) err += "\n" + text(details);
  system_error("Error occurred while running step: " + err);
}

// Registered as a static method, so it takes the frame itself and needs no pipeline.
py::object get_eng(py::handle df) { return this_module()("MVLEng").attr("get_eng")(df); }

// ---- the class ----

namespace {

// A thin layer over the class builder that gives each row of build_pipeline the same treatment. It
// keeps no state of its own beyond the reference to the builder.
class Table {
 public:
  explicit Table(ClassBuilder& b) : b_(b) {}
  // Every member words its argument errors the same way.
  void method(const std::string& name, std::vector<Param> params, Body body, py::object ret = {}) {
    // The name is used twice, once for the function's definition and once for its place in the
    // class. Params and body are moved into the definition and must not be used after this.
    FuncDef d = b_.def(name, std::move(params), std::move(body));
    d.style = Style::General;
    // The default ret is a null handle and means no annotation. Python's None is a real object and
    // passes this test, which is how run_step gets the return annotation None.
    if (ret) d.return_annotation = std::move(ret);
    b_.func(name, make_func(std::move(d)));
  }
  // Same as method except for the staticmethod wrapper: Python then passes no instance, so the
  // parameter lists of these rows must not begin with "self".
  void static_method(const std::string& name, std::vector<Param> params, Body body, py::object ret = {}) {
    FuncDef d = b_.def(name, std::move(params), std::move(body));
    d.style = Style::General;
    if (ret) d.return_annotation = std::move(ret);
    b_.func(name, staticmethod(make_func(std::move(d))));
  }

 private:
  // Held by reference, so the builder must outlive the table; build_pipeline declares the builder
  // first for that.
  ClassBuilder& b_;
};

}  // namespace

// Builds the Python class: one row per member ties its Python name, parameters and defaults to the
// C++ function that implements it. The classes used as hints and annotations are looked up in g by
// name while the rows run, so they have to be available there before this is called.
py::object build_pipeline(const Globals& g) {
  // Shorthand for a parameter that may be None, such as df, which the constructor can be called
  // without.
  auto none = [](const char* n) { return Param(n).none(); };
  const py::object S = str_type(), L = list_type();
  ClassBuilder b("DataPipelineInternal", kModule);
  Table t(b);
  t.method("__init__", {"self", none("df"), none("logger")}, impl<&init>);
  // The name is written in its mangled form. Python turns __create_auth inside a class body into
  // _DataPipelineInternal__create_auth, but no class body is compiled here, so the prefix must be
  // spelled out. It would have to change along with the class name.
  t.static_method("_DataPipelineInternal__create_auth",
                  {Param("cloud").str(), Param("access_key_id").str(), Param("secret_access_key").str()},
                  impl<&create_auth>, g("CloudAuth"));
  t.static_method("_DataPipelineInternal__get_region", {Param("cloud").str(), Param("region_name").str()},
                  impl<&get_region>, g("CloudRegionDef"));
  t.static_method("_DataPipelineInternal__get_instance_type",
                  {Param("cloud").str(), Param("instance_type_name").str()}, impl<&get_instance_type>,
                  g("CloudInstanceTypeDef"));
  // Reachable as a Python attribute because wait_until_wbk_is_free calls it through self. That
  // caller passes 3 or 60 seconds, so the default of 600 applies only to calls without an
  // argument.
  t.method("_refresh_node_wbk_state", {"self", Param("wait_for_free_sec").def(py::int_(600))},
           impl<&refresh_node_wbk_state>);
  // The True default matters to run_new_step, which passes only the step and relies on it for
  // recording.
  t.method("run_step", {"self", Param("step").hint(g("Step")), Param("record_step").def(py::bool_(true))},
           impl<&run_step>, py::none());
  t.static_method("get_eng", {"df"}, impl<&get_eng>, g("MVLEng"));
  t.method("show_recorded_steps", {"self"}, impl<&show_recorded_steps>);
  // Takes several step numbers in one call through the variable arguments.
  t.method("delete_recorded_steps", {"self", varargs()}, impl<&delete_recorded_steps>);
  t.method("reset_recorded_steps", {"self"}, impl<&reset_recorded_steps>);
  t.method("run_recorded_steps", {"self"}, impl<&run_recorded_steps>);
  t.method("save_wbk",
           {"self", Param("file_path").str(), Param("sampling_method").def(py::str("TOP")),
            Param("sample_size").def(py::int_(1000))},
           impl<&save_wbk>);
  t.method("get_wbk_activity_log", {"self", Param("use_markdown").def(py::bool_(false))},
           impl<&get_wbk_activity_log>, S);
  t.static_method("is_local_moravel_svc_active", {}, impl<&is_local_moravel_svc_active>, bool_type());
  // The dict is positional only here, so it cannot be passed by keyword, whereas
  // connect_to_existing_node accepts the same name as a keyword.
  t.static_method("terminate_node", {Param("active_node_config_dict").dict().posonly()},
                  impl<&terminate_node>);
  t.method("terminate_active_node", {"self"}, impl<&terminate_active_node>);
  t.method("connect_to_existing_node", {"self", Param("active_node_config_dict").dict()},
           impl<&connect_to_existing_node>);
  t.static_method("launch_node", {Param("task_params").dict()}, impl<&launch_node>,
                  g("ActiveNodeConfig"));
  t.static_method("setup_node", {Param("task_params").dict()}, impl<&setup_node>, dict_type());
  t.method("_load_from_node",
           {"self", "conn_conf", none("node_eng_conf"), Param("encoding").def(py::str("utf-8")),
            Param("estimated_row_count").def(py::int_(0)), Param("pool").def(py::bool_(true))},
           impl<&load_from_node>);
  t.method("_save_on_node", {"self", "conn_conf"}, impl<&save_on_node>);
  t.static_method("_read_conn_conf_json", {Param("conn_conf_file").str()}, impl<&read_conn_conf_json>, S);
  // Both sources of the configuration default to None, so the signature itself does not enforce
  // that one of them is given.
  t.method("load",
           {"self", none("conn_conf_file"), none("conn_conf_json"), Param("engine").def(py::str("PANDAS"))},
           impl<&load>);
  // The timeout is in minutes: the default of 600 is ten hours, against five hours for the 300 of
  // build_model.
  t.method("save",
           {"self", none("conn_conf_file"), none("conn_conf_json"), Param("timeout_min").def(py::int_(600))},
           impl<&save>);
  t.method("delete_columns", {"self", "column_list"}, impl<&delete_columns>);
  t.method("rename_column", {"self", Param("from_column_name").str(), Param("to_column_name").str()},
           impl<&rename_column>);
  t.method("change_column_type", {"self", Param("column_name").str(), Param("column_type").str()},
           impl<&change_column_type>);
  t.method("filter", {"self", Param("filter_expression").str()}, impl<&filter>);
  t.method("one_hot", {"self", Param("column_name").str(), Param("column_prefix").str()}, impl<&one_hot>);
  t.method("categorical_map", {"self", Param("column_name").str(), Param("column_suffix").str()},
           impl<&categorical_map>);
  t.method("split_column", {"self", Param("column_name").str(), Param("split_using").str()},
           impl<&split_column>);
  // Bare strings in these lists, such as "column_list", declare required parameters with no type
  // attached, unlike the neighbours that carry .str().
  t.method("handle_missing", {"self", Param("technique").str(), "column_list", Param("custom_value").str()},
           impl<&handle_missing>);
  t.method("sort_column", {"self", "column_list", "ascending"}, impl<&sort_column>);
  t.method("group_by_column", {"self", "columns", Param("aggregation").dict()}, impl<&group_by_column>);
  t.method("update_values",
           {"self", Param("column_name").str(), Param("old_value").str(), Param("new_value").str()},
           impl<&update_values>);
  t.method("run_formula", {"self", Param("new_column_name").str(), Param("formula_expression").str()},
           impl<&run_formula>);
  t.method("register_udf_code", {"self", "udf"}, impl<&register_udf_code>);
  t.method("get_registered_udf_code_list", {"self"}, impl<&get_registered_udf_code_list>, L);
  t.method("run_custom_code", {"self", "custom_function"}, impl<&run_custom_code>);
  t.method("run_custom_sql", {"self", Param("custom_sql").str(), Param("sql_table_name").str()},
           impl<&run_custom_sql>);
  t.static_method("_get_custom_function_code", {Param("custom_function").posonly()},
                  impl<&get_custom_function_code>, S);
  t.method(
      "build_model",
      {"self", none("model_conf_file"), none("model_conf_json"), Param("timeout_min").def(py::int_(300))},
      impl<&build_model>);
  t.method("register_model", {"self"}, impl<&register_model>);
  t.method("find_model", {"self", Param("model_text").str()}, impl<&find_model>);
  t.method("predict",
           {"self", Param("mlflow_model_uri").str(), Param("new_column_name").str(), "column_names"},
           impl<&predict>);
  // Only the two key columns are required. By default this is a left join, and a right-hand column
  // city that clashes with a left-hand one gets the suffix _right.
  t.method(
      "join",
      {"self", Param("left_key_col_name").str(), Param("right_key_col_name").str(), none("conn_conf_file"),
       none("conn_conf_json"), none("right_wbk_name"), Param("join_technique").def(py::str("Left")),
       Param("suffix_for_overlap").def(py::str("_right")), Param("summary_column").def(py::bool_(false))},
      impl<&join>);
  // Registered although its name is private, because get_df_copy looks it up on self; removing the
  // row would break get_df_copy in node mode.
  t.method("_get_df_from_node", {"self"}, impl<&get_df_from_node>);
  t.method("wait_until_wbk_is_free", {"self", Param("timeout_min").def(py::int_(600))},
           impl<&wait_until_wbk_is_free>);
  t.method("get_df_copy", {"self", Param("timeout_min").def(py::int_(600))}, impl<&get_df_copy>);
  t.method("kill_worker", {"self", Param("kill_async").def(py::bool_(false))}, impl<&kill_worker>);
  // Docstrings are attached to the builder by member name, so this has to happen before build()
  // turns the builder into the finished class.
  add_pipeline_docs(b);
  return b.build();
}

}  // namespace mvl::runflow
