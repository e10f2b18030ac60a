#include "step_validation.hpp"

#include <algorithm>
#include <climits>
#include <mvl/step_code.hpp>
#include <mvl/suggest.hpp>
#include <optional>

#include "step_enums.hpp"

namespace mvl::steps {

namespace {

enum class Op : unsigned char {
  Need,      // key present, else "Step parameter K is missing"
  Either,    // one of two keys present
  Count,     // lo <= count <= hi, else kind + text + count
  CountBare, // the same, message without the count
  When,      // when lo <= count <= hi: one of the keys present, else text
  ModelRef,  // a model path, or both MLflow addresses
};

struct Rule {
  Op op;
  const char* k[3] = {nullptr, nullptr, nullptr};
  long lo = 0, hi = 0;
  const char* text = nullptr;
};

constexpr long kAny = LONG_MAX;

Rule need(const char* k) { return {Op::Need, {k}}; }
Rule either(const char* a, const char* b) { return {Op::Either, {a, b}}; }
Rule count(long lo, long hi, const char* text) { return {Op::Count, {}, lo, hi, text}; }
Rule when(long lo, long hi, std::initializer_list<const char*> keys, const char* text) {
  Rule r{Op::When, {}, lo, hi, text};
  int i = 0;
  for (const char* k : keys) r.k[i++] = k;
  return r;
}

const std::vector<std::vector<Rule>>& rules() {
  static const std::vector<std::vector<Rule>> t = [] {
    std::vector<std::vector<Rule>> r(KIND_COUNT);
    const char* m3_1 = " step expects 1 parameter(s), got ";
    const char* m3_2 = " step expects 2 parameters, got ";
    const char* le2 = " step expects 2 or less parameters, got ";
    const char* le3 = " step expects 3 or less parameters, got ";
    r[LOAD] = {either("CONN_CONF", "CONN_CONF_FILE"), count(0, 2, " step expects 1 or 2 parameters, got "),
               when(2, 2, {"NODE_ENG_CONF"}, "Optional second load parameter can only be NODE_ENG_CONF")};
    r[SAVE] = {either("CONN_CONF", "CONN_CONF_FILE"), count(1, 1, m3_1)};
    r[JOIN] = {either("CONN_CONF", "CONN_CONF_FILE"), need("LEFT_KEY_COLUMN_NAME"),
               need("RIGHT_KEY_COLUMN_NAME"), need("JOIN_TECHNIQUE"), need("JOIN_SUFFIX_FOR_OVERLAP"),
               need("JOIN_SUMMARY_COLUMN"), count(6, 9, " step expects 6 to 9 parameters, got "),
               when(7, kAny, {"NODE_ENG_CONF", "RIGHT_WBK_UUID", "RIGHT_WBK_NAME"},
                    "Optional parameter(s) can only be NODE_ENG_CONF, RIGHT_WBK_UUID or RIGHT_WBK_NAME")};
    r[DELETE_COLUMNS] = {need("COLUMN_LIST"), count(1, 1, m3_1)};
    r[RENAME_COLUMN] = {need("FROM_COLUMN_NAME"), need("TO_COLUMN_NAME"), count(2, 2, m3_2)};
    r[CHANGE_COLUMN_TYPE] = {need("COLUMN_NAME"), need("COLUMN_TYPE"), count(2, 2, m3_2)};
    r[RUN_FILTER] = {need("FILTER_EXPRESSION"), count(1, 1, " step expects 1 parameter, got ")};
    r[RUN_FORMULA] = {need("NEW_COLUMN_NAME"), need("FORMULA_EXPRESSION"),
                      count(0, 4, " step expects 4 or less parameters, got "),
                      when(3, kAny, {"UDF_DEF_CODE_LIST", "FORMULA_RETURN_TYPE"},
                           "2nd or 3rd parameters need to be UDF_DEF_CODE_LIST or FORMULA_RETURN_TYPE")};
    r[ONE_HOT] = {need("COLUMN_NAME"), need("COLUMN_PREFIX"), count(2, 2, m3_2)};
    r[CATEGORICAL_MAP] = {need("COLUMN_NAME"), need("COLUMN_SUFFIX"), count(2, 2, m3_2)};
    r[SPLIT_COLUMN] = {need("COLUMN_NAME"), need("SPLIT_USING"), count(0, 3, le3),
                       when(3, 3, {"NUMBER_OF_SPLITS"}, "3rd step parameter can be NUMBER_OF_SPLITS")};
    r[HANDLE_MISSING] = {
        need("HANDLE_MISSING_TECHNIQUE"), count(0, 3, le3),
        when(2, kAny, {"COLUMN_LIST", "HANDLE_MISSING_CUSTOM_VALUE"},
             "2nd or 3rd parameters need to be COLUMN_LIST or HANDLE_MISSING_CUSTOM_VALUE")};
    r[UPDATE_VALUES] = {need("COLUMN_NAME"), need("OLD_VALUE"), need("NEW_VALUE"),
                        count(3, 3, " step expects 3 parameters, got ")};
    // With both keys present every other count is above 2, hence this wording.
    r[RUN_CODE] = {need("CODE_BLOCK"), need("CODE_BLOCK_IS_ENCODED"), count(2, 2, le2)};
    r[SORT] = {need("COLUMN_LIST"), count(0, 2, le2),
               when(2, 2, {"ASCENDING_LIST"}, "Second parameter can only be ASCENDING_LIST")};
    r[GROUP_BY] = {need("COLUMN_LIST"), need("GROUP_BY_AGG_DICT"), count(2, 2, m3_2)};
    r[NODE_HANDLE_MISSING_INFER] = {
        count(0, 2, le2),
        when(2, 2, {"COLUMN_LIST"},
             "2nd parameters need to be COLUMN_LIST, or there shouldn't be a 2nd parameter to apply to all "
             "columns")};
    r[NODE_PREDICT] = {{Op::ModelRef,
                        {},
                        0,
                        0,
                        "NODE_PREDICT step needs NODE_MODEL_CONF_PATH, or both NODE_MODEL_MLFLOW_TRACKING_URI "
                        "and NODE_MODEL_MLFLOW_MODEL_URI"},
                       need("NEW_COLUMN_NAME"),
                       need("COLUMN_LIST"),
                       {Op::CountBare, {}, 3, 4, " step expects 3 or 4 parameters"}};
    r[NODE_MODEL_BUILD] = {either("MODEL_CONF", "MODEL_CONF_FILE"), count(1, 1, m3_1)};
    r[NODE_RUN_SQL] = {need("CODE_BLOCK"), need("TABLE_NAME"), count(2, 2, " step expects 2 parameters, got ")};
    return r;
  }();
  return t;
}

bool step_validation_has(py::handle params, const char* key) {
  int r = PySequence_Contains(params.ptr(), py::str(key).ptr());
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

// The message of the first rule of the kind that fails, or "".
std::string first_failure(py::handle params, Kind kind, long n) {
  const std::string kname = kKindNames[kind];
  for (const Rule& r : rules()[kind]) {
    switch (r.op) {
      case Op::Need:
        if (!step_validation_has(params, r.k[0]))
          return std::string("Step parameter ") + r.k[0] + " is missing";
        break;
      case Op::Either:
        if (!step_validation_has(params, r.k[0]) && !step_validation_has(params, r.k[1]))
          return std::string("Must have step parameter ") + r.k[0] + " or " + r.k[1];
        break;
      case Op::Count:
        if (n < r.lo || n > r.hi) return kname + r.text + std::to_string(n);
        break;
      case Op::CountBare:
        if (n < r.lo || n > r.hi) return kname + r.text;
        break;
      case Op::When: {
        if (n < r.lo || n > r.hi) break;
        bool any = false;
        for (const char* k : r.k)
          if (k && step_validation_has(params, k)) any = true;
        if (!any) return r.text;
        break;
      }
      case Op::ModelRef:
        if (!step_validation_has(params, "NODE_MODEL_CONF_PATH") &&
            !(step_validation_has(params, "NODE_MODEL_MLFLOW_TRACKING_URI") &&
              step_validation_has(params, "NODE_MODEL_MLFLOW_MODEL_URI")))
          return r.text;
        break;
    }
  }
  return "";
}

// Every key a kind's rules name.
std::vector<std::string> kind_keys(Kind kind) {
  std::vector<std::string> keys;
  auto add = [&](const char* k) {
    if (k && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.emplace_back(k);
  };
  for (const Rule& r : rules()[kind]) {
    for (const char* k : r.k) add(k);
    if (r.op == Op::ModelRef)
      for (const char* k : {"NODE_MODEL_CONF_PATH", "NODE_MODEL_MLFLOW_TRACKING_URI", "NODE_MODEL_MLFLOW_MODEL_URI"})
        add(k);
  }
  return keys;
}

std::string listed(const std::vector<std::string>& items, const char* last) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
  return out;
}

// What follows a rule's message when the step holds keys its kind does not
// take (a misspelt key, one of another kind): each such key, the near key
// it may stand for, and the keys the kind takes. "" when there is none.
std::string foreign_key_help(py::handle params, Kind kind) {
  const std::vector<std::string> keys = kind_keys(kind);
  const std::string kname = kKindNames[kind];
  std::string help;
  for (py::handle key : params.attr("keys")()) {
    const std::string k = PyUnicode_Check(key.ptr()) ? mvl::str(key) : mvl::repr(key);
    if (PyUnicode_Check(key.ptr()) && std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
    help += help.empty() ? "" : "; ";
    if (std::optional<std::string> near = did_you_mean(k, keys))
      help += "the step has " + k + " (did you mean " + *near + "?)";
    else
      help += "the step has " + k + ", which a " + kname + " step does not take";
  }
  if (help.empty()) return "";
  const KindParams p = kind_params(kind);
  std::string takes = "a " + kname + " step takes ";
  if (p.needs.empty())
    takes += "no key it must have";
  else
    takes += listed(p.needs, " and ");
  if (!p.may.empty()) takes += (p.needs.empty() ? ", and may take " : ", and may take ") + listed(p.may, " or ");
  return help + "; " + takes;
}

// The keys of a step that its kind does not take but that stand near one
// it does (a slip: "HANDLE_MISSING_CUSTOM_VALU"). The rules count such a
// key like any other, so a step could pass them and then run without the
// value it meant to give; a key near none of the kind's keys is left to the
// rules, which accept what the counts allow.
std::vector<std::string> slipped_keys(py::handle params, Kind kind) {
  const std::vector<std::string> keys = kind_keys(kind);
  std::vector<std::string> out;
  for (py::handle key : params.attr("keys")()) {
    if (!PyUnicode_Check(key.ptr())) continue;
    const std::string k = mvl::str(key);
    if (std::find(keys.begin(), keys.end(), k) == keys.end() && did_you_mean(k, keys)) out.push_back(k);
  }
  return out;
}

}  // namespace

std::string unknown_kind_help(py::handle step_type) {
  if (step_type.is_none()) return "";
  std::vector<std::string> kinds(kKindNames.begin(), kKindNames.end());
  const std::string given = PyUnicode_Check(step_type.ptr()) ? mvl::str(step_type) : mvl::repr(step_type);
  std::optional<std::string> near = did_you_mean(given, kinds);
  return std::string("; ") + (near ? "did you mean " + *near + "? " : "") + "the kinds are " + listed(kinds, " and ");
}

bool KindParams::mentions(const std::string& key) const {
  auto in = [&](const std::string& item) {
    // Keys stand between blanks and brackets, or at either end.
    size_t at = 0;
    while ((at = item.find(key, at)) != std::string::npos) {
      size_t end = at + key.size();
      bool starts = at == 0 || item[at - 1] == ' ' || item[at - 1] == '(';
      bool ends = end == item.size() || item[end] == ' ' || item[end] == ')';
      if (starts && ends) return true;
      at = end;
    }
    return false;
  };
  for (auto& n : needs)
    if (in(n)) return true;
  for (auto& m : may)
    if (in(m)) return true;
  return false;
}

KindParams kind_params(Kind kind) {
  KindParams p;
  for (const Rule& r : rules()[kind]) {
    switch (r.op) {
      case Op::Need: p.needs.emplace_back(r.k[0]); break;
      case Op::Either: p.needs.push_back(std::string(r.k[0]) + " or " + r.k[1]); break;
      case Op::When:
        for (const char* k : r.k)
          if (k) p.may.emplace_back(k);
        break;
      case Op::ModelRef:
        p.needs.emplace_back(
            "NODE_MODEL_CONF_PATH or (NODE_MODEL_MLFLOW_TRACKING_URI and NODE_MODEL_MLFLOW_MODEL_URI)");
        break;
      case Op::Count:
      case Op::CountBare: break;
    }
  }
  return p;
}

void validate_step(py::handle step) {
  // Counted first, in every mode: a missing map fails here as the host does.
  py::object params = step.attr("step_params");
  long n = (long)py::len(params.attr("keys")());
  py::object step_type = step.attr("step_type");
  Kind kind = kind_of(step_type);
  if (kind == KIND_COUNT) attribute_error("Unknown step type " + str(step_type) + unknown_kind_help(step_type));
  // The per-kind rules raise AssertionError, as host assertions would, but
  // hold under python -O too: a step that skipped them would fail later, at
  // run time, with a bare KeyError far from the step that caused it.
  std::string failed = first_failure(params, kind, n);
  if (!failed.empty()) {
    std::string help = foreign_key_help(params, kind);
    assertion_error(help.empty() ? failed : failed + "; " + help);
  }
  std::vector<std::string> slipped = slipped_keys(params, kind);
  if (!slipped.empty())
    assertion_error(
        std::string(slipped.size() == 1 ? "Unknown step parameter " : "Unknown step parameters ") +
        listed(slipped, " and ") + "; " + foreign_key_help(params, kind));
  // Not an assertion: the code a step carries is what the review shows and
  // what runs, under -O too.
  check_step_code(step);
}

}  // namespace mvl::steps
