// The docstrings of the worksheet model's classes and their members: what
// help() and an editor's hover show, and what the stubs carry.
#include "wbk_docs.hpp"

#include <mvl/docs.hpp>

namespace mvl::wbk {

void add_wbk_docs(py::module_& m) {
  document(m.attr("ActivityType"),
           {{"",
             "The kind of an activity log entry: SYS_LOG (written by the system) or COMMENT (a user's).\n"
             "Example:\n"
             "    ActivityType.COMMENT.value, ActivityType(\"SYS_LOG\")  # ('COMMENT', "
             "ActivityType.SYS_LOG)"}});
  document(m.attr("ActivityState"),
           {{"",
             "How the activity of a log entry went: IN_PROGRESS, SUCCESSFUL, WARNING or ERROR (the log's "
             "text\n"
             "marks ERROR entries). A member compares equal to its text.\n"
             "Example:\n"
             "    state = ActivityState.from_value(\"ERROR\")\n"
             "    state is ActivityState.ERROR, state == \"ERROR\"  # (True, True)"}});
  document(m.attr("ActivityLog"),
           {{"",
             "One entry of a worksheet's activity log: ActivityLog(activity_state, activity_text, "
             "activity_type,\n"
             "username), stamped with log_time; further arguments are ignored.\n"
             "Example:\n"
             "    entry = ActivityLog(ActivityState.SUCCESSFUL, \"Loaded customers\", "
             "ActivityType.SYS_LOG, \"ann\")\n"
             "    entry.is_sys_log, entry.belongs_to(\"ann\")  # (True, True)"},
            {"create_from_dict",
             "A new entry from its dict in the worksheet JSON (activity_log_dict); missing or unreadable "
             "keys\n"
             "keep their defaults. Raises TypeError for a value that is neither a dict nor None.\n"
             "Example:\n"
             "    entry = ActivityLog(ActivityState.ERROR, \"Prices missing\", ActivityType.SYS_LOG, "
             "\"ann\")\n"
             "    back = ActivityLog.create_from_dict(vars(entry))\n"
             "    back.activity_text, back.log_time == entry.log_time  # ('Prices missing', True)"},
            {"belongs_to",
             "True when the entry was written by username (two None count as equal).\n"
             "Example:\n"
             "    entry = ActivityLog(ActivityState.SUCCESSFUL, \"Checked\", ActivityType.COMMENT, "
             "\"ann\")\n"
             "    entry.belongs_to(\"ann\"), entry.belongs_to(\"bob\"), entry.is_comment  # (True, False, "
             "True)"},
            {"is_comment", "True for a user's comment (activity_type COMMENT).\n"
                           "Example:\n"
                           "    note = ActivityLog(ActivityState.SUCCESSFUL, \"Checked the totals\", "
                           "ActivityType.COMMENT, \"ann\")\n"
                           "    note.is_comment, note.is_sys_log  # (True, False)"},
            {"is_sys_log", "True for an entry the system wrote (activity_type SYS_LOG).\n"
                           "Example:\n"
                           "    ActivityLog(ActivityState.SUCCESSFUL, \"Loaded customers\", "
                           "ActivityType.SYS_LOG, \"ann\").is_sys_log  # True"}});
  document(m.attr("ColViewStat"),
           {{"",
             "How the App shows one column: ColViewStat(col_name, view_index, is_hidden, is_selected, "
             "width,\n"
             "select_order); further arguments are ignored.\n"
             "Example:\n"
             "    view = ColViewStat(\"spend\", 2, False, True, 120, 1)\n"
             "    view.col_name, view.width, ColViewStat.create_from_dict(vars(view)).view_index  # "
             "('spend', 120, 2)"},
            {"create_from_dict",
             "A new column view state from its dict in the worksheet JSON; missing keys keep their "
             "defaults.\n"
             "A col_name in a saved date or duration form is that date or duration again (ValueError "
             "when the\n"
             "form cannot be read), and one written as a list (a label of two-level columns) the tuple of "
             "its parts.\n"
             "Raises TypeError for a value that is neither a dict nor None.\n"
             "Example:\n"
             "    view = ColViewStat.create_from_dict({\"col_name\": \"spend\", \"width\": 90})\n"
             "    view.col_name, view.width, view.is_hidden, view.view_index  # ('spend', 90, False, "
             "None)\n"
             "    ColViewStat.create_from_dict({\"col_name\": [\"2024\", \"spend\"]}).col_name  # ('2024', "
             "'spend')"}});
  document(m.attr("SamplingSettings"),
           {{"",
             "How much of a worksheet's table is sampled: the total rows, the sample held in the App\n"
             "(sample_size_app) and on the Worker Node (sample_size_node), the App sample's percentage, "
             "the\n"
             "technique (\"All\" or \"Top\"), the engine and whether steps run on the node only. Two "
             "settings are\n"
             "equal when technique (any case), sample sizes, engine and that switch agree.\n"
             "Example:\n"
             "    s = SamplingSettings.create_empty()\n"
             "    s.total_rows = 250000\n"
             "    s.initialize()\n"
             "    s.sampling_technique, s.sample_size_app, s.sample_size_app_percentage  # ('Top', 5000, 2)"},
            {"create_from_dict",
             "New settings from their dict in the worksheet JSON (None gives the defaults). Raises "
             "TypeError for\n"
             "a value that is not a plain dict or None.\n"
             "Example:\n"
             "    s = SamplingSettings.create_from_dict({\"total_rows\": 1000, \"sampling_technique\": "
             "\"Top\", \"sample_size_app\": 100})\n"
             "    s.total_rows, s.sampling_technique, s.sample_size_app  # (1000, 'Top', 100)\n"
             "    SamplingSettings.create_from_dict(None) == SamplingSettings()  # True"},
            {"create_empty",
             "New settings with no row counts and every other field at its default.\n"
             "Example:\n"
             "    s = SamplingSettings.create_empty()\n"
             "    s.total_rows, s.sampling_technique  # (None, 'All')"},
            {"initialize",
             "Picks \"All\" or \"Top\" and the sample sizes from total_rows.\n"
             "Example:\n"
             "    s = SamplingSettings(total_rows=2_000_000)\n"
             "    s.initialize()\n"
             "    s.sampling_technique, s.sample_size_app, s.sample_size_node  # ('Top', 20000, 20000)"},
            {"change_with_sampling_technique",
             "Sets the technique. \"All\", in exactly that case, also resets both sample sizes to the total\n"
             "rows and the percentage to 100; any other text (\"Top\", \"all\") changes the technique only.\n"
             "Raises TypeError for a value that is not text or None.\n"
             "Example:\n"
             "    s = SamplingSettings(total_rows=2_000_000)\n"
             "    s.change_with_sampling_technique(\"all\")\n"
             "    s.sampling_technique, s.sample_size_app  # ('all', None)\n"
             "    s.change_with_sampling_technique(\"All\")\n"
             "    s.sampling_technique, s.sample_size_app  # ('All', 2000000)"},
            {"change_with_percentage",
             "Sets the App sample to percentage of the total rows, and the sample sizes.\n"
             "Example:\n"
             "    s = SamplingSettings(total_rows=2_000_000)\n"
             "    s.change_with_percentage(5)\n"
             "    s.sample_size_app  # 100000"},
            {"change_with_sample_size_app",
             "Sets the App sample to sample_size_app rows (rounded to a readable number when "
             "round_rows), and\n"
             "the percentage.\n"
             "Example:\n"
             "    s = SamplingSettings(total_rows=2_000_000)\n"
             "    s.change_with_sample_size_app(123_456)\n"
             "    s.sample_size_app  # 120000"},
            {"change_with_sample_size_node",
             "Sets the Worker Node sample to sample_size_node rows (rounded to a readable number when\n"
             "round_rows).\n"
             "Example:\n"
             "    s = SamplingSettings(total_rows=10000000)\n"
             "    s.change_with_sample_size_node(1234567)\n"
             "    s.sample_size_node  # 1200000\n"
             "    s.change_with_sample_size_node(1234567, round_rows=False)\n"
             "    s.sample_size_node  # 1234567"},
            {"create_eng_conf",
             "The engine configuration of the chosen engine (an EngConf of req_base).\n"
             "Example:\n"
             "    s = SamplingSettings(total_rows=1000, engine=MVLEng.DASK)\n"
             "    type(s.create_eng_conf()).__name__  # 'DaskEngConf'"}});
  document(m.attr("Worksheet"),
           {{"",
             "A worksheet: its data (df, a frame of any engine, and original_df, the data as loaded), "
             "its steps\n"
             "(step_list), activity log, column view states and sampling settings. WorksheetManager "
             "makes and\n"
             "drives one; further constructor arguments are ignored.\n"
             "Example:\n"
             "    w = WorksheetManager().create_worksheet()\n"
             "    w.load_df(pd.DataFrame({\"a\": [1, 2]}))\n"
             "    w.row_count, w.load_step  # (2, None)"},
            {"create_from_dict",
             "A worksheet rebuilt from its worksheet JSON object wbk_dict; its data is not in it (df "
             "and\n"
             "original_df are None until the caller sets them). A step it cannot read is kept as read in\n"
             "unread_step_list, and fields it does not know (of a step or of the worksheet) go back into "
             "the\n"
             "file as read. Raises ValueError when step_list is neither a list nor None.\n"
             "Example:\n"
             "    import json\n"
             "    w = Worksheet()\n"
             "    w.step_list.append(Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"spend\"]}))\n"
             "    saved = json.loads(json.dumps(vars(w.get_trimmed_wbk_for_json()), "
             "default=Worksheet.json_converter))\n"
             "    back = Worksheet.create_from_dict(saved)\n"
             "    back.wbk_uuid == w.wbk_uuid, back.df  # (True, None)\n"
             "    back.step_list[0].get_friendly_name()  # 'Sort spend Ascending'"},
            {"get_trimmed_wbk_for_json",
             "The copy of the worksheet the worksheet JSON is written from: no data, the load step's "
             "credentials\n"
             "removed (secure_load_step is applied to the worksheet's own load step too). A date in a "
             "step's\n"
             "parameters (a date-time, date, pandas or numpy date; in lists and mappings too) is written "
             "as\n"
             "{\"saved_date\": its ISO text, \"date_type\": ...}, and a duration (a pandas Timedelta, "
             "timedelta or\n"
             "numpy timedelta64) as {\"saved_duration\": its count of \"unit\", \"duration_type\": ...}, "
             "a tuple\n"
             "as {\"saved_tuple\": [...]}, and a mapping with a key other than a text (a tuple, a date, a "
             "number) as\n"
             "{\"saved_mapping\": [[key, value], ...], \"mapping_type\": \"dict\"}, which "
             "Step.create_from_dict reads\n"
             "back as the same value.\n"
             "Example:\n"
             "    s3 = S3ConnConf(s3_bucket=\"sales\", aws_access_key_id=\"AKIA1\", "
             "aws_secret_access_key=\"secret\")\n"
             "    w = Worksheet()\n"
             "    w.load_df(pd.DataFrame({\"a\": [1]}), Step(StepType.LOAD, {StepParam.CONN_CONF: s3}))\n"
             "    trimmed = w.get_trimmed_wbk_for_json()\n"
             "    trimmed.df, trimmed.load_step_conn_conf.aws_secret_access_key, w.row_count  # (None, "
             "None, 1)"},
            {"load_step",
             "The first step when it is a LOAD step (the worksheet's own object), else None.\n"
             "Example:\n"
             "    w = Worksheet()\n"
             "    load = Step(StepType.LOAD, {StepParam.CONN_CONF: "
             "DiskFileConnConf(file_path=\"data/customers.csv\")})\n"
             "    w.load_df(pd.DataFrame({\"a\": [1]}), load)\n"
             "    w.load_step is load, Worksheet().load_step  # (True, None)"},
            {"load_step_conn_conf",
             "The connection configuration of the load step's CONN_CONF (made by ConnConfFactory at "
             "each\n"
             "read), or None.\n"
             "Example:\n"
             "    w = Worksheet()\n"
             "    conf = {\"conn_type\": \"DISK_FILE\", \"file_path\": \"data/customers.csv\"}\n"
             "    w.load_df(pd.DataFrame({\"a\": [1]}), Step(StepType.LOAD, {StepParam.CONN_CONF: conf}))\n"
             "    conf = w.load_step_conn_conf\n"
             "    type(conf).__name__, conf.file_path  # ('DiskFileConnConf', 'data/customers.csv')"},
            {"secure_load_step",
             "Replaces the load step's connection configuration by its copy without credentials "
             "(copy_secure);\n"
             "nothing when there is none.\n"
             "Example:\n"
             "    s3 = S3ConnConf(s3_bucket=\"sales\", aws_access_key_id=\"AKIA1\", "
             "aws_secret_access_key=\"secret\")\n"
             "    w = Worksheet()\n"
             "    w.load_df(pd.DataFrame({\"a\": [1]}), Step(StepType.LOAD, {StepParam.CONN_CONF: s3}))\n"
             "    w.secure_load_step()\n"
             "    conf = w.load_step_conn_conf\n"
             "    conf.s3_bucket, conf.aws_secret_access_key  # ('sales', None)"},
            {"json_converter",
             "The value the JSON writer writes for o (the default hook of json.dumps): a plain "
             "datetime (the\n"
             "activity log's times) as its POSIX timestamp; any other date or duration (pandas', numpy's, "
             "a\n"
             "date, a timedelta) in its saved form {\"saved_date\": ...} or {\"saved_duration\": ...}; "
             "another numpy\n"
             "scalar as its plain value; a data frame, lock or logger as \"\"; a record as its fields in "
             "the order\n"
             "they were set.\n"
             "Example:\n"
             "    Worksheet.json_converter(pd.Timestamp(\"2024-05-01\"))[\"saved_date\"]  # "
             "'2024-05-01T00:00:00'\n"
             "    Worksheet.json_converter(pd.DataFrame({\"a\": [1]}))  # ''"},
            {"busy",
             "True while the worksheet runs steps; set by the worksheet manager, read and written under "
             "a lock.\n"
             "Example:\n"
             "    w = Worksheet()\n"
             "    w.busy  # False"},
            {"row_count",
             "The number of rows of df.\n"
             "Example:\n"
             "    w = Worksheet()\n"
             "    w.load_df(pd.read_csv(\"data/customers.csv\"))\n"
             "    w.row_count  # 4000"},
            {"load_df",
             "Makes df (the caller's object) the worksheet's data, and a copy of it the original data "
             "when\n"
             "keep_original_df; appends load_step to the steps when given. Raises AssertionError for "
             "None.\n"
             "Example:\n"
             "    w = Worksheet()\n"
             "    w.load_df(pd.DataFrame({\"a\": [1, 2]}))\n"
             "    w.df.loc[0, \"a\"] = 5\n"
             "    w.original_df[\"a\"].tolist(), w.row_count  # ([1, 2], 2)"},
            {"delete",
             "Releases the worksheet's data frames: df and original_df are gone until load_df sets them.\n"
             "Example:\n"
             "    w = Worksheet()\n"
             "    w.load_df(pd.DataFrame({\"a\": [1]}))\n"
             "    w.delete()\n"
             "    hasattr(w, \"df\"), hasattr(w, \"original_df\")  # (False, False)"},
            {"update_col_view_stat_list_for_new_columns",
             "Adds a column view state for each column of df that has none yet.\n"
             "Example:\n"
             "    w = Worksheet()\n"
             "    w.load_df(pd.DataFrame({\"a\": [1]}))\n"
             "    w.col_view_stat_list.append(ColViewStat(\"a\", 0, width=90))\n"
             "    w.df[\"b\"] = 2\n"
             "    w.update_col_view_stat_list_for_new_columns()\n"
             "    [(c.col_name, c.view_index, c.width) for c in w.col_view_stat_list]  # [('a', 0, 90), "
             "('b', 1, -1)]"},
            {"get_all_custom_code_to_review",
             "The code the worksheet would run that a user should read first: each RUN_CODE step's code "
             "and each\n"
             "UDF a formula step carries, in order of first appearance, each once, followed by a blank "
             "line.\n"
             "Returns the empty text when there is none.\n"
             "Example:\n"
             "    code = \"def add_flag(df):\\n    df['big'] = df['spend'] > 100\\n    return df\"\n"
             "    step = Step(StepType.RUN_CODE, {\"CODE_BLOCK\": code, \"CODE_BLOCK_IS_ENCODED\": False})\n"
             "    w = Worksheet()\n"
             "    w.step_list.append(step)\n"
             "    w.get_all_custom_code_to_review() == code + \"\\n\\n\"  # True"},
            {"get_activity_text",
             "The activity log as one text: each entry's time, \" : \" and its text, followed by a blank "
             "line;\n"
             "error entries marked \"ERROR:\" (in red, the text HTML-escaped, when use_markdown).\n"
             "Example:\n"
             "    mgr = WorksheetManager()\n"
             "    mgr.add_comment(\"Checked\")\n"
             "    mgr.wbk.get_activity_text().endswith(\" : Checked\\n\\n\")  # True"}});
  document(m.attr("ColStats"),
           {{"",
             "The statistics of one column the App shows: ColStats(col_name, stats, hist_values, "
             "hist_labels,\n"
             "is_boolean_field). Raises TypeError when col_name is not text or None.\n"
             "Example:\n"
             "    stats = ColStats(\"spend\", {\"mean\": 20.0}, [2, 1], [\"10-20\", \"20-30\"], False)\n"
             "    stats.col_name, stats.stats[\"mean\"]  # ('spend', 20.0)"}});
}

}  // namespace mvl::wbk
