// The docstrings of the data pipeline's public members.
#include "pipeline_docs.hpp"

namespace mvl::runflow {

namespace {

// One row of the docstring table. Both pointers refer to string literals, which live as long as
// the program, so a row owns nothing and needs no cleanup, and the table can be a compile-time
// constant.
struct PipelineDoc {
  // The Python name under which build_pipeline registers the member, spelled exactly the same. The
  // link between the two is this string alone, so a member renamed there must be renamed here too;
  // the compiler cannot notice a mismatch.
  const char* name;
  // The whole docstring as one literal. Adjacent pieces are joined by the compiler with nothing
  // between them, so a line ends only where a \n is written. A piece without one continues on the
  // same line, as in the run_step example, where the long call is split before "town" only to keep
  // the source narrow.
  const char* doc;
};

// Every step builder records one step through run_step.
#define MVL_STEP " Runs it (locally or on the node) and records it; raises SystemError when it fails."

// There is one row for each member of build_pipeline whose name has no leading underscore; the
// private helpers have none, and construction is described in the class docstring. Rows follow the
// order of the class table for easy comparison, though they are matched by name. MVL_STEP begins
// with a space because it continues the sentence before it, and has no line break, so a row using
// it adds "\n" before "Example:". The texts repeat defaults, limits and error wording defined in
// code elsewhere, so a change of behaviour there needs a matching edit here.
constexpr PipelineDoc kPipelineDocs[] = {
    {"run_step",
     "Runs one step on the pipeline's data (on this machine, or on the node's worksheet when bound to a\n"
     "node) and, with record_step, records it. Raises SystemError \"Error occurred while running step: ...\"\n"
     "when it fails, and ConnectionError when the pipeline has no worksheet (no data and no node).\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]}))\n"
     "    dp.run_step(Step(StepType.RENAME_COLUMN, {\"FROM_COLUMN_NAME\": \"city\", \"TO_COLUMN_NAME\": "
     "\"town\"}))\n"
     "    dp.get_df_copy().columns.tolist()  # ['town']"},
    {"get_eng",
     "The engine (MVLEng) of a data frame.\n"
     "Example:\n"
     "    DataPipelineInternal.get_eng(pd.DataFrame({\"a\": [1]}))  # MVLEng.PANDAS"},
    {"show_recorded_steps",
     "Prints the recorded steps, numbered from 1, one description a line.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"a\": [1], \"b\": [2]}))\n"
     "    dp.rename_column(\"a\", \"x\")\n"
     "    dp.sort_column([\"b\"], [False])\n"
     "    dp.show_recorded_steps()  # prints 1) Rename column a to x, then 2) Sort b Descending"},
    {"delete_recorded_steps",
     "Removes the recorded steps of the given numbers (from 1, as show_recorded_steps prints them); the\n"
     "data stays as it is. Raises AttributeError for a number out of range.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"a\": [1], \"b\": [2]}))\n"
     "    dp.rename_column(\"a\", \"x\")\n"
     "    dp.delete_columns([\"b\"])\n"
     "    dp.delete_recorded_steps(2)\n"
     "    dp.show_recorded_steps()  # prints 1) Rename column a to x\n"
     "    dp.get_df_copy().columns.tolist()  # ['x']"},
    {"reset_recorded_steps",
     "Starts a new, empty worksheet: the recorded steps and the data are dropped.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"a\": [1]}))\n"
     "    dp.rename_column(\"a\", \"x\")\n"
     "    dp.reset_recorded_steps()\n"
     "    dp.wbkm.wbk.step_list, dp.get_df_copy().shape  # ([], (0, 0))"},
    {"run_recorded_steps",
     "Runs the recorded steps again on the present data, without recording them again.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"spend\": [1, 2]}))\n"
     "    dp.run_formula(\"double\", \"col[spend] * 2\")\n"
     "    dp.run_recorded_steps()\n"
     "    dp.get_df_copy()[\"double\"].tolist()  # [2, 4]"},
    {"save_wbk",
     "Saves the worksheet (steps, activity log and a sample of sampling_method and sample_size) to the\n"
     "worksheet file file_path. Raises SystemError when it cannot be written.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.read_csv(\"data/customers.csv\"))\n"
     "    dp.filter(\"col[spend] > 1000\")\n"
     "    dp.save_wbk(\"big.mvl\")\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_wbk(DiskFileConnConf(file_path=\"big.mvl\")).success  # True\n"
     "    [s.step_type for s in mgr.wbk.step_list], mgr.wbk.row_count  # ([StepType.RUN_FILTER], 1000)"},
    {"get_wbk_activity_log", "The activity log as text (Markdown with use_markdown).\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"a\": [1]}))\n"
     "    dp.rename_column(\"a\", \"b\")\n"
     "    dp.get_wbk_activity_log().endswith(\" : Rename column a to b\\n\\n\")  # True"},
    {"is_local_moravel_svc_active",
     "True when the local Worker Node container (localhost) answers a ping. A refused connection is tried\n"
     "again BaseDef.RETRY_AFTER_CONNECTION_REFUSED times (3), RETRY_SEC_AFTER_CONNECTION_REFUSED (1 s) "
     "apart,\n"
     "so with nothing listening the answer False takes about 3 seconds; a listener that accepts has 2\n"
     "seconds to answer.\n"
     "Example:\n"
     "    DataPipelineInternal.is_local_moravel_svc_active()  # False"},
    {"terminate_node",
     "Terminates the EC2 node of active_node_config_dict (as setup_node returns it) and deletes its\n"
     "temporary key pair; the local container is left running.\n"
     "Example:\n"
     "    node = CloudManager().list_instances(region, auth, \"ann\")[0]\n"
     "    DataPipelineInternal.terminate_node(ActiveNodeConfig(node=node, auth=auth).to_dict())\n"
     "    CloudManager().list_instances(region, auth, \"ann\")[0].state  # NodeState.TERMINATED"},
    {"terminate_active_node",
     "Terminates the node the pipeline is connected to. Raises AttributeError when it has none.\n"
     "Example:\n"
     "    try:\n"
     "        DataPipelineInternal(pd.DataFrame({\"a\": [1]})).terminate_active_node()\n"
     "    except AttributeError as e:\n"
     "        print(e)"},
    {"connect_to_existing_node",
     "Binds the pipeline to the node of active_node_config_dict (as setup_node returns it): load, the steps\n"
     "and save then run there.\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    dp.load(conn_conf_file=\"sales.conn\")\n"
     "    dp.filter(\"col[spend] > 1000\")  # runs on the node's worksheet"},
    {"launch_node",
     "Launches an EC2 node from task_params (cloud, region_name, instance_type, disk_size, user_name,\n"
     "access_key_id, secret_access_key) and waits until it answers. Returns its ActiveNodeConfig; raises\n"
     "SystemError \"Couldn't launch node. ...\" when the launch fails.\n"
     "Example:\n"
     "    active = DataPipelineInternal.launch_node({\"region_name\": \"us-east-1\", \"instance_type\": "
     "\"t3.micro\", \"disk_size\": 40, \"user_name\": \"ann\", \"access_key_id\": key_id, "
     "\"secret_access_key\": secret})\n"
     "    active.node.ready  # True"},
    {"setup_node",
     "A Worker Node for a task: with \"try_local_svc\": True in task_params the local container when it\n"
     "answers, else a new EC2 node (launch_node). Returns the node's configuration as a dict.\n"
     "Example:\n"
     "    task_params = {\"try_local_svc\": True, \"region_name\": \"us-east-1\", \"instance_type\": "
     "\"t3.micro\", \"disk_size\": 40, \"user_name\": \"ann\", \"access_key_id\": key_id, "
     "\"secret_access_key\": secret}\n"
     "    active = DataPipelineInternal.setup_node(task_params)  # the local container when it answers, "
     "else a new EC2 node\n"
     "    DataPipelineInternal.terminate_node(active)  # the EC2 node ends; the local container keeps "
     "running"},
    {"load",
     "Loads the node's data from a connection configuration, given as a .conn file (conn_conf_file, looked\n"
     "for beside the calling script too) or as its JSON (conn_conf_json), on the node's engine engine\n"
     "(AUTO, PANDAS, DASK, SPARK, RAPIDS, RAPIDS_DASK, any case). Needs a node (ConnectionError otherwise);\n"
     "raises SystemError when the load fails.\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    dp.load(conn_conf_file=\"sales.conn\", engine=\"DASK\")\n"
     "    dp.get_df_copy().shape  # the whole table, once the node has loaded it"},
    {"save",
     "Has the node write its present data to the target of conn_conf_file or conn_conf_json, waiting up to\n"
     "timeout_min minutes for it to be free. Raises SystemError when the node cannot save.\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    dp.load(conn_conf_file=\"sales.conn\")\n"
     "    dp.run_formula(\"with_tax\", \"col[spend] * 1.2\")\n"
     "    dp.save(conn_conf_file=\"sales_out.conn\", timeout_min=30)"},
    {"delete_columns",
     "Records a DELETE_COLUMNS step removing the columns of column_list." MVL_STEP
     "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"name\": [\"Ann\"], \"age\": [40], \"spend\": [9.5]}))\n"
     "    dp.delete_columns([\"age\", \"spend\"])\n"
     "    dp.get_df_copy().columns.tolist()  # ['name']"},
    {"rename_column",
     "Records a RENAME_COLUMN step from from_column_name to to_column_name." MVL_STEP
     "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"spend\": [9.5]}))\n"
     "    dp.rename_column(\"spend\", \"total_spend\")\n"
     "    dp.get_df_copy().columns.tolist()  # ['total_spend']"},
    {"change_column_type",
     "Records a CHANGE_COLUMN_TYPE step converting column_name to column_type (\"Text\", \"Integer\",\n"
     "\"Decimal\", \"Date Time\", \"Boolean\"...)." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"signup_date\": [\"2021-08-03\", \"2023-08-14\"]}))\n"
     "    dp.change_column_type(\"signup_date\", \"Date Time\")\n"
     "    dp.run_formula(\"year\", \"YEAR(col[signup_date])\")\n"
     "    dp.get_df_copy()[\"year\"].tolist()  # [2021, 2023]"},
    {"filter",
     "Records a RUN_FILTER step keeping the rows for which filter_expression holds." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.read_csv(\"data/customers.csv\"))\n"
     "    dp.filter(\"col[city] == 'Lima' and col[spend] > 1000\")\n"
     "    len(dp.get_df_copy())  # 136"},
    {"one_hot",
     "Records a ONE_HOT step encoding column_name into <column_prefix>_<value> columns." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"segment\": [\"Retail\", \"Business\", \"Retail\"]}))\n"
     "    dp.one_hot(\"segment\", \"is\")\n"
     "    dp.get_df_copy().columns.tolist()  # ['segment', 'is_Business', 'is_Retail']"},
    {"categorical_map",
     "Records a CATEGORICAL_MAP step numbering column_name's values into <column>_<suffix>." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"city\": [\"Oslo\", \"Lima\", \"Oslo\"]}))\n"
     "    dp.categorical_map(\"city\", \"code\")\n"
     "    dp.get_df_copy()[\"city_code\"].tolist()  # [1, 2, 1]"},
    {"split_column",
     "Records a SPLIT_COLUMN step splitting column_name at split_using." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"name\": [\"Chloe Tanaka\", \"Sven Petrov\"]}))\n"
     "    dp.split_column(\"name\", \" \")\n"
     "    dp.get_df_copy().columns.tolist()  # ['name', 'name_1', 'name_2']"},
    {"handle_missing",
     "Records a HANDLE_MISSING step: technique \"delete\", \"custom\" (fills custom_value), \"minimum\",\n"
     "\"average\", \"maximum\" or \"polynomial\", over column_list (all columns when empty)." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"age\": [20.0, None, 40.0]}))\n"
     "    dp.handle_missing(\"average\", [\"age\"], \"\")\n"
     "    dp.get_df_copy()[\"age\"].tolist()  # [20.0, 30.0, 40.0]"},
    {"sort_column",
     "Records a SORT step by column_list, ascending: one bool per column." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"city\": [\"Oslo\", \"Lima\", \"Oslo\"], \"spend\": [1, "
     "2, 3]}))\n"
     "    dp.sort_column([\"city\", \"spend\"], [True, False])\n"
     "    dp.get_df_copy().values.tolist()  # [['Lima', 2], ['Oslo', 3], ['Oslo', 1]]"},
    {"group_by_column",
     "Records a GROUP_BY step grouping by columns, aggregation mapping columns to lists of aggregation names\n"
     "(\"sum\", \"mean\", \"count\"...)." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"city\": [\"Oslo\", \"Lima\", \"Oslo\"], \"spend\": [1, "
     "2, 3]}))\n"
     "    dp.group_by_column([\"city\"], {\"spend\": [\"sum\", \"count\"]})\n"
     "    dp.get_df_copy().values.tolist()  # [['Lima', 2, 1], ['Oslo', 4, 2]]"},
    {"update_values",
     "Records an UPDATE_VALUES step replacing old_value with new_value in column_name." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]}))\n"
     "    dp.update_values(\"city\", \"Lima\", \"Lima, Peru\")\n"
     "    dp.get_df_copy()[\"city\"].tolist()  # ['Lima, Peru', 'Oslo']"},
    {"run_formula",
     "Records a RUN_FORMULA step computing new_column_name from formula_expression, with the UDFs registered\n"
     "with register_udf_code." MVL_STEP
     "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]}))\n"
     "    dp.run_formula(\"code\", \"UPPER(LEFT(col[city], 3))\")\n"
     "    dp.get_df_copy()[\"code\"].tolist()  # ['LIM', 'OSL']"},
    {"register_udf_code",
     "Registers a Python function as a UDF the pipeline's formulas may call (its source is kept). Raises\n"
     "AttributeError when udf is not callable, and the host's OSError when its source cannot be found.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"spend\": [50, 150]}))\n"
     "    def udf_double(x):\n"
     "        return 2 * x\n"
     "    dp.register_udf_code(udf_double)\n"
     "    dp.run_formula(\"double\", \"udf_double(col[spend])\")\n"
     "    dp.get_df_copy()[\"double\"].tolist()  # [100, 300]"},
    {"get_registered_udf_code_list",
     "The sources of the registered UDFs, in order.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"a\": [1]}))\n"
     "    dp.get_registered_udf_code_list()  # []"},
    {"run_custom_code",
     "Records a RUN_CODE step running custom_function (its source) on the data frame; nothing when the\n"
     "function has no source. The function takes the data frame and returns the new one." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"spend\": [50, 150]}))\n"
     "    def add_tax(df):\n"
     "        df[\"with_tax\"] = df[\"spend\"] * 1.2\n"
     "        return df\n"
     "    dp.run_custom_code(add_tax)\n"
     "    dp.get_df_copy()[\"with_tax\"].tolist()  # [60.0, 180.0]\n"
     "    dp.show_recorded_steps()  # prints 1) Run custom code add_tax()"},
    {"run_custom_sql",
     "Records a NODE_RUN_SQL step running custom_sql on the node, the data named sql_table_name." MVL_STEP
     "\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    dp.load(conn_conf_file=\"sales.conn\")\n"
     "    dp.run_custom_sql(\"SELECT city, SUM(spend) AS spend FROM sales GROUP BY city\", \"sales\")\n"
     "    dp.get_df_copy().columns.tolist()  # ['city', 'spend']"},
    {"build_model",
     "Builds an AI/ML model on the node from a model configuration (model_conf_file or model_conf_json),\n"
     "waiting up to timeout_min minutes, and returns its model configuration with the scores. Raises\n"
     "SystemError when the build fails, TimeoutError when it does not finish in time.\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    dp.load(conn_conf_file=\"customers.conn\")\n"
     "    built = dp.build_model(model_conf_file=\"churn.json\", timeout_min=60)\n"
     "    dp.register_model()"},
    {"register_model",
     "Registers the model the last build_model made in the MLflow store the build used. Raises SystemError\n"
     "when there is no completed, error-free build.\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    dp.load(conn_conf_file=\"customers.conn\")\n"
     "    dp.build_model(model_conf_json='{\"model_name\": \"churn\"}')\n"
     "    dp.register_model()\n"
     "    dp.find_model(\"churn\")  # the registered models it finds"},
    {"find_model",
     "The registered models whose search matches model_text (at most 100), or None on failure.\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    found = dp.find_model(\"churn\")"},
    {"predict",
     "Records a NODE_PREDICT step predicting new_column_name from column_names with the MLflow model\n"
     "mlflow_model_uri." MVL_STEP "\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    dp.load(conn_conf_file=\"customers.conn\")\n"
     "    dp.predict(\"models:/churn/1\", \"churn_risk\", [\"age\", \"spend\"])"},
    {"join",
     "Records a JOIN step with the data of conn_conf_file or conn_conf_json, matching left_key_col_name with\n"
     "right_key_col_name by join_technique (\"Left\", \"Right\", \"Inner\", \"Outer\", \"Cross\"); clashing\n"
     "right-hand names get suffix_for_overlap; summary_column adds the side each row came from." MVL_STEP
     "\n"
     "Example:\n"
     "    dp = DataPipelineInternal()\n"
     "    dp.connect_to_existing_node(DataPipelineInternal.setup_node(task_params))\n"
     "    dp.load(conn_conf_file=\"customers.conn\")\n"
     "    dp.join(\"customer_id\", \"customer_id\", conn_conf_file=\"orders.conn\", join_technique=\"Inner\")"},
    {"wait_until_wbk_is_free",
     "Bound to a node, waits until the node's worksheet has run its steps (printing a line while it is busy).\n"
     "Raises TimeoutError after timeout_min minutes; returns at once on this machine.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"a\": [1]}))\n"
     "    dp.wait_until_wbk_is_free(timeout_min=1)  # None"},
    {"get_df_copy",
     "A copy of the present data: the local frame, or the node's whole table once its steps have run\n"
     "(waiting up to timeout_min minutes).\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"a\": [1, 2]}))\n"
     "    copy = dp.get_df_copy()\n"
     "    copy.loc[0, \"a\"] = 99\n"
     "    dp.get_df_copy()[\"a\"].tolist()  # [1, 2]"},
    {"kill_worker",
     "Ends the pipeline's worker on its node, which frees the table it holds; logs a warning when there is\n"
     "none. With kill_async it returns before the node has ended it.\n"
     "Example:\n"
     "    dp = DataPipelineInternal(pd.DataFrame({\"a\": [1]}))\n"
     "    dp.kill_worker()  # no node: a warning is logged and nothing ends"},
};

#undef MVL_STEP

}  // namespace

// Fills in the docstrings of a class still being built: first the class itself, then its members
// from the table. It only writes to the builder it is given and keeps no reference to it.
// build_pipeline calls it once its rows are in place and just before build().
void add_pipeline_docs(mvl::ClassBuilder& b) {
  // This text also stands in for a docstring of __init__, which has no row in the table, so both
  // ways to construct a pipeline are described here. The example can be followed by hand: of 50,
  // 150 and 250 the filter keeps the two above 100, and times 1.2 they give 180.0 and 300.0. Keep
  // the numbers in step if the example is changed.
  b.doc(
      "The data pipeline of scripts and tasks: records steps on a local data frame\n"
      "(DataPipelineInternal(df)) or, bound to a Worker Node (no frame, then connect_to_existing_node), on\n"
      "the node's worksheet. Each step method runs its step at once and records it.\n"
      "Example:\n"
      "    dp = DataPipelineInternal(pd.DataFrame({\"spend\": [50, 150, 250]}))\n"
      "    dp.filter(\"col[spend] > 100\")\n"
      "    dp.run_formula(\"with_tax\", \"ROUND(col[spend] * 1.2, 2)\")\n"
      "    dp.get_df_copy()[\"with_tax\"].tolist()  # [180.0, 300.0]");
  // A new public method needs only a row in the table, as this loop passes on every entry. Rows
  // are taken by reference and only their pointers are handed over. A method registered without a
  // row gets no text from here.
  for (const PipelineDoc& d : kPipelineDocs) b.member_doc(d.name, d.doc);
}

}  // namespace mvl::runflow
