// The docstrings of the step executor's public members.
#include "wrangle_c_docs.hpp"

namespace mvl::wrangle {

namespace {

// Keeps the help texts of the step executor's public methods in one constant table and hands them
// to the class builder, a name and a text at a time. build_wrangle_c makes that call last, just
// before cb.build(), once the constructor, run_step and the other families have been passed to the
// builder. Nothing here computes or checks behaviour: the texts describe methods implemented
// elsewhere, so a change to a method's results, errors or defaults has to be carried into its text
// by hand.
struct WrangleCDoc {
  // The member's name exactly as it is registered with the builder, such as "run_step" in
  // build_wrangle_c or "register_udf_code" in add_udf_code_registry. It is a plain string, so the
  // C++ compiler cannot tie it to that registration: whoever renames a method has to change it
  // here as well. The pointer refers to a string literal, which lives as long as the program, so
  // the struct owns nothing and frees nothing.
  const char* name;
  // The whole docstring, made of adjacent literals that the compiler joins. Each line but the last
  // ends in \n; a literal without it runs straight into the next, which is used on purpose to
  // split a long example line, as in the params line of register_udf_code. Inside the examples \\n
  // puts a backslash and an n into the text, so that the reader sees the escape within a Python
  // string and not a broken line. The contract comes first, then "Example:" with code indented by
  // four spaces and results given after #.
  const char* doc;
};

// One row per documented method; those with a leading underscore, such as _get_udf_lists, have
// none. The results shown follow from code elsewhere and must be worked out again when it changes.
// In populate_arr_udf_related, udf_half(x) is listed as '!x' because x has no default and as 'Any'
// because it has no annotation, both set by describe. In register_udf_code, 2 * 1 + 1 and 2 * 2 +
// 1 give [3, 5]. In save_udf, row 1 is the second row, so 150 / 2 gives 75.0.
constexpr WrangleCDoc kWrangleCDocs[] = {
    {"get_eng",
     "The engine of a data frame (MVLEng: PANDAS, DASK, SPARK, RAPIDS or RAPIDS_DASK), from its class.\n"
     "Raises for an object that is no data frame of a supported engine.\n"
     "Example:\n"
     "    WrangleC.get_eng(pd.DataFrame({\"a\": [1]}))  # MVLEng.PANDAS"},
    {"populate_arr_f",
     "Fills arr_f with the formula catalogue (WrangleC2.arr_fn) as MVLFunction records, ordered by name.\n"
     "The constructor calls it.\n"
     "Example:\n"
     "    w = WrangleC()\n"
     "    w.arr_f[0].name, len(w.arr_f) == len(WrangleC2.arr_fn)  # ('ABS', True)"},
    {"populate_arr_udf_related",
     "Reads the UDF folder (~/moravel/udf, its *.py files): arr_udf gets an MVLFunction record of each valid\n"
     "UDF, ordered by name, and arr_udf_code their sources. An invalid file is reported on stdout and left out.\n"
     "Example:\n"
     "    WrangleC.save_udf(\"udf_half\", \"def udf_half(x):\\n    return x / 2\\n\")\n"
     "    wc = WrangleC()\n"
     "    wc.arr_udf  # []\n"
     "    wc.populate_arr_udf_related()\n"
     "    [(f.name, f.arr_param) for f in wc.arr_udf]  # [('UDF_HALF', [['!x', 'Any', 'No description']])]\n"
     "    wc.arr_udf_code == [WrangleC.get_udf_code(\"udf_half\")]  # True"},
    {"run_step",
     "Applies one step to a data frame and returns the resulting frame.\n"
     "df is a pandas, Dask, pandas-on-Spark (or cuDF) frame; step a Step of a kind the executor runs (every\n"
     "kind but LOAD and the NODE_ kinds, which a Worker Node runs). The result is a frame of the same engine;\n"
     "Dask and Spark frames stay lazy. Raises AttributeError \"Unknown step ...\" for a kind it does not run,\n"
     "AssertionError for a NODE_ kind, and the step's own error (ValueError, TypeError...) when it fails.\n"
     "Example:\n"
     "    df = pd.DataFrame({\"spend\": [50, 150, 250]})\n"
     "    step = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: \"col[spend] > 100\"})\n"
     "    WrangleC().run_step(df, step)[\"spend\"].tolist()  # [150, 250]"},
    {"remove_indents",
     "The code with the indentation of its first function definition removed from every line it prefixes,\n"
     "so that a function copied from inside a class or block runs at the top level.\n"
     "Example:\n"
     "    code = \"    def double(x):\\n        return x * 2\\n\"\n"
     "    WrangleC.remove_indents(code)  # 'def double(x):\\n    return x * 2\\n'"},
    {"sample",
     "A sample of the frame: sampling_method \"TOP\" (the first sample_size rows), \"BOTTOM\" (the last),\n"
     "\"RANDOM\" (sample_size distinct rows in random order, all rows when there are fewer) or \"ALL\"\n"
     "(the frame itself; also for an empty or unknown method). Any case is accepted.\n"
     "Example:\n"
     "    df = pd.read_csv(\"data/customers.csv\")\n"
     "    len(WrangleC.sample(df, \"TOP\", 10)), len(WrangleC.sample(df, \"RANDOM\", 10))  # (10, 10)\n"
     "    WrangleC.sample(df, \"BOTTOM\", 1)[\"customer_id\"].tolist()  # [4000]"},
    {"validate_udf",
     "Checks the source of a user-defined function: one def, nothing outside it, a name starting with udf_.\n"
     "Returns \"\" when it is valid, else the faults found, one a line.\n"
     "Example:\n"
     "    WrangleC.validate_udf(\"def udf_twice(x): return 2 * x\")  # ''\n"
     "    problems = WrangleC.validate_udf(\"def twice(x): return 2 * x\")\n"
     "    problems  # 'UDFs need to start with the name udf_\\n'"},
    {"instant_eval",
     "Evaluates a formula at once and returns its value: on row row_no of df (a pandas frame), or with\n"
     "row_no -1 with no frame and no row (a formula of constants; a column it names is not defined there).\n"
     "Row -1 returns what the formula's column-wise form gives for df's row count, unconverted: a text\n"
     "function that makes a constant a column (UPPER, LEFT, LEN, FIND...) gives a column as long as df;\n"
     "CONCAT, IF, arithmetic and the number functions give one value, as does a formula with a function of\n"
     "no column form (RIGHT...) or a UDF. arr_udf_code holds the sources of the UDFs the formula calls.\n"
     "Raises the formula's own errors (a refused name, a column that is missing...).\n"
     "Example:\n"
     "    df = pd.DataFrame({\"city\": [\"Lima\", \"Oslo\"]})\n"
     "    WrangleC.instant_eval(\"UPPER(col[city])\", df, 1, [])  # 'OSLO'\n"
     "    WrangleC.instant_eval(\"CONCAT('Lima', ', ', 'Peru')\", df, -1, [])  # 'Lima, Peru'\n"
     "    WrangleC.instant_eval(\"UPPER('lima')\", df, -1, []).tolist()  # ['LIMA', 'LIMA']"},
    {"register_udf_code",
     "Registers a Python function as a UDF of formulas run from code: its source (inspect.getsource) is\n"
     "kept in the executor's list, which a RUN_FORMULA step takes as its UDF_DEF_CODE_LIST. Raises\n"
     "AttributeError when udf is not callable, and the host's OSError when its source cannot be found.\n"
     "Example:\n"
     "    wc = WrangleC()\n"
     "    def udf_twice(x):\n"
     "        return 2 * x\n"
     "    wc.register_udf_code(udf_twice)\n"
     "    params = {StepParam.NEW_COLUMN_NAME: \"double\", "
     "StepParam.FORMULA_EXPRESSION: \"udf_twice(col[a]) + 1\"}\n"
     "    params[StepParam.UDF_DEF_CODE_LIST] = wc.get_registered_udf_code_list()\n"
     "    step = Step(StepType.RUN_FORMULA, params)\n"
     "    wc.run_step(pd.DataFrame({\"a\": [1, 2]}), step)[\"double\"].tolist()  # [3, 5]"},
    {"get_registered_udf_code_list",
     "The sources of the UDFs registered with register_udf_code, in order: the executor's list itself.\n"
     "Example:\n"
     "    wc = WrangleC()\n"
     "    def udf_twice(x):\n"
     "        return 2 * x\n"
     "    wc.register_udf_code(udf_twice)\n"
     "    wc.get_registered_udf_code_list()  # ['def udf_twice(x):\\n    return 2 * x\\n']"},
    {"reset_registered_udf_code_list",
     "Forgets the UDFs registered with register_udf_code: the executor takes a new, empty list (a list\n"
     "fetched before keeps its sources).\n"
     "Example:\n"
     "    wc = WrangleC()\n"
     "    def udf_twice(x): return 2 * x\n"
     "    wc.register_udf_code(udf_twice)\n"
     "    before = wc.get_registered_udf_code_list()\n"
     "    wc.reset_registered_udf_code_list()\n"
     "    wc.get_registered_udf_code_list(), len(before)  # ([], 1)"},
    {"get_udf_code",
     "The source of the saved UDF udf_name (its file in the UDF folder, the name in lower case), or \"\" when\n"
     "there is none. Raises ValueError for a name that is not one file name.\n"
     "Example:\n"
     "    WrangleC.save_udf(\"udf_half\", \"def udf_half(x):\\n    return x / 2\\n\")\n"
     "    WrangleC.get_udf_code(\"UDF_Half\")  # 'def udf_half(x):\\n    return x / 2\\n'\n"
     "    WrangleC.get_udf_code(\"udf_none\")  # ''"},
    {"delete_udf",
     "Deletes the saved UDF udf_name; True when it was there, False when there was nothing to delete.\n"
     "Raises ValueError for a name that is not one file name.\n"
     "Example:\n"
     "    WrangleC.save_udf(\"udf_half\", \"def udf_half(x):\\n    return x / 2\\n\")\n"
     "    WrangleC.delete_udf(\"udf_half\"), WrangleC.delete_udf(\"udf_half\")  # (True, False)\n"
     "    WrangleC.get_udf_code(\"udf_half\")  # ''"},
    {"save_udf",
     "Saves udf_code as the UDF udf_name in the UDF folder (made when missing), readable by you alone; a\n"
     "failed write leaves the former file. Raises TypeError for None and ValueError for a bad name.\n"
     "Example:\n"
     "    WrangleC.save_udf(\"udf_half\", \"def udf_half(x):\\n    return x / 2\\n\")\n"
     "    code = WrangleC.get_udf_code(\"udf_half\")\n"
     "    df = pd.DataFrame({\"spend\": [50, 150]})\n"
     "    float(WrangleC.instant_eval(\"udf_half(col[spend])\", df, 1, [code]))  # 75.0"},
    {"has_node_only_step",
     "True when one of the steps needs a Worker Node: a NODE_ kind, a step marked to run on a node, or a\n"
     "JOIN whose right-hand data is not a frame held in memory.\n"
     "Example:\n"
     "    predict = Step(StepType.NODE_HANDLE_MISSING_INFER, {StepParam.COLUMN_LIST: [\"age\"]})\n"
     "    WrangleC.has_node_only_step([predict])  # True"},
    {"analyze_node_sync_steps",
     "Compares a worksheet's current steps with its new list, as the Worker Node sync does. Returns\n"
     "(any_node, to_run, rerun): whether the new list needs a node, whether the node must run it, and whether\n"
     "it must run from the start (a current step was changed or removed) rather than run the added ones.\n"
     "Example:\n"
     "    sort = Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"spend\"]})\n"
     "    sql = Step(StepType.NODE_RUN_SQL, {StepParam.CODE_BLOCK: \"select 1\", StepParam.TABLE_NAME: "
     "\"t\"})\n"
     "    WrangleC.analyze_node_sync_steps([sort], [sort])  # (False, False, False)\n"
     "    WrangleC.analyze_node_sync_steps([sort], [sort, sql])  # (True, True, False)\n"
     "    WrangleC.analyze_node_sync_steps([sort, sql], [sql])  # (True, True, True)"},
};

}  // namespace

// The class's own docstring does not come from here: build_wrangle_c sets it with cb.doc. The call
// has to stay ahead of cb.build(), which produces the class that is returned. A family added to
// the executor later should be placed above this call, as the present ones are, so that its
// members are registered by the time their texts arrive.
void add_wrangle_c_docs(mvl::ClassBuilder& cb) {
  // Rows are handed over in table order, and a new row needs no change here. Names are not
  // compared with one another, so a name entered twice is passed twice, with the later text
  // second. The builder receives the literals' own pointers, which remain valid after the loop and
  // after this function returns.
  for (const WrangleCDoc& d : kWrangleCDocs) cb.member_doc(d.name, d.doc);
}

}  // namespace mvl::wrangle
