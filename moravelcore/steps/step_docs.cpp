// The docstrings of the step model: Step's members, and the reference of the
// step kinds (StepType) and parameter keys (StepParam). The parameters each
// kind needs or may hold are read from the step check's own rules, so the
// reference says what validate_step enforces.
#include "step_docs.hpp"

#include <string>

#include "step_enums.hpp"
#include "step_validation.hpp"

namespace mvl::steps {

namespace {

// What a step of each kind does, in member order.
constexpr const char* kKindDocs[KIND_COUNT] = {
    "Brings the worksheet's data in from a data source (a connection configuration); on a Worker Node,\n"
    "NODE_ENG_CONF names the engine there. Recorded when data is loaded; the step executor does not run it.",
    "Writes the current data to the target a connection configuration names.",
    "Joins the current data with the data set a connection configuration names, matching\n"
    "LEFT_KEY_COLUMN_NAME with RIGHT_KEY_COLUMN_NAME; the right-hand side may be another worksheet.",
    "Removes the columns of COLUMN_LIST.",
    "Renames the column FROM_COLUMN_NAME to TO_COLUMN_NAME.",
    "Converts the column COLUMN_NAME to the type COLUMN_TYPE.",
    "Keeps the rows for which FILTER_EXPRESSION holds.",
    "Computes the column NEW_COLUMN_NAME from the formula FORMULA_EXPRESSION.",
    "One-hot encodes COLUMN_NAME into 0/1 columns, one per value, named <COLUMN_PREFIX>_<value>.",
    "Numbers the distinct values of COLUMN_NAME, in a new column <COLUMN_NAME>_<COLUMN_SUFFIX>.",
    "Splits the texts of COLUMN_NAME at SPLIT_USING into new columns.",
    "Deletes or fills missing values, in the columns of COLUMN_LIST or, without it, in every column.",
    "Replaces OLD_VALUE with NEW_VALUE in the column COLUMN_NAME.",
    "Runs the custom Python function that CODE_BLOCK defines on the data frame.",
    "Sorts the rows by the columns of COLUMN_LIST (ascending unless ASCENDING_LIST says otherwise).",
    "Groups the rows by the columns of COLUMN_LIST and aggregates other columns as GROUP_BY_AGG_DICT says.",
    "Worker Node only: fills missing values by inference, in the columns of COLUMN_LIST or in all of them.",
    "Worker Node only: predicts with a model into NEW_COLUMN_NAME from the columns of COLUMN_LIST.",
    "Worker Node only: builds a model from a model configuration.",
    "Worker Node only: runs the SQL query CODE_BLOCK over the data, which it names TABLE_NAME.",
};

// One row of the parameter reference. A row does not name its key: step_param_doc pairs
// kParamDocs[i] with kParamNames[i], so a key added, removed or moved in one table needs the same
// change at the same place in the other.
struct ParamDoc {
  const char* value;    // the form of the value stored under the key
  // Printed straight after value and a colon, so it reads as a continuation of that phrase and
  // carries no closing full stop.
  const char* meaning;
  const char* accepts;  // the values the steps take, or nullptr
};

// In member order (kParamNames).
constexpr ParamDoc kParamDocs[] = {
    {"a connection configuration (a ConnConf, or its dict in a step read from a dict)", "the data source or target",
     nullptr},
    {"text: the path of a JSON file (a leading ~ is the home folder)", "the file holding the connection configuration",
     nullptr},
    {"an engine configuration", "the data-frame engine on the Worker Node", nullptr},
    {"text", "the column the step works on",
     "a name; on columns of several levels its whole label (a tuple), or a name of the first level that pandas\n"
     "reads as one column (its other levels empty; UPDATE_VALUES takes only the whole label); a name of the\n"
     "first level over other columns is refused with a KeyError naming them, and ONE_HOT and SPLIT_COLUMN\n"
     "refuse a frame of several levels"},
    {"text", "the column the step writes", nullptr},
    {"list of texts", "the columns the step works on",
     "a list of names; a tuple of names is that list, unless it labels a column of several levels;\n"
     "HANDLE_MISSING takes one name alone as a text; on columns of several levels DELETE_COLUMNS and\n"
     "HANDLE_MISSING take a name of the first level for every column under it, and SORT and GROUP_BY refuse\n"
     "it with a KeyError naming the whole labels"},
    {"text", "the column's present name (one the frame lacks renames nothing, and is said as a StepChangeWarning)",
     nullptr},
    {"text", "the column's new name", nullptr},
    {"text", "the type to convert to",
     "\"Text\" or \"String\", \"Integer\", \"Decimal\" or \"Double\", \"Date Time\" or \"DateTime\", \"Boolean\";\n"
     "cells a \"Date Time\" change makes missing, and texts a \"Boolean\" change makes True, are said as a\n"
     "StepChangeWarning; on Dask and Spark, which the step does not compute, a \"Date Time\" or \"Boolean\"\n"
     "change of texts (and on Spark an \"Integer\" change of texts, whose cast makes a text that is no\n"
     "number missing) says that it may in the step's result and log entry, without counting or a warning"},
    {"text", "the row condition, in the filter language (col[name] names a column)", nullptr},
    {"text", "the formula, in the formula language (col[name] names a column)", nullptr},
    {"text", "the declared type of the formula's result",
     "\"Text\" or \"String\", \"Integer\", \"Decimal\" or \"Double\", \"Date Time\" or \"DateTime\", \"Boolean\",\n"
     "\"None\"; another text is said as a StepChangeWarning, and refused with a TypeError where it would be\n"
     "Dask's declared type of the rows and pandas knows no such type"},
    {"list of texts", "the sources of the user-defined functions the formula calls", nullptr},
    {"text", "the name prefix of the one-hot columns (<prefix>_<value>)", nullptr},
    {"text", "the name suffix of the mapped column (<column>_<suffix>)", nullptr},
    {"text", "the separator", nullptr},
    {"integer", "the largest number of splits (Dask makes 10 at most)", nullptr},
    {"text", "how missing values are treated",
     "\"delete\" (drops the rows missing a value), \"custom\" (fills HANDLE_MISSING_CUSTOM_VALUE), \"minimum\",\n"
     "\"average\", \"maximum\" (the column's statistic in number columns, \"\" in text columns), \"polynomial\"\n"
     "(interpolation of order 3 in number columns; pandas only); another name is refused, at the first\n"
     "number column it treats, with the techniques listed"},
    {"text or number", "the fill value of the \"custom\" technique (\"0\" when left out)",
     "one value, or a mapping from a column name to its value; a list, tuple or set is refused with a\n"
     "TypeError naming the key, and a missing value (NaN, pandas' NA, NaT), which fills no cell, with a\n"
     "ValueError"},
    {"text or number", "the value to replace", nullptr},
    {"text or number", "the replacement", nullptr},
    {"text",
     "RUN_CODE: the Python source of the custom function (base64 of its UTF-8 when CODE_BLOCK_IS_ENCODED);\n"
     "NODE_RUN_SQL: the SQL query, always base64 of its UTF-8",
     nullptr},
    {"text", "the table name by which the query names the data", nullptr},
    {"boolean", "whether CODE_BLOCK is base64 text",
     "True or False; another value that reads as true (a text such as \"yes\" or \"false\") over code that is no\n"
     "base64 is refused with a TypeError naming the key"},
    {"list of booleans", "one per column of COLUMN_LIST, true for ascending",
     "True or False (or 1 or 0) for each column; one flag alone is every column's direction, as pandas\n"
     "reads ascending=False; any other value (a text, a mapping) is refused with a TypeError naming the key"},
    {"dict",
     "from a column name to the list of aggregations applied to it (one name alone, as pandas' {\"spend\":\n"
     "\"sum\"}, is a list of that name); the results are named <column>_<name>; any other value than a\n"
     "mapping is refused with a TypeError naming the key",
     "the names pandas' aggregate takes for one value a group, and no other: \"sum\", \"mean\", \"median\",\n"
     "\"min\", \"max\", \"count\", \"nunique\", \"std\", \"var\", \"sem\", \"skew\", \"prod\", \"first\", \"last\",\n"
     "\"size\", \"any\", \"all\", \"idxmin\", \"idxmax\", \"quantile\", and kurt from pandas 3 on"},
    {"text", "the key column of the current data",
     "a column's name, or a list of names as long as RIGHT_KEY_COLUMN_NAME's (a tuple that labels no column\n"
     "is its names); None, a mapping, a set or an empty list is refused naming the key"},
    {"text", "the identity of the right-hand worksheet", nullptr},
    {"text", "the name of the right-hand worksheet", nullptr},
    {"text", "the key column of the other data",
     "a column's name, or a list of names as long as LEFT_KEY_COLUMN_NAME's (a tuple that labels no column\n"
     "is its names); None, a mapping, a set or an empty list is refused naming the key"},
    {"text", "the kind of join",
     "\"inner\", \"left\", \"right\", \"outer\", \"cross\" (in any case); another name is refused with a\n"
     "ValueError that lists them"},
    {"text", "the suffix of right-hand column names that clash with the current data's",
     "a text (None where no name clashes); another value is refused with a TypeError naming the key"},
    {"boolean", "whether a column tells for each row which side it came from",
     "True or False (or 1 or 0, numpy's truths, None for False); a text or another value is refused with a\n"
     "TypeError naming the key"},
    {"text", "the path of the model configuration on the Worker Node", nullptr},
    {"text", "the address of the MLflow tracking store", nullptr},
    {"text", "the address of the model in MLflow", nullptr},
    {"a model configuration (what ModelConfFactory.create_or_get takes)", "the model to build", nullptr},
    {"text: the path of a JSON file (a leading ~ is the home folder)", "the file holding the model configuration",
     nullptr},
};
// This catches a row too many or too few, but it compares counts alone. Two rows in swapped order
// still compile and would describe each other's key, so the order has to be kept by hand.
static_assert(std::size(kParamDocs) == kParamNames.size(), "one doc per parameter key");

// Indents by four spaces at the start and again after each line break, then ends the text with a
// line break of its own. "a\nb" becomes "    a\n    b\n". Texts passed in should therefore not end
// with a line break, which would leave a line holding nothing but the indent.
std::string indented(const std::string& text) {
  std::string out = "    ";
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out + "\n";
}

// Puts sep between items and not after the last: "A" and "B" with "; " give "A; B". An empty list
// gives an empty text, which is why step_type_doc tests for emptiness before it prints a list.
std::string joined(const std::vector<std::string>& items, const char* sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.append(sep);
    out.append(items[i]);
  }
  return out;
}

}  // namespace

// Composes the StepType docstring at run time: a fixed introduction, then one block per kind with
// its name, its description and its parameter lines. make_step_type sets the result on the class
// once the class exists. Since the lists come from kind_params, a changed rule shows up here
// without an edit, while the prose in kKindDocs has to be revised by hand.
std::string step_type_doc() {
  std::string d =
      "The kinds of a recorded step. A member is its own text (\"SORT\"), which the step dictionary, the\n"
      "worksheet file and the Worker Node's requests hold; kinds beginning with \"NODE_\" run only on a\n"
      "Worker Node.\n"
      "Example:\n"
      "    StepType.SORT.value, StepType(\"RUN_FILTER\")  # ('SORT', StepType.RUN_FILTER)\n"
      "    Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"spend\"]}).step_type  # StepType.SORT\n\n"
      "What each kind's step does, and the StepParam keys its parameter map needs and may hold besides\n"
      "(Step.validate_step checks them):\n";
  // Kind values run from 0 to KIND_COUNT - 1 without gaps, and the same number indexes kKindNames
  // and kKindDocs. KIND_COUNT itself is no kind and must stay outside the loop.
  for (int k = 0; k < KIND_COUNT; ++k) {
    KindParams p = kind_params(Kind(k));
    // The text so far ends with a line break, so this one makes the blank line that separates the
    // blocks.
    d += "\n";
    d += kKindNames[k];
    d += "\n";
    // kKindDocs is sized by KIND_COUNT, so an entry too many does not compile, but an entry too
    // few leaves a null pointer that cannot become a std::string. Neighbouring literals join when
    // no comma stands between them, so a comma lost between two kinds merges their texts and
    // shifts the later ones.
    d += indented(kKindDocs[k]);
    // The needs line is printed even for a kind without requirements, as "Needs: nothing", so the
    // reader can tell that case from an omission. The optional keys get a line only when there are
    // some.
    d += indented("Needs: " + (p.needs.empty() ? std::string("nothing") : joined(p.needs, "; ")));
    if (!p.may.empty()) d += indented("May hold: " + joined(p.may, ", "));
  }
  return d;
}

// Composes the StepParam docstring by turning the rules round: kind_params answers which keys a
// kind takes, and this asks it for every kind to learn which kinds take a key. That repeats the
// kind_params calls for each key, work done when make_step_param builds the class and not when a
// step is made.
std::string step_param_doc() {
  std::string d =
      "The keys of a step's parameter map. A member is its own text (\"COLUMN_NAME\"), so a map read from\n"
      "JSON answers a lookup by a member and the reverse.\n\n"
      "What each key holds, what it means, the values the steps take and the kinds whose steps carry it:\n";
  for (size_t i = 0; i < kParamNames.size(); ++i) {
    const ParamDoc& p = kParamDocs[i];
    std::vector<std::string> kinds;
    for (int k = 0; k < KIND_COUNT; ++k) {
      KindParams kp = kind_params(Kind(k));
      // Kinds are collected in Kind order, so the list under a key follows the order of the
      // StepType reference. A key that no kind mentions would still get its block, with nothing
      // after "Kinds: ".
      if (kp.mentions(kParamNames[i])) kinds.push_back(kKindNames[k]);
    }
    d += "\n";
    d += kParamNames[i];
    d += "\n";
    // The first operand is made a std::string because two plain C strings cannot be added with +.
    d += indented(std::string(p.value) + ": " + p.meaning);
    // The test is required, not cosmetic: accepts is nullptr in many rows, and appending a null C
    // string is undefined. Such a key simply has no "Accepts" line.
    if (p.accepts) d += indented(std::string("Accepts: ") + p.accepts);
    d += indented("Kinds: " + joined(kinds, ", "));
  }
  // The example mixes a member and plain texts as keys of one map, which works because a member
  // equals its own text. The map carries the column, the old value and the new value, the three
  // parts that appear in the friendly name on its last line.
  d +=
      "\nExample:\n"
      "    params = {StepParam.COLUMN_NAME: \"city\", \"OLD_VALUE\": \"Lima\", \"NEW_VALUE\": \"Peru\"}\n"
      "    params[\"COLUMN_NAME\"], StepParam.from_value(\"OLD_VALUE\") in params  # ('city', True)\n"
      "    step = Step(StepType.UPDATE_VALUES, params)\n"
      "    step.get_friendly_name()  # 'Update values city from value: Lima to value: Peru'";
  return d;
}

// Attaches fixed docstrings to Step's members by name. make_step_class calls this after it has
// registered the members and before build, and the names given here must match the names
// registered there. Unlike the two enumeration references, nothing here is derived from the rules,
// so a change in a member's behaviour needs its text and its example changed as well.
void add_step_docs(mvl::ClassBuilder& b) {
  // The check described here runs inside the constructor when a kind is given. Step() without a
  // kind skips it, which create_from_dict relies on: it makes an empty step first, fills in the
  // fields and only then validates.
  b.doc(
      "One recorded step: its kind (StepType), its parameter map (StepParam keys to values) and whether it\n"
      "runs on a Worker Node. Step(kind, params) keeps the map as given and checks it against the kind\n"
      "(validate_step); WrangleC.run_step applies it to a data frame.\n"
      "Example:\n"
      "    step = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: \"col[spend] > 100\"})\n"
      "    step.get_friendly_name()  # 'Filter with: col[spend] > 100'");
  // The work goes in this order: step_type, step_params, the saved values turned back into their
  // types, run_on_node, then the check. The dict test is exact, so an instance of a dict subclass
  // is refused as well. For a kind the reader did not know, the check's AttributeError is raised
  // again with the dictionary's own step_type added to the message, so the exception type stays
  // the same while the text grows.
  b.member_doc("create_from_dict",
               "A Step read from a step dictionary (the form a worksheet file and a Worker Node keep: step_type,\n"
               "step_params, run_on_node), then checked with validate_step, whose errors pass through. A\n"
               "parameter holding a saved date ({\"saved_date\": ..., \"date_type\": ...}), duration\n"
               "({\"saved_duration\": ..., \"duration_type\": ...}), tuple ({\"saved_tuple\": [...]}) or mapping\n"
               "keyed by other than texts ({\"saved_mapping\": [[key, value], ...], \"mapping_type\": \"dict\"})\n"
               "gives that value back, of its own type; one that cannot be read raises ValueError naming the\n"
               "parameter. Anything but a dict or None\n"
               "raises TypeError before anything is read.\n"
               "Example:\n"
               "    saved = {\"step_type\": \"RENAME_COLUMN\", \"run_on_node\": False,\n"
               "             \"step_params\": {\"FROM_COLUMN_NAME\": \"spend\", \"TO_COLUMN_NAME\": "
               "\"total_spend\"}}\n"
               "    Step.create_from_dict(saved).get_friendly_name()  # 'Rename column spend to "
               "total_spend'");
  // This is a property, hence no parentheses in the examples. Reading it can change the step: for
  // a kind whose text starts with "NODE_" the getter stores True in run_on_node before returning
  // it, even over a False given to the constructor. For other kinds it returns the stored value
  // untouched, so the first example gives None and not False.
  b.member_doc("will_run_on_node",
               "True when the step runs on a Worker Node: always for the NODE_ kinds (which sets run_on_node),\n"
               "otherwise run_on_node as given: None for a step made without it.\n"
               "Example:\n"
               "    Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"age\"]}).will_run_on_node  # None\n"
               "    Step(StepType.SORT, {StepParam.COLUMN_LIST: [\"age\"]}, "
               "run_on_node=False).will_run_on_node  # False\n"
               "    Step(StepType.NODE_HANDLE_MISSING_INFER, {StepParam.COLUMN_LIST: "
               "[\"age\"]}).will_run_on_node  # True");
  // The example needs no explicit call, because the constructor validates: RENAME_COLUMN is given
  // its old name but not TO_COLUMN_NAME, so making the step already raises. The opening words
  // "Unknown step type " are more than wording, since create_from_dict recognises that error by
  // them; a change to the message has to be made there too.
  b.member_doc("validate_step",
               "Checks the parameter map against the kind (see StepType for what each kind needs).\n"
               "Raises AttributeError \"Unknown step type ...\" for a kind that is none of StepType's, and\n"
               "AssertionError naming the missing or surplus parameter (these are skipped under python -O);\n"
               "a code, formula or UDF parameter that is not text raises TypeError in every mode.\n"
               "Example:\n"
               "    try:\n"
               "        Step(StepType.RENAME_COLUMN, {StepParam.FROM_COLUMN_NAME: \"spend\"})\n"
               "    except AssertionError as e:\n"
               "        problem = str(e)\n"
               "    problem  # 'Step parameter TO_COLUMN_NAME is missing'");
  // The minimum of two characters means a one-letter name such as "f" gives False although Python
  // would accept it. In the example "add_flag" passes, while "2fast" fails on its first character.
  b.member_doc("is_valid_method_name",
               "True when method_name is text of two or more ASCII letters, digits and _, not starting with a digit.\n"
               "Example:\n"
               "    Step.is_valid_method_name(\"add_flag\"), Step.is_valid_method_name(\"2fast\")  # "
               "(True, False)");
  // In the example the first line is dropped whole, without leaving an empty line. The second
  // keeps the two blanks that stood before its #, because trailing blanks are not trimmed. The
  // last gains a line break that the input did not have, since one is added after every line kept.
  // Lost indentation makes the result fit for searching, not for running.
  b.member_doc("remove_code_comments",
               "The code without its comments: lines that are only a comment go, the rest of each line loses what\n"
               "follows its first #, and each line its leading blanks.\n"
               "Example:\n"
               "    Step.remove_code_comments(\"# totals\\n  x = 1  # one\\ny = 2\")  # "
               "'x = 1  \\ny = 2\\n'");
  // In the example the comment line goes first, so the search starts on "def add_flag(df):" and
  // takes what lies between "def " and the bracket. With can_start_with_underscore false, code
  // defining _prep and then add_flag gives "add_flag": the first name is rejected and the search
  // moves on to the next "def ".
  b.member_doc("get_method_name_in_code",
               "The name of the first function the code defines (\"def name(\"), comments removed; \"\" when it\n"
               "defines none. With can_start_with_underscore false, names beginning with _ are passed over.\n"
               "Example:\n"
               "    Step.get_method_name_in_code(\"# flags\\ndef add_flag(df):\\n    return df\")  # "
               "'add_flag'");
  // CONN_CONF wins whenever the key is in the map; CONN_CONF_FILE is looked at only without it. In
  // the example the held dict goes to the factory, which picks the class from it, so no file is
  // read. A path that does not exist gives None, not an error, so callers have to handle None even
  // for a SAVE step.
  b.member_doc("get_conn_conf",
               "The connection configuration of a LOAD, SAVE or JOIN step: CONN_CONF through\n"
               "ConnConfFactory.create_or_get, else the JSON file CONN_CONF_FILE names when it exists; None\n"
               "for other kinds or when neither is there.\n"
               "Example:\n"
               "    target = {\"conn_type\": \"DISK_FILE\", \"file_path\": \"out.csv\"}\n"
               "    save = Step(StepType.SAVE, {StepParam.CONN_CONF: target})\n"
               "    conf = save.get_conn_conf()\n"
               "    type(conf).__name__, conf.file_path  # ('DiskFileConnConf', 'out.csv')");
  // The example holds the configuration as JSON text, the same form in which a file's content
  // reaches create_or_get, so both routes end in the same call. The second step names a file that
  // is absent: the existence test fails before any reading, and the result is None.
  b.member_doc("get_model_conf",
               "The model configuration of a NODE_MODEL_BUILD step: MODEL_CONF through\n"
               "ModelConfFactory.create_or_get, else the JSON file MODEL_CONF_FILE names when it exists; None\n"
               "otherwise.\n"
               "Example:\n"
               "    conf = '{\"model_name\": \"churn\"}'\n"
               "    build = Step(StepType.NODE_MODEL_BUILD, {StepParam.MODEL_CONF: conf})\n"
               "    build.get_model_conf().model_name  # 'churn'\n"
               "    unread = Step(StepType.NODE_MODEL_BUILD, {StepParam.MODEL_CONF_FILE: \"missing.json\"})\n"
               "    unread.get_model_conf()  # None");
  // The example shows the expression placed unchanged after a fixed opening. The class docstring
  // above and the StepParam reference quote friendly names too, so a change of wording has to be
  // carried to those texts.
  b.member_doc("get_friendly_name",
               "A one-line description of the step for the activity log and the App (\"Filter with: ...\").\n"
               "Example:\n"
               "    big = Step(StepType.RUN_FILTER, {StepParam.FILTER_EXPRESSION: \"col[spend] > 100\"})\n"
               "    big.get_friendly_name()  # 'Filter with: col[spend] > 100'");
  // The lookup goes one way and covers three names. "Integer" or "Boolean" comes back as given,
  // and so does "String", so applying the function twice does no harm.
  b.member_doc("get_developer_friendly_type",
               "A type name as developers write it: \"Text\" gives \"String\", \"Decimal\" \"Double\", \"Date Time\"\n"
               "\"DateTime\"; any other value is returned as it is.\n"
               "Example:\n"
               "    [Step.get_developer_friendly_type(t) for t in (\"Text\", \"Decimal\")]  # ['String', "
               "'Double']");
  // The name must begin with "Unnamed: " for anything to change; "spend" does not and comes back
  // as it was. In "Unnamed: 3" that opening is replaced by "_c" and the number is kept, which
  // gives "_c3".
  b.member_doc("rename_col_for_spark",
               "A column name as Spark's reader makes it: \"Unnamed: 3\" becomes \"_c3\"; other names are kept.\n"
               "Example:\n"
               "    Step.rename_col_for_spark(\"Unnamed: 3\"), Step.rename_col_for_spark(\"spend\")  # "
               "('_c3', 'spend')");
}

}  // namespace mvl::steps
