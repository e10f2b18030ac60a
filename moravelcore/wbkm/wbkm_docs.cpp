// The docstrings of the worksheet manager's public members.
#include "wbkm_docs.hpp"

namespace mvl::wbkm {

namespace {

// One row of the docstring table: a member's name and its text. It is a plain aggregate, so the
// rows below can be written as {name, doc} in that order and the whole table can be a compile-time
// constant. Both fields are const char*, so swapping them would still compile and would pass the
// text as the name. They point at string literals, which live as long as the loaded module;
// nothing is allocated, copied or freed here.
struct WbkmDoc {
  // The name as Python callers write it, which is not always the name of the C++ body. The row
  // "delete" belongs to delete_, since delete is a C++ keyword, and
  // "has_others_comment_in_activities" belongs to has_others_comment. When a member is renamed,
  // its row has to follow the Python name, because the string is the only link between the text
  // and the member: the compiler does not compare it with anything.
  const char* name;
  // The docstring, written as adjacent literals that the compiler joins into one string. Only a \n
  // inside a piece ends a line: "# ['Sort spend " followed by "Ascending']" reads as one line,
  // since the first piece has none. A comma between two pieces would start a third initializer,
  // which the two-field struct refuses to compile. Quotes inside the Python examples need a
  // backslash, and a \n that the reader should see as two characters is written \\n, as in 'Cities
  // checked\\nDetails: 3 cities'.
  const char* doc;
};

// The results after # depend on the code, so a change of behaviour has to be carried into them. In
// reorder_col_view_index the indexes 0, 5, 2 rank as a, c, b, so b gets 2 and c gets 1. In
// run_step_list the step on "nope" fails, then the filter keeps 150 and 250 of the three values:
// [False, True] and 2 rows. In reset_steps the list goes from 2 steps to 1, because only steps
// that is_load_step accepts are kept. The success text of run_step can also be followed by the
// executor's notes, each after ". ".
constexpr WbkmDoc kWbkmDocs[] = {
    {"create_worksheet",
     "A new, empty Worksheet with every default.\n"
     "Example:\n"
     "    wbk = WorksheetManager.create_worksheet()\n"
     "    wbk.step_list, wbk.activity_log_list, wbk.keep_original_df  # ([], [], True)"},
    {"delete",
     "Releases the worksheet's working and original data frames.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"a\": [1, 2]}))\n"
     "    mgr.delete()\n"
     "    \"df\" in vars(mgr.wbk), \"original_df\" in vars(mgr.wbk)  # (False, False)"},
    {"load_df",
     "Hands df (and load_step) to the worksheet's load_df, which makes df its data. Writes no activity\n"
     "entry.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]}))\n"
     "    mgr.wbk.df[\"city\"].tolist(), mgr.wbk.activity_log_list  # (['Lima', 'Oslo'], [])"},
    {"update_df",
     "Replaces the worksheet's working data with df, leaving the original and the steps alone; None fails\n"
     "the host assertion.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"a\": [1, 2, 3]}))\n"
     "    mgr.update_df(pd.DataFrame({\"a\": [9]}))\n"
     "    mgr.wbk.df[\"a\"].tolist(), mgr.wbk.original_df[\"a\"].tolist()  # ([9], [1, 2, 3])"},
    {"update_steps",
     "Replaces the worksheet's step list with new_step_list.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.update_steps([Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"spend\"]})])\n"
     "    [s.get_friendly_name() for s in mgr.wbk.step_list]  # ['Sort spend Ascending']"},
    {"reset_col_view_stat_list",
     "Builds the per-column view statistics the App shows afresh, one per column in the columns' order:\n"
     "what was set (widths, hidden and selected columns) is forgotten.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"a\": [1], \"b\": [2]}))\n"
     "    mgr.refresh_col_view_stat()\n"
     "    mgr.wbk.col_view_stat_list[0].width = 200\n"
     "    mgr.reset_col_view_stat_list()\n"
     "    [(v.col_name, v.width) for v in mgr.wbk.col_view_stat_list]  # [('a', -1), ('b', -1)]"},
    {"refresh_col_view_stat",
     "Brings the per-column view statistics in line with the present columns.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"a\": [1], \"b\": [2]}))\n"
     "    mgr.refresh_col_view_stat()\n"
     "    mgr.wbk.col_view_stat_list[1].width = 200\n"
     "    mgr.update_df(pd.DataFrame({\"b\": [2], \"c\": [3]}))\n"
     "    mgr.refresh_col_view_stat()\n"
     "    views = mgr.wbk.col_view_stat_list\n"
     "    [(v.col_name, v.view_index, v.width) for v in views]  # [('b', 0, 200), ('c', 1, -1)]"},
    {"reorder_col_view_index",
     "Makes the view indexes of the per-column view statistics consecutive again (0 to n-1), keeping\n"
     "their order.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.wbk.col_view_stat_list = [ColViewStat(\"a\", 0), ColViewStat(\"b\", 5), ColViewStat(\"c\", "
     "2)]\n"
     "    mgr.reorder_col_view_index()\n"
     "    [(c.col_name, c.view_index) for c in mgr.wbk.col_view_stat_list]  # [('a', 0), ('b', 2), ('c', "
     "1)]"},
    {"has_others_comment_in_activities",
     "True when the activity log holds a comment of a user other than the current one.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.add_comment(\"Checked the cities\")\n"
     "    mgr.has_others_comment_in_activities  # False\n"
     "    mgr.wbk.activity_log_list[-1].activity_username = \"someone else\"\n"
     "    mgr.has_others_comment_in_activities  # True"},
    {"add_sys_log_loading_success",
     "Appends a successful loading entry with this text to the activity log.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.add_sys_log_loading_success(\"Loaded customers.csv\")\n"
     "    entry = mgr.wbk.activity_log_list[-1]\n"
     "    entry.activity_text, entry.activity_state.value  # ('Loaded customers.csv', 'SUCCESSFUL')"},
    {"add_sys_log_success",
     "Appends a successful system entry with this text to the activity log.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.add_sys_log_success(\"Cities checked\")\n"
     "    entry = mgr.wbk.activity_log_list[-1]\n"
     "    entry.activity_text, entry.activity_state.value  # ('Cities checked', 'SUCCESSFUL')"},
    {"add_sys_log_err",
     "Appends an error entry with this text to the activity log.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.add_sys_log_err(\"Prices missing\")\n"
     "    entry = mgr.wbk.activity_log_list[-1]\n"
     "    entry.activity_text, entry.activity_state.value  # ('Prices missing', 'ERROR')"},
    {"add_comment", "Appends the current user's comment to the activity log.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.add_comment(\"Checked the cities\")\n"
     "    entry = mgr.wbk.activity_log_list[-1]\n"
     "    entry.activity_text, entry.is_comment  # ('Checked the cities', True)"},
    {"success",
     "Logs msg (and details, when given) as a successful activity and returns OPResult(success=True, msg,\n"
     "details).\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    r = mgr.success(\"Cities checked\", \"3 cities\")\n"
     "    r.success, r.msg, r.details  # (True, 'Cities checked', '3 cities')\n"
     "    mgr.wbk.activity_log_list[-1].activity_text  # 'Cities checked\\nDetails: 3 cities'"},
    {"error",
     "Logs msg (and details, when given) as an error activity and returns OPResult(error=True, msg, details).\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    r = mgr.error(\"Prices missing\")\n"
     "    r.error, r.msg  # (True, 'Prices missing')\n"
     "    mgr.wbk.activity_log_list[-1].activity_state.value  # 'ERROR'"},
    {"run_step",
     "Runs one step on the worksheet's data on this machine, with dpc (a WrangleC; a new one when None).\n"
     "The result becomes the worksheet's data, and the step is recorded when record_step is true.\n"
     "Returns an OPResult: success with \"<step> completed in <s> seconds\", or an error naming the step\n"
     "and the failure, with the traceback in details; the worksheet's data is then unchanged. Never raises.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"spend\": [50, 150]}))\n"
     "    tax = Step(StepType.RUN_FORMULA,\n"
     "               {StepParam.NEW_COLUMN_NAME: \"tax\", StepParam.FORMULA_EXPRESSION: \"col[spend] * "
     "0.2\"})\n"
     "    mgr.run_step(tax).success  # True\n"
     "    mgr.wbk.df[\"tax\"].tolist(), len(mgr.wbk.step_list)  # ([10.0, 30.0], 1)"},
    {"run_step_list",
     "Runs the steps one after another with run_step (after reset_steps when reset_steps is true) and\n"
     "returns their OPResults; a failing step does not stop the ones after it. Walking the worksheet's own\n"
     "step list runs each of its steps once.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"spend\": [50, 150, 250]}))\n"
     "    big = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: \"col[spend] > 100\"})\n"
     "    bad = Step(StepType.DELETE_COLUMNS, {StepParam.COLUMN_LIST: [\"nope\"]})\n"
     "    [r.success for r in mgr.run_step_list([bad, big])], mgr.wbk.row_count  # ([False, True], 2)"},
    {"run_step_list_on_node",
     "Runs the steps on the worksheet's worker on its Worker Node (after uploading the model files of its\n"
     "prediction steps) and returns the worker's OPResult; reset_steps asks the node to start from the data\n"
     "as loaded. The worksheet's sample is not changed: read the result with gateway_manager.get_df.\n"
     "Dates and durations among the steps' values are sent as a worksheet file keeps them, which the\n"
     "worker's Step.create_from_dict reads back as the same values.\n"
     "Example:\n"
     "    wm = WorksheetManager(node=node)\n"
     "    wm.load(S3ConnConf(aws_region=\"us-east-1\", s3_bucket=\"sales\", "
     "s3_key=\"2024/jan.csv\")).success  # True\n"
     "    wm.run_step_list_on_node([Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"a\"]})]).success  # "
     "True\n"
     "    df, r = wm.gateway_manager.get_df(GetDFRequest(), sock_client=wm.sock_client, "
     "auto_shutdown=False)\n"
     "    r.success  # True"},
    {"has_node_only_step",
     "True when one of the steps needs a Worker Node (see WrangleC.has_node_only_step).\n"
     "Example:\n"
     "    infer = Step(StepType.NODE_HANDLE_MISSING_INFER, {StepParam.COLUMN_LIST: [\"age\"]})\n"
     "    sort = Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"age\"]})\n"
     "    WorksheetManager.has_node_only_step([sort])  # False\n"
     "    WorksheetManager.has_node_only_step([sort, infer])  # True"},
    {"get_unique_values",
     "The distinct values of the column col_name in order of first appearance (a missing value counts\n"
     "once), cut to the first rows_to_return as a slice would cut them (None keeps all). The values are\n"
     "pandas' unique array of the column: a numpy array, or pandas' own array for a column of an\n"
     "extension type (the string and str texts, categories, dates); list() makes a list of them.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\", \"Lima\", None]}))\n"
     "    list(mgr.get_unique_values(\"city\", 2))  # ['Lima', 'Oslo']\n"
     "    len(mgr.get_unique_values(\"city\", None)), mgr.get_unique_values_count(\"city\")  # (3, 2)"},
    {"get_unique_values_count",
     "The number of distinct values of the column col_name, missing ones left out.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\", \"Lima\", None]}))\n"
     "    mgr.get_unique_values_count(\"city\")  # 2"},
    {"get_col_stats",
     "The statistics of the column col_name (ColStats), or None when they cannot be computed.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"spend\": [10.0, 20.0, 30.0]}))\n"
     "    s = mgr.get_col_stats(\"spend\")\n"
     "    s.col_name, s.stats[[\"mean\", \"max\"]].tolist()  # ('spend', [20.0, 30.0])"},
    {"load",
     "Loads the worksheet's data from conn_conf and records a LOAD step. A DiskFileConnConf reads a file on\n"
     "this machine (CSV in the given encoding, or another format the file reader knows; a worksheet file\n"
     "(.mvl) is opened with load_wbk); an InMemoryConnConf takes its frame; any other source is read on the\n"
     "Worker Node, into a worker made for the worksheet (pool: it may be a spare one), which keeps the whole\n"
     "table while the worksheet holds a sample. Returns an OPResult; raises SystemError \"Need a Worker Node\n"
     "for connection: ...\" when the source needs a node and the manager has none.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load(DiskFileConnConf(file_path=\"data/customers.csv\")).success  # True\n"
     "    mgr.wbk.row_count, mgr.wbk.load_step.step_type  # (4000, StepType.LOAD)"},
    {"reset_steps",
     "Puts back the data as loaded and drops every step but the load step. Raises ValueError when the\n"
     "worksheet keeps no original data.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load(DiskFileConnConf(file_path=\"data/customers.csv\")).success  # True\n"
     "    big = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: \"col[spend] > 1000\"})\n"
     "    mgr.run_step(big).success  # True\n"
     "    mgr.wbk.row_count, len(mgr.wbk.step_list)  # (1074, 2)\n"
     "    mgr.reset_steps()\n"
     "    mgr.wbk.row_count, len(mgr.wbk.step_list)  # (4000, 1)"},
    {"get_steps_dict", "The worksheet's steps as step dictionaries (each step's fields), in order.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"a\": [1]}))\n"
     "    mgr.run_step(Step(StepType.RENAME_COLUMN, {\"FROM_COLUMN_NAME\": \"a\", \"TO_COLUMN_NAME\": "
     "\"b\"}))\n"
     "    saved = mgr.get_steps_dict()\n"
     "    saved[0][\"step_type\"]  # StepType.RENAME_COLUMN\n"
     "    Step.create_from_dict(saved[0]).get_friendly_name()  # 'Rename column a to b'"},
    {"get_steps_from_dict",
     "Steps made from step dictionaries with Step.create_from_dict; a dictionary that is not a valid step is\n"
     "logged and left out. None gives an empty list.\n"
     "Example:\n"
     "    saved = [{\"step_type\": \"SORT\", \"run_on_node\": False, \"step_params\": {\"COLUMN_LIST\": "
     "[\"spend\"]}}]\n"
     "    [s.get_friendly_name() for s in WorksheetManager().get_steps_from_dict(saved)]  # ['Sort spend "
     "Ascending']"},
    {"export_to_xl",
     "Writes the worksheet's data, or a sample of it (sampling_method and sample_size as WrangleC.sample),\n"
     "to the Excel workbook export_file_path, through a temporary file renamed onto it. for_xl_prep adds\n"
     "the hidden sheets the Excel preparation reads. Returns an OPResult; a failure is an error result.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]}))\n"
     "    mgr.export_to_xl(\"cities.xlsx\").success  # True\n"
     "    pd.read_excel(\"cities.xlsx\")[\"city\"].tolist()  # ['Lima', 'Oslo']"},
    {"export_to_csv",
     "Writes the worksheet's data to the CSV file file_path (UTF-8, no row labels), through a temporary file\n"
     "renamed onto it. Returns an OPResult; a failure is an error result and leaves the file as it was.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"], \"spend\": [1.5, 2]}))\n"
     "    mgr.export_to_csv(\"cities.csv\").success  # True\n"
     "    pd.read_csv(\"cities.csv\").values.tolist()  # [['Lima', 1.5], ['Oslo', 2.0]]"},
    {"export_to_json",
     "Writes the worksheet's data to the JSON file file_path (pandas' column layout, floats exact), through\n"
     "a temporary file renamed onto it. Returns an OPResult; a failure is an error result.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]}))\n"
     "    mgr.export_to_json(\"cities.json\").success  # True\n"
     "    pd.read_json(\"cities.json\")[\"city\"].tolist()  # ['Lima', 'Oslo']"},
    {"import_from_xl",
     "Translates the Excel workbook import_file_path, on the Worker Node, into a command script of steps.\n"
     "Returns (script, warnings, OPResult); script and warnings are None when it failed.\n"
     "Example:\n"
     "    import openpyxl\n"
     "    book = openpyxl.Workbook()\n"
     "    book.save(\"Book.xlsx\")\n"
     "    wm = WorksheetManager(node=node)\n"
     "    wm.load(S3ConnConf(aws_region=\"us-east-1\", s3_bucket=\"sales\", "
     "s3_key=\"2024/jan.csv\")).success  # True\n"
     "    script, warnings, r = wm.import_from_xl(\"Book.xlsx\")\n"
     "    r.success, script  # (True, 'Drop_Column(col[b])\\n')"},
    {"export_to_xl_model",
     "Has the Worker Node write an Excel model workbook of num_rows rows for the model configuration\n"
     "model_conf_path, a file on this machine whose artifacts are uploaded to the node first. The node\n"
     "names the workbook after xl_path's file name and a new uuid (Sales.xlsx: Sales_<uuid>.xlsx) and\n"
     "keeps it in its folder of models. Returns (the workbook's path on the node, OPResult); the path is\n"
     "None when it failed. Raises FileNotFoundError when model_conf_path does not exist.\n"
     "Example:\n"
     "    import re\n"
     "    from pathlib import Path\n"
     "    Path(\"model\").mkdir()\n"
     "    Path(\"model\", \"weights.bin\").write_bytes(b\"\\x01\" * 100)\n"
     "    Path(\"model\", \"conf.json\").write_text('{\"artifact_list\": [\"weights.bin\"]}')\n"
     "    wm = WorksheetManager(node=node)\n"
     "    wm.load(S3ConnConf(aws_region=\"us-east-1\", s3_bucket=\"sales\", "
     "s3_key=\"2024/jan.csv\")).success  # True\n"
     "    path, r = wm.export_to_xl_model(os.path.abspath(\"model/conf.json\"), \"Sales.xlsx\", 100)\n"
     "    r.success, re.fullmatch(r\"~/xl_models/Sales_[0-9a-f-]{36}\\.xlsx\", path) is not None  # (True, "
     "True)"},
    {"process_dp_commands",
     "Reads a command script (the text import_from_xl gives) into steps. Returns (steps, messages): the\n"
     "Steps and the text of the lines it could not read.\n"
     "Example:\n"
     "    script = \"Filter(col[spend] > 100)\\nnonsense\\nDrop_Column(col[age])\"\n"
     "    steps, messages = WorksheetManager.process_dp_commands(script)\n"
     "    [s.get_friendly_name() for s in steps]  # ['Filter with: col[spend] > 100', 'Delete column "
     "age']\n"
     "    messages  # 'Could not process line 2: nonsense\\n'"},
    {"create_profile",
     "Asks the worker of sock_client for a profile of its worksheet, titled profile_title, compared with the\n"
     "original data when compare_to_original is true. Returns the worker's OPResult.\n"
     "Example:\n"
     "    wm = WorksheetManager(node=node)\n"
     "    wm.load(S3ConnConf(aws_region=\"us-east-1\", s3_bucket=\"sales\", "
     "s3_key=\"2024/jan.csv\")).success  # True\n"
     "    wm.create_profile(wm.sock_client, \"p-1\", \"January sales\").success  # True"},
    {"save_wbk",
     "Saves the worksheet to a worksheet file (.mvl) at dest_conn_conf (a DiskFileConnConf): its steps and\n"
     "activity log, and its data when include_data is true. Returns an OPResult; raises NotImplementedError\n"
     "for a destination that is not a file on this machine. Data whose columns have levels is written with one\n"
     "header line for each, which only the column views tell when the file is opened: where the worksheet's\n"
     "views do not name those columns, the file gets views that do (the worksheet keeps its own); an original\n"
     "data of other levels than the present one cannot be told, and the result's message says so.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load(DiskFileConnConf(file_path=\"data/customers.csv\")).success  # True\n"
     "    mgr.save_wbk(DiskFileConnConf(file_path=\"customers.mvl\")).success  # True\n"
     "    other = WorksheetManager()\n"
     "    other.load_wbk(DiskFileConnConf(file_path=\"customers.mvl\")).success  # True\n"
     "    other.wbk.row_count, len(other.wbk.step_list)  # (4000, 1)"},
    {"save_wbk_simple",
     "Saves the worksheet to the file dest_conn_conf names (its file_path), as save_wbk does, without the\n"
     "check of the destination's kind. Returns an OPResult: \"Completed saving Worksheet\", or the error \"Could not save Worksheet\".\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]}))\n"
     "    result = mgr.save_wbk_simple(DiskFileConnConf(file_path=\"cities.mvl\"), include_data=False)\n"
     "    result.msg, os.path.exists(\"cities.mvl\")  # ('Completed saving Worksheet', True)"},
    {"load_wbk",
     "Replaces the worksheet with the one in the worksheet file source_conn_conf names. Returns an\n"
     "OPResult; the error \"Could not load Worksheet\" when the file cannot be read. A JOIN step on a frame\n"
     "held in memory comes back without its frame: the result's message names it. The saved data keeps\n"
     "each column's label as the text of its CSV header (a date as \"2020-01-01\" or \"2020-01-01 00:00:00\",\n"
     "as pandas wrote it): each column view takes its column's text, and views that cannot be matched to a\n"
     "column are named in the message and start afresh. Columns with levels have one header line for each\n"
     "level: where the column views' labels (tuples) give those lines, the data is read with them and keeps\n"
     "its levels; where they do not, it is read with one header line and the message says so.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.load_df(pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]}))\n"
     "    down = Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"city\"], StepParam.ASCENDING_LIST: "
     "[False]})\n"
     "    mgr.run_step(down).success  # True\n"
     "    mgr.save_wbk(DiskFileConnConf(file_path=\"cities.mvl\")).success  # True\n"
     "    other = WorksheetManager()\n"
     "    other.load_wbk(DiskFileConnConf(file_path=\"cities.mvl\")).success  # True\n"
     "    other.wbk.df[\"city\"].tolist()  # ['Oslo', 'Lima']\n"
     "    other.wbk.step_list[0].get_friendly_name()  # 'Sort city Descending'\n"
     "    failed = other.load_wbk(DiskFileConnConf(file_path=\"missing.mvl\"))\n"
     "    failed.error, failed.msg.splitlines()[0]  # (True, 'Could not load Worksheet')"},
    {"get_code_friendly_wbk_name",
     "The worksheet's tab name as a Python identifier for generated code (lower case, _ for blanks, other\n"
     "characters dropped). Raises ValueError when the worksheet has no tab name.\n"
     "Example:\n"
     "    mgr = WorksheetManager()\n"
     "    mgr.tab_name = \"Customers 2024 (EU)\"\n"
     "    mgr.get_code_friendly_wbk_name()  # 'customers_2024_eu'"},
};

}  // namespace

// Puts the class text and then the member texts on the builder it is given. The builder is taken
// by reference and belongs to the caller: this function neither creates nor finishes the class,
// and it binds no method bodies, so a row in the table gives a member its text but does not make
// the member exist. Keeping the texts apart from the bodies means a signature or a return value
// changed in one of the method files must be matched by hand in the table.
void add_worksheet_manager_docs(mvl::ClassBuilder& b) {
  // The text of the class itself, passed directly because the table holds members only. Its
  // example hands one WrangleC to run_step_list, which passes the same object to run_step for each
  // step. With None instead, the None is passed on and run_step makes a new WrangleC for each
  // step. The printed list has one entry for each step that was run, so the single filter gives
  // [True]; a step whose executor raises an ordinary error would show as False there and would not
  // end the list.
  b.doc(
      "Drives one worksheet: loads its data (on this machine or on a Worker Node), runs and records its\n"
      "steps, keeps its activity log, saves and opens worksheet files and exports its data to CSV, JSON\n"
      "and Excel. WorksheetManager(node=node) works with a worker on that Worker Node.\n"
      "Example:\n"
      "    mgr = WorksheetManager()\n"
      "    mgr.load(DiskFileConnConf(file_path=\"data/customers.csv\")).success  # True\n"
      "    big = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: \"col[spend] > 100\"})\n"
      "    [r.success for r in mgr.run_step_list([big], WrangleC())]  # [True]");
  // The loop takes its bounds from the array's type, so a new row needs no count to be updated and
  // no closing null row. Rows are applied in table order, one member_doc call for each, and a name
  // listed twice would be passed twice, with no check here. The reference avoids copying the row,
  // and the pointers handed over stay valid after the function returns because the literals have
  // static storage.
  for (const WbkmDoc& d : kWbkmDocs) b.member_doc(d.name, d.doc);
}

}  // namespace mvl::wbkm
