#include "filter_step.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "step_access.hpp"

namespace mvl::wrangle {

namespace {

constexpr const char* kCheckName = "__mvl_column__";

struct Rewritten {
  py::str query;                       // what the frame's query operation receives
  py::str check;                       // the same text with every column reference as a plain name
  std::vector<size_t> refs;            // where those names start in `check`, in characters
  std::vector<std::string> ref_names;  // the column names, as written
};

// Characters (code points) of a UTF-8 text, as the host's tokenizer counts columns.
size_t chars_in(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

py::object rep(py::object s, const char* from, const char* to) { return s.attr("replace")(from, to); }

// Column names go between backticks for the engines whose query understands
// them; the two RAPIDS engines take bare names only.
std::string quoted_name(const std::string& name, const std::string& quote) {
  if (quote.empty()) {
    py::str n(name);
    if (!truthy(n.attr("isidentifier")()) || truthy(mvl::attr("keyword", "iskeyword")(n)))
      mvl::value_error("Column name '" + name + "' cannot be used in a filter on this engine: " +
                       "only names made of letters, digits and underscores are allowed");
    return name;
  }
  if (name.find('`') != std::string::npos)
    mvl::value_error("Column name '" + name + "' holds a backtick (`) and cannot be used in a filter");
  return quote + name + quote;
}

Rewritten rewrite(py::handle filter_str, py::handle eng) {
  py::object s = py::reinterpret_borrow<py::object>(filter_str);
  s = rep(s, "==  BLANK", "== BLANK");
  s = rep(s, "!=  BLANK", "!= BLANK");
  s = rep(s, "== BLANK", ".isnull()");
  s = rep(s, "!= BLANK", ".notnull()");
  s = rep(s, ".startswith(", ".str.startswith(na=False, pat=");
  s = rep(s, ".endswith(", ".str.endswith(na=False, pat=");
  s = rep(s, ".contains(", ".str.contains(na=False, pat=");
  s = rep(s, "\n", "  ");
  s = s.attr("lstrip")();

  std::string quote = eng_is(eng, {"RAPIDS", "RAPIDS_DASK"}) ? "" : "`";
  std::string text = py::cast<std::string>(s), query, check;
  std::vector<size_t> refs;
  std::vector<std::string> ref_names;
  size_t pos = 0, check_chars = 0;
  // Scanning goes forward only, so a name that itself holds "col[" cannot
  // make the rewriting start over.
  while (true) {
    size_t start = text.find("col[", pos);
    if (start == std::string::npos) break;
    size_t end = text.find(']', start + 4);
    if (end == std::string::npos)
      mvl::value_error("Filter expression has a column reference \"col[\" without its closing \"]\": " +
                       text);
    std::string name = text.substr(start + 4, end - start - 4);
    ref_names.push_back(name);
    query.append(text, pos, start - pos).append(quoted_name(name, quote));
    std::string before = text.substr(pos, start - pos);
    check.append(before);
    check_chars += chars_in(before);
    refs.push_back(check_chars);
    check.append(kCheckName);
    check_chars += chars_in(kCheckName);
    pos = end + 1;
  }
  query.append(text, pos, std::string::npos);
  check.append(text, pos, std::string::npos);
  return {py::str(query), py::str(check), std::move(refs), std::move(ref_names)};
}

[[noreturn]] void refuse(const std::string& what) {
  mvl::value_error(
      "Filter expression not allowed: " + what +
      ". A filter may hold column references, values, comparisons, and/or/not, arithmetic, and the "
      "tests isnull, notnull, startswith, endswith and contains");
}

// pandas resolves "__pd_eval_local_NAME", bare or between backticks, to the
// caller's variable NAME, and other dunder names reach the caller's globals.
bool reserved(const std::string& name) { return name.rfind("__", 0) == 0; }

[[noreturn]] void refuse_reserved(const std::string& name) {
  refuse("the name " + name + " (names beginning with \"__\" are reserved)");
}

std::string node_kind(py::handle node) { return mvl::type_name(node); }

bool one_of(const std::string& v, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (v == n) return true;
  return false;
}

// Only the shapes the filter language produces may reach the query engine:
// no other attribute, call, subscript or '@' variable.
void check_node(py::handle node) {
  const std::string k = node_kind(node);
  if (k == "Expression") return check_node(node.attr("body"));
  if (k == "Constant" || k == "Name") return;
  if (k == "BoolOp") {
    for (py::handle v : node.attr("values")) check_node(v);
    return;
  }
  if (k == "BinOp") {
    std::string op = node_kind(node.attr("op"));
    if (!one_of(op, {"Add", "Sub", "Mult", "Div", "FloorDiv", "Mod", "Pow", "BitAnd", "BitOr"}))
      refuse("the operator " + op);
    check_node(node.attr("left"));
    return check_node(node.attr("right"));
  }
  if (k == "UnaryOp") {
    std::string op = node_kind(node.attr("op"));
    if (!one_of(op, {"Not", "USub", "UAdd", "Invert"})) refuse("the operator " + op);
    return check_node(node.attr("operand"));
  }
  if (k == "Compare") {
    for (py::handle op : node.attr("ops")) {
      std::string o = node_kind(op);
      if (!one_of(o, {"Eq", "NotEq", "Lt", "LtE", "Gt", "GtE", "In", "NotIn"})) refuse("the comparison " + o);
    }
    check_node(node.attr("left"));
    for (py::handle c : node.attr("comparators")) check_node(c);
    return;
  }
  if (k == "List" || k == "Tuple") {
    for (py::handle e : node.attr("elts")) check_node(e);
    return;
  }
  if (k == "Call") {
    py::object func = node.attr("func");
    if (node_kind(func) != "Attribute") refuse("a call of something other than a column test");
    std::string name = py::cast<std::string>(func.attr("attr"));
    py::object target = func.attr("value");
    if (one_of(name, {"isnull", "notnull"})) {
      if (py::len(node.attr("args")) || py::len(node.attr("keywords"))) refuse(name + "() with arguments");
    } else if (one_of(name, {"startswith", "endswith", "contains"})) {
      if (node_kind(target) != "Attribute" || py::cast<std::string>(target.attr("attr")) != "str")
        refuse("the method " + name + " outside a text test");
      target = target.attr("value");
      for (py::handle arg : node.attr("args"))
        if (node_kind(arg) != "Constant") refuse("a text test whose argument is not a value");
      for (py::handle kw : node.attr("keywords")) {
        py::object arg = kw.attr("arg");
        if (arg.is_none() || !one_of(py::cast<std::string>(arg), {"na", "pat", "case", "regex"}))
          refuse("an unknown option of " + name);
        if (node_kind(kw.attr("value")) != "Constant") refuse("a text test whose argument is not a value");
      }
    } else {
      refuse("the method " + name);
    }
    return check_node(target);
  }
  if (k == "Attribute") refuse("the attribute ." + py::cast<std::string>(node.attr("attr")));
  refuse("a " + k + " expression");
}

// Quoted values must end where every query engine sees them end: plain
// '...' or "..." only (a triple-quoted or prefixed text reads differently in
// Spark SQL), and no comments. Every column reference must stand as a name of
// its own: one inside a quoted value would put the name's quotes into the
// query, so text the check reads as a value could reach the engine as code.
void check_tokens(const Rewritten& r) {
  py::module_ tk = mvl::imp("tokenize");
  py::object readline = mvl::attr("io", "StringIO")(r.check).attr("readline");
  py::object string_tok = tk.attr("STRING"), comment_tok = tk.attr("COMMENT"), name_tok = tk.attr("NAME");
  std::vector<size_t> names;
  std::vector<std::string> dunders;               // names of two leading underscores, as written
  std::vector<std::pair<size_t, size_t>> values;  // where quoted values lie
  for (py::handle tok : tk.attr("generate_tokens")(readline)) {
    py::object type = tok.attr("type");
    if (mvl::eq(type, comment_tok)) refuse("a comment");
    if (mvl::eq(type, name_tok)) {
      py::tuple at = tok.attr("start");
      std::string name = py::cast<std::string>(tok.attr("string"));
      if (name == kCheckName && py::cast<long>(at[0]) == 1)
        names.push_back(py::cast<size_t>(at[1]));
      else if (reserved(name))
        dunders.push_back(name);
      continue;
    }
    if (!mvl::eq(type, string_tok)) continue;
    std::string text = py::cast<std::string>(tok.attr("string"));
    py::tuple from = tok.attr("start"), to = tok.attr("end");
    if (py::cast<long>(from[0]) == 1 && py::cast<long>(to[0]) == 1)
      values.emplace_back(py::cast<size_t>(from[1]), py::cast<size_t>(to[1]));
    if (text.empty() || (text[0] != '\'' && text[0] != '"')) refuse("a prefixed text value");
    if (text.rfind("\'\'\'", 0) == 0 || text.rfind("\"\"\"", 0) == 0) refuse("a triple-quoted text value");
  }
  for (size_t at : r.refs) {
    if (std::find(names.begin(), names.end(), at) != names.end()) continue;
    for (const auto& [from, to] : values)
      if (at > from && at < to) refuse("a column reference inside a quoted value");
    refuse("a column reference run together with other text");
  }
  // A user's own "__mvl_column__" sits where no reference was made.
  if (names.size() > r.refs.size()) dunders.push_back(kCheckName);
  if (!dunders.empty()) refuse_reserved(dunders.front());
  for (const std::string& name : r.ref_names)
    if (reserved(name)) refuse_reserved(name);
}

void check_query(const Rewritten& r) {
  py::object tree;
  try {
    tree = mvl::attr("ast", "parse")(r.check, py::arg("mode") = "eval");
    check_tokens(r);
  } catch (py::error_already_set& e) {
    // tokenize reports unterminated input with its own error types
    mvl::catch_only(e, {PyExc_SyntaxError, mvl::attr("tokenize", "TokenError")});
    mvl::value_error("Filter expression could not be read: " + py::cast<std::string>(r.query));
  }
  check_node(tree);
}

// pandas' own evaluation of the query on one batch of a pandas-on-Spark
// frame. Names that are no column resolve to nothing: the batch runs inside
// Spark's worker, whose variables a filter must not reach.
py::object batch_mask(py::handle part, py::handle query, bool python) {
  py::dict none_local, none_global;
  if (python)
    return part.attr("eval")(query, py::arg("engine") = "python", py::arg("local_dict") = none_local,
                             py::arg("global_dict") = none_global);
  return part.attr("eval")(query, py::arg("local_dict") = none_local, py::arg("global_dict") = none_global);
}

// pandas-on-Spark's query is Spark SQL: it takes no engine option, knows no
// isnull/notnull or text tests, and compares missing cells as SQL does (a
// != on a missing cell drops the row pandas keeps). The rows are chosen by
// pandas' evaluation, batch by batch, which gives each row pandas' answer.
py::object spark_filter(py::handle df, const py::str& query, bool python) {
  py::object fn = this_module()("WrangleC").attr("_filter_batch_mask");
  py::object mask = df.attr("pandas_on_spark").attr("transform_batch")(fn, query, py::bool_(python));
  if (!mvl::eq(mask.attr("dtype"), mvl::attr("numpy", "dtype")("bool")))
    mvl::value_error("Filter expression does not give a truth value for each row: " +
                     py::cast<std::string>(query));
  return df[mask];
}

py::object run_filter(py::handle df, py::handle step) {
  py::object expr = param(step, "FILTER_EXPRESSION");
  py::object eng = engine_of(df);
  if (!expr.is_none() && !mvl::is_str(expr))
    mvl::type_error("Argument 'filter_str' has incorrect type (expected str, got " + mvl::type_name(expr) +
                    ")");
  Rewritten r = rewrite(expr, eng);
  check_query(r);
  // Only the text tests need the python engine; the other engines' queries
  // choose their own default.
  const bool python = py::cast<std::string>(r.query).find(".str.") != std::string::npos;
  if (eng_is(eng, {"SPARK"})) return spark_filter(df, r.query, python);
  if (python) return df.attr("query")(r.query, py::arg("engine") = "python");
  return df.attr("query")(r.query);
}

py::object replace_str_index(py::object text, py::object index, py::handle replacement) {
  py::object slice = mvl::attr("builtins", "slice");
  py::object head = text[slice(py::none(), index)];
  py::object tail = text[slice(index.attr("__add__")(1), py::none())];
  std::string out = mvl::str(head) + mvl::str(replacement) + mvl::str(tail);
  return py::str(out);
}

py::object convert_filter_to_query(py::handle filter_str, py::handle engine) {
  return rewrite(filter_str, engine).query;
}

}  // namespace

void add_filter_step(mvl::ClassBuilder& cb) {
  cb.static_method("_replace_str_index",
                   {"text", mvl::Param("index").def(py::int_(0)), mvl::Param("replacement").def(py::str(""))},
                   impl<&replace_str_index>);
  cb.static_method("_convert_filter_to_query", {mvl::Param("filter_str").str(), "engine"},
                   impl<&convert_filter_to_query>);
  cb.static_method("_step_run_filter", {"df", "step"}, impl<&run_filter>);
  cb.static_method("_filter_batch_mask", {"part", "query", "python"}, impl<&batch_mask>);
}

}  // namespace mvl::wrangle
