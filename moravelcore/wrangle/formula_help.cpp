// The checks of a formula's calls against the catalogue, and the help its
// failures get, in the user's terms (col[a], ROUND, Digits) rather than the
// translation's (df['a'], mvl_round_fast, n).
#include "formula_help.hpp"

#include <mvl/suggest.hpp>
#include <optional>
#include <string>

#include "formula_ast.hpp"
#include "formula_kinds.hpp"
#include "formula_translate.hpp"
#include "param_shapes.hpp"

namespace mvl::wrangle {

namespace {

std::string kind(py::handle node) { return mvl::type_name(node); }

py::object catalogue() { return mvl::loaded("moravelcore.wrangle2").attr("WrangleC2").attr("arr_fn"); }

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// One catalogue entry as the checks read it.
struct Param {
  std::string name;  // without its mark
  char mark = 0;     // '!' required, '*' repeatable, 0 optional
  std::string type, description;
};
struct Entry {
  std::string name;
  std::vector<Param> params;
};

std::vector<std::string> catalogue_names() {
  std::vector<std::string> out;
  for (py::handle e : catalogue()) {
    py::object n = py::reinterpret_borrow<py::object>(e)[py::int_(1)];
    if (PyUnicode_Check(n.ptr())) out.push_back(mvl::utf8(n));
  }
  return out;
}

// The entry whose method stem is `stem` (its name lower-cased, "." as "_").
std::optional<Entry> entry_of_stem(const std::string& stem) {
  for (py::handle e : catalogue()) {
    py::object item = py::reinterpret_borrow<py::object>(e);
    if (!PyList_Check(item.ptr()) || py::len(item) < 8 || !PyUnicode_Check(item[py::int_(1)].ptr())) continue;
    std::string name = mvl::utf8(item[py::int_(1)]);
    std::string s = lower(name);
    for (char& c : s)
      if (c == '.') c = '_';
    if (s != stem) continue;
    Entry out{name, {}};
    for (py::handle p : item[py::int_(6)]) {
      py::object rec = py::reinterpret_borrow<py::object>(p);
      if (py::len(rec) < 3) return std::nullopt;
      Param param;
      param.name = mvl::str(rec[py::int_(0)]);
      if (!param.name.empty() && (param.name[0] == '!' || param.name[0] == '*')) {
        param.mark = param.name[0];
        param.name.erase(0, 1);
      }
      param.type = mvl::str(rec[py::int_(1)]);
      param.description = mvl::str(rec[py::int_(2)]);
      out.params.push_back(std::move(param));
    }
    return out;
  }
  return std::nullopt;
}

// How many positional arguments a method takes: [least, most], most -1 for
// any number.
std::optional<std::pair<long, long>> method_counts(py::handle method) {
  py::object sig = py::getattr(method, "__signature__", py::none());
  if (sig.is_none()) return std::nullopt;
  py::object P = mvl::attr("inspect", "Parameter");
  py::object empty = P.attr("empty");
  long least = 0, most = 0;
  for (py::handle p : sig.attr("parameters").attr("values")()) {
    py::object k = p.attr("kind");
    if (k.equal(P.attr("VAR_POSITIONAL"))) {
      most = -1;
    } else if (k.equal(P.attr("POSITIONAL_ONLY")) || k.equal(P.attr("POSITIONAL_OR_KEYWORD"))) {
      if (most >= 0) ++most;
      if (py::object(p.attr("default")).is(empty)) ++least;
    }
  }
  return std::make_pair(least, most);
}

bool is_name(py::handle node, const char* id) {
  return kind(node) == "Name" && mvl::str(node.attr("id")) == id;
}

// The catalogue call a node makes: the method stem and how many leading
// arguments are the translation's own (the engine and row count of a
// column-wise head).
bool catalogue_call(py::handle node, std::string& stem, size_t& skip) {
  if (kind(node) != "Call") return false;
  py::object f = node.attr("func");
  if (kind(f) != "Attribute" || !is_name(f.attr("value"), "WrangleC2")) return false;
  std::string attr = mvl::str(f.attr("attr"));
  if (attr.rfind("mvl_", 0) != 0) return false;
  stem = attr.substr(4);
  skip = 0;
  const std::string fast = "_fast";
  py::list args = node.attr("args");
  if (stem.size() > fast.size() && stem.compare(stem.size() - fast.size(), fast.size(), fast) == 0 &&
      py::len(args) >= 2 && kind(args[0]) == "Constant" && PyUnicode_Check(args[0].attr("value").ptr())) {
    stem.erase(stem.size() - fast.size());
    skip = 2;
  }
  return true;
}

// A column reference of the translated text: the frame or the row indexed by
// a constant.
bool column_ref(py::handle node, py::object& key) {
  if (kind(node) != "Subscript") return false;
  py::object v = node.attr("value"), s = node.attr("slice");
  if (!(is_name(v, "df") || is_name(v, "_mvl_row")) || kind(s) != "Constant") return false;
  key = s.attr("value");
  return true;
}

py::object first_column_ref(py::handle node) {
  for (py::handle n : mvl::attr("ast", "walk")(node)) {
    py::object key;
    if (column_ref(n, key)) return key;
  }
  return py::object();
}

std::string col_text(py::handle key) { return "col[" + mvl::str(py::str(key)) + "]"; }

// An argument as the user wrote it, where that is short to say.
std::string written(py::handle node) {
  py::object key;
  if (column_ref(node, key)) return col_text(key);
  if (kind(node) == "Constant") return mvl::str(py::repr(node.attr("value")));
  std::string stem;
  size_t skip;
  if (catalogue_call(node, stem, skip)) {
    auto e = entry_of_stem(stem);
    std::string args;
    py::list list = node.attr("args");
    for (size_t i = skip; i < (size_t)py::len(list); ++i)
      args += (args.empty() ? "" : ", ") + written(list[i]);
    if (args.size() > 60) args = "...";
    return (e ? e->name : upper(stem)) + "(" + args + ")";
  }
  py::object inner = first_column_ref(node);
  if (inner) return "an expression of " + col_text(inner);
  return "an expression";
}

std::string plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string count_text(const Entry& e, long given, long least, long most) {
  long cat_least = 0;
  bool star = false;
  for (const Param& p : e.params) {
    if (p.mark == '!') ++cat_least;
    if (p.mark == '*') star = true;
  }
  long lo = std::max(least, cat_least);
  long hi = (star || most < 0) ? -1 : std::max<long>(lo, std::min<long>(most, (long)e.params.size()));
  std::string names;
  for (const Param& p : e.params)
    names += (names.empty() ? "" : ", ") + p.name + (p.mark == '*' ? ", ..." : "");
  std::string takes;
  if (hi == 0)
    takes = "takes no arguments";
  else if (hi < 0)
    takes = "takes " + std::to_string(lo) + " or more arguments";
  else if (hi == lo)
    takes = "takes " + plural(lo, "argument", "arguments");
  else
    takes = "takes " + std::to_string(lo) + " to " + std::to_string(hi) + " arguments";
  if (!names.empty()) takes += " (" + names + ")";
  return e.name + " " + takes + ", the formula gives " + std::to_string(given);
}

// What a type text of the catalogue takes, in words, and as kinds of values
// ("f" numbers, "b" truths, "T" texts, "M" dates); empty kinds: anything.
std::pair<std::string, std::string> accepted(const std::string& type) {
  if (type == "Integer") return {"a whole number", "fb"};
  if (type == "Decimal" || type == "Integer, Decimal") return {"a number", "fb"};
  if (type == "Integer, Decimal, Boolean") return {"a number or a truth value", "fb"};
  if (type == "Integer, Decimal, Text") return {"a number or a text", "fbT"};
  if (type == "Text") return {"a text", "T"};
  if (type == "Boolean") return {"a truth value (True or False)", "bf"};
  if (type == "DateTime") return {"a date", "M"};
  return {"", ""};
}

const char* kind_words(char k) {
  switch (k) {
    case 'f':
      return "numbers";
    case 'b':
      return "truth values";
    case 'T':
      return "texts";
    case 'M':
      return "dates";
  }
  return "values";
}

bool in_memory_pandas(py::handle df) {
  py::object cls = py::type::of(df);
  return mvl::str(cls.attr("__module__")).rfind("pandas", 0) == 0 &&
         mvl::str(cls.attr("__name__")) == "DataFrame";
}

// The kind of values a column holds (objects: by their first value), with
// that value where it was read; 0 where not known.
char column_values_kind(py::handle df, py::handle key, std::string& sample) {
  py::object columns = df.attr("columns");
  if (!truthy(columns.attr("is_unique")) || !columns.contains(key)) return 0;
  py::object dtype = df.attr("dtypes")[key];
  // pandas' nullable and Arrow's numbers and truths too: a frame computed
  // later tells their kind by its type alone.
  bool nullable = false;
  const char number = number_kind(dtype, nullable);
  std::string k = number == 'b' ? "b" : number ? "f" : column_kind(dtype, false);
  if (!in_memory_pandas(df)) return k.empty() ? 0 : k[0];
  py::object col = df[key];
  py::object at = col.attr("first_valid_index")();
  if (at.is_none()) return 0;  // only missing cells: any function takes those
  py::object v = col.attr("loc")[at];
  // numpy's scalars as the plain values they stand for (1, not np.int64(1))
  if (!PyUnicode_Check(v.ptr()) && py::hasattr(v, "item") &&
      mvl::str(py::type::of(v).attr("__module__")).rfind("numpy", 0) == 0)
    v = v.attr("item")();
  sample = mvl::str(py::repr(v));
  if (!k.empty()) return k[0];
  if (PyBool_Check(v.ptr())) return 'b';
  if (PyUnicode_Check(v.ptr())) return 'T';
  if (PyLong_Check(v.ptr()) || PyFloat_Check(v.ptr())) return 'f';
  if (py::isinstance(v, mvl::attr("datetime", "datetime"))) return 'M';
  return 0;
}

char constant_kind(py::handle value) {
  if (value.is_none()) return 0;
  if (PyBool_Check(value.ptr())) return 'b';
  if (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())) return 'f';
  if (PyUnicode_Check(value.ptr())) return 'T';
  return 0;
}

const Param* param_at(const Entry& e, size_t i) {
  if (i < e.params.size()) return &e.params[i];
  if (!e.params.empty() && e.params.back().mark == '*') return &e.params.back();
  return nullptr;
}

bool has_function(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The kind of values an expression gives, where its operators or functions
// tell (arithmetic of numbers gives numbers, + of texts texts); 0 otherwise.
char expression_kind(py::handle node, py::handle df) {
  py::object key;
  std::string sample;
  if (column_ref(node, key)) return column_values_kind(df, key, sample);
  std::string k = kind(node);
  if (k == "Constant") return constant_kind(node.attr("value"));
  if (k == "UnaryOp") {
    std::string op = kind(node.attr("op"));
    return op == "USub" || op == "UAdd" ? expression_kind(node.attr("operand"), df) : 0;
  }
  if (k == "BinOp") {
    std::string op = kind(node.attr("op"));
    char l = expression_kind(node.attr("left"), df), r = expression_kind(node.attr("right"), df);
    if (op == "Add") return l == r ? l : 0;
    if (op == "Sub" || op == "Mult" || op == "Div" || op == "FloorDiv" || op == "Pow")
      return (l == 'f' && r != 'T') || (r == 'f' && l != 'T') ? 'f' : 0;
    return 0;
  }
  bool unknown = false;
  std::string w = written_columnwise_kind(node, df, false, unknown);
  return !unknown && w.size() == 1 ? w[0] : 0;
}

// A column of decimals where a whole number is taken. pandas reads a column
// of whole numbers that has a blank cell as decimals, which the whole-number
// functions refuse; the way out is to fill the blanks and change the type.
// Inside a partition only the whole frame could tell, so the help says both.
std::string decimals_help(py::handle df, py::handle key, bool whole_frame) {
  const std::string fix =
      "fill its blank cells (a HANDLE_MISSING step), then change its type to \"Integer\" "
      "(a CHANGE_COLUMN_TYPE step)";
  if (!whole_frame || !in_memory_pandas(df))
    return ": if they are whole numbers read as decimals because of blank cells, " + fix;
  py::object col = df[key];
  // Objects as the numbers a math function computes of them.
  if (is_numpy_kind(col.attr("dtype"), "O")) col = mvl::attr("pandas", "to_numeric")(col, py::arg("errors") = "coerce");
  py::object values = col.attr("dropna")();
  if (!truthy(values.attr("eq")(values.attr("round")()).attr("all")())) return "";
  if (truthy(col.attr("hasnans")))
    return ": pandas reads a column of whole numbers with a blank cell as decimals; " + fix;
  return ": change its type to \"Integer\" first (a CHANGE_COLUMN_TYPE step)";
}

// The argument of a call whose kind its parameter does not take.
std::string kind_help(py::handle tree, py::handle df, bool show_values, bool type_error) {
  std::vector<std::string> names = catalogue_names();
  for (py::handle node : mvl::attr("ast", "walk")(tree)) {
    std::string stem;
    size_t skip;
    if (!catalogue_call(node, stem, skip)) continue;
    auto e = entry_of_stem(stem);
    if (!e) continue;
    py::list args = node.attr("args");
    for (size_t i = skip; i < (size_t)py::len(args); ++i) {
      const Param* p = param_at(*e, i - skip);
      if (!p) break;
      auto [words, kinds] = accepted(p->type);
      if (kinds.empty()) continue;
      py::handle arg = args[i];
      py::object key;
      std::string sample;
      char k = 0;
      bool is_col = column_ref(arg, key);
      bool is_expr = false;
      if (is_col) {
        k = column_values_kind(df, key, sample);
        if (!show_values) sample.clear();
      } else if (kind(arg) == "Constant") {
        k = constant_kind(arg.attr("value"));
      } else if (py::hasattr(df, "dtypes")) {
        // An expression: the kind its operators and functions give, from the
        // columns' types (objects tell nothing).
        k = expression_kind(arg, df);
        is_expr = true;
      }
      if (type_error && is_col && k == 'f' && p->type == "Integer") {
        py::object dtype = df.attr("dtypes")[key];
        // Objects holding numbers are computed as floats where a cell is
        // blank or not whole: such a column holds decimals for the function.
        const bool objects = is_numpy_kind(dtype, "O");
        if (objects && !sample.empty()) {
          py::object col = df[key];
          sample = mvl::str(py::repr(py::float_(col.attr("loc")[col.attr("first_valid_index")()])));
        }
        if (objects || (py::hasattr(dtype, "kind") && mvl::str(dtype.attr("kind")) == "f"))
          return e->name + " takes " + words + " for " + p->name + ", and " + col_text(key) +
                 " holds decimals" + (sample.empty() ? "" : " such as " + sample) +
                 decimals_help(df, key, show_values);
      }
      if (!k || kinds.find(k) != std::string::npos) continue;
      std::string out = e->name + " takes " + words + " for " + p->name + ", and ";
      if (is_col) {
        out += col_text(key) + " holds " + kind_words(k) + (sample.empty() ? "" : " such as " + sample);
        if (k == 'T' && kinds.find('f') != std::string::npos && has_function(names, "VALUE"))
          out += ": convert it with VALUE(" + col_text(key) + ")";
        else if (k == 'T' && kinds == "M")
          // DATEVALUE gives a day number, which no date function takes.
          out += ": change its type to \"Date Time\" first (a CHANGE_COLUMN_TYPE step)";
        else if (k != 'T' && kinds == "T" && has_function(names, "TEXT"))
          out += ": convert it with TEXT(" + col_text(key) + ")";
      } else if (is_expr) {
        out += written(arg) + " gives " + kind_words(k);
      } else {
        out += "the formula gives " + written(arg);
      }
      return out;
    }
  }
  return "";
}

bool text_operand(py::handle node, py::handle df) {
  py::object key;
  std::string sample;
  if (column_ref(node, key)) return column_values_kind(df, key, sample) == 'T';
  return kind(node) == "Constant" && PyUnicode_Check(node.attr("value").ptr());
}

// Operators of other languages that join texts (& in spreadsheets, + of a
// text and a number).
std::string operator_help(py::handle tree, py::handle df) {
  for (py::handle node : mvl::attr("ast", "walk")(tree)) {
    if (kind(node) != "BinOp") continue;
    std::string op = kind(node.attr("op"));
    if (op != "BitAnd" && op != "BitOr" && op != "Add") continue;
    py::object l = node.attr("left"), r = node.attr("right");
    bool lt = text_operand(l, df), rt = text_operand(r, df);
    if (!lt && !rt) continue;
    std::string example = "CONCAT(" + written(l) + ", " + written(r) + ")";
    if (op == "BitAnd") return "join texts with CONCAT, as in " + example + " ('&' is 'and' of truth values)";
    if (op == "BitOr") return "'|' is 'or' of truth values; join texts with CONCAT, as in " + example;
    if (!(lt && rt)) return "join texts with CONCAT, as in " + example;
  }
  return "";
}

// The kind of an operand of an order: as expression_kind, and a Spark
// column of Spark's texts as texts (pandas-on-Spark types them as objects,
// whose values only a job would read), so Spark's note is pandas'.
char order_kind(py::handle node, py::handle df) {
  char k = expression_kind(node, df);
  py::object key;
  if (k || in_memory_pandas(df) || !column_ref(node, key)) return k;
  if (mvl::str(py::type::of(df).attr("__module__")).rfind("pyspark.pandas", 0) != 0) return k;
  py::object columns = py::getattr(df, "columns", py::none());
  if (columns.is_none() || !columns.contains(key)) return k;
  py::object type = py::getattr(df[key].attr("spark"), "data_type", py::none());
  return !type.is_none() && mvl::str(py::type::of(type).attr("__name__")) == "StringType" ? 'T' : k;
}

// An order (<, <=, >, >=) of numbers or truths with texts: the comparison
// is to blame, not the functions whose values it compares.
std::string compare_help(py::handle tree, py::handle df) {
  static const std::pair<const char*, const char*> kOrder[] = {{"Lt", "<"}, {"LtE", "<="}, {"Gt", ">"}, {"GtE", ">="}};
  auto said = [&](py::handle node, char k) {
    py::object key;
    if (column_ref(node, key)) return col_text(key) + " holds " + kind_words(k);
    if (kind(node) == "Constant") return written(node) + (k == 'T' ? " is a text" : k == 'b' ? " is a truth value" : " is a number");
    return written(node) + " gives " + kind_words(k);
  };
  for (py::handle node : mvl::attr("ast", "walk")(tree)) {
    if (kind(node) != "Compare") continue;
    py::object left = node.attr("left");
    py::list ops = node.attr("ops"), rights = node.attr("comparators");
    for (size_t i = 0; i < (size_t)py::len(ops); ++i) {
      py::object right = rights[i];
      const std::string op = kind(ops[i]);
      const char* mark = nullptr;
      for (const auto& [name, m] : kOrder)
        if (op == name) mark = m;
      char l = mark ? order_kind(left, df) : 0, r = mark ? order_kind(right, df) : 0;
      auto number = [](char k) { return k == 'f' || k == 'b'; };
      if ((l == 'T' && number(r)) || (number(l) && r == 'T')) {
        py::handle texts = l == 'T' ? left : right, numbers = l == 'T' ? right : left;
        const char n = l == 'T' ? r : l;
        std::vector<std::string> names = catalogue_names();
        std::string out = std::string("'") + mark + "' orders values of one kind, and " + said(left, l) + " while " +
                          said(right, r);
        // A written value is the one to write again.
        std::string fix;
        const bool text_written = kind(texts) == "Constant", number_written = kind(numbers) == "Constant";
        if (text_written)
          fix = "write a number without quotes";
        else if (number_written)
          fix = "write a text in quotes";
        if (!text_written && !number_written && has_function(names, "VALUE"))
          fix = "convert the texts with VALUE(" + written(texts) + ")";
        if (!text_written && !number_written && n == 'f' && has_function(names, "TEXT"))
          fix += (fix.empty() ? "convert" : ", or") + std::string(" the numbers with TEXT(") + written(numbers) + ")";
        return fix.empty() ? out : out + ": " + fix;
      }
      left = right;
    }
  }
  return "";
}

// The functions of the formula and what each takes, when no one argument
// is to blame.
std::string calls_help(py::handle tree) {
  std::vector<std::string> seen;
  std::string out;
  for (py::handle node : mvl::attr("ast", "walk")(tree)) {
    std::string stem;
    size_t skip;
    if (!catalogue_call(node, stem, skip)) continue;
    auto e = entry_of_stem(stem);
    if (!e || std::find(seen.begin(), seen.end(), e->name) != seen.end()) continue;
    seen.push_back(e->name);
    std::string params;
    for (const Param& p : e->params) {
      auto [words, kinds] = accepted(p.type);
      params += (params.empty() ? "" : ", ") + p.name + (words.empty() ? "" : " (" + words + ")") +
                (p.mark == '*' ? ", ..." : "");
    }
    out += (out.empty() ? "" : "; ") + e->name + " takes " + (params.empty() ? "no arguments" : params);
  }
  return out.empty() ? "" : "in this formula, " + out;
}

// Marks of other languages outside the quoted texts of a formula.
std::string syntax_help(const std::string& formula) {
  bool semicolon = false, single_eq = false, angle_ne = false, and_and = false;
  char quote = 0;
  for (size_t i = 0; i < formula.size(); ++i) {
    char c = formula[i];
    if (quote) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      semicolon = true;
    } else if (c == '<' && i + 1 < formula.size() && formula[i + 1] == '>') {
      angle_ne = true;
    } else if ((c == '&' || c == '|') && i + 1 < formula.size() && formula[i + 1] == c) {
      and_and = true;
      ++i;
    } else if (c == '=') {
      char before = i ? formula[i - 1] : ' ';
      char after = i + 1 < formula.size() ? formula[i + 1] : ' ';
      if (after == '=')
        ++i;
      else if (before != '!' && before != '<' && before != '>')
        single_eq = true;
    }
  }
  std::string out;
  auto add = [&](const std::string& s) { out += (out.empty() ? "" : "; ") + s; };
  if (semicolon) add("separate arguments with ',' (not ';')");
  if (single_eq) add("compare with '==' (a single '=' is no comparison)");
  if (angle_ne) add("write '!=' for 'not equal' (not '<>')");
  if (and_and) add("write 'and' and 'or' (not '&&' and '||')");
  return out;
}

// Points the syntax error `exc`, which the compiler raised for `statement`,
// at the place in `formula` that `map` traces it to: its text, line and
// offsets become the formula's, so a traceback's caret is under what the
// user wrote. Returns where, in words, or "" where the place is not known.
std::string locate_syntax_error(py::handle exc, py::handle formula, const py::str& statement,
                                const WrittenMap& map) {
  py::object line = py::getattr(exc, "lineno", py::none()), offset = py::getattr(exc, "offset", py::none());
  if (!PyLong_Check(line.ptr()) || !PyLong_Check(offset.ptr()) ||
      !mvl::eq(py::getattr(exc, "filename", py::none()), py::str("<formula>")))
    return "";
  U32 out = to_u32(statement), written = to_u32(formula);
  // Line ends as the compiler counts them; a lone carriage return is left
  // unlocated rather than guessed.
  if (out.find(U'\r') != U32::npos || written.find(U'\r') != U32::npos) return "";
  // Characters from 0 in `out` of a line (from 1) and offset (from 1; 0
  // for the end of the input).
  auto absolute = [&out](long ln, long off) -> long {
    size_t at = 0;
    for (long l = 1; l < ln; ++l) {
      at = out.find(U'\n', at);
      if (at == U32::npos) return -1;
      ++at;
    }
    if (off <= 0) return (long)out.size();
    return std::min<long>((long)(at + off - 1), (long)out.size());
  };
  long from = absolute(py::cast<long>(line), py::cast<long>(offset));
  if (from < 0) return "";
  size_t w = map.written_at((size_t)from);
  // The formula's line and offset of its character w.
  auto place = [&written](size_t at, long& ln, long& off, U32& text) {
    size_t start = 0;
    ln = 1;
    for (size_t i = 0; i < at && i < written.size(); ++i)
      if (written[i] == U'\n') {
        ++ln;
        start = i + 1;
      }
    size_t end = written.find(U'\n', start);
    text = written.substr(start, end == U32::npos ? U32::npos : end - start);
    off = (long)(at - start) + 1;
  };
  long ln = 1, off = 1;
  U32 text;
  place(w, ln, off, text);
  py::object end_line = py::none(), end_offset = py::none();
  py::object el = py::getattr(exc, "end_lineno", py::none()), eo = py::getattr(exc, "end_offset", py::none());
  if (PyLong_Check(el.ptr()) && PyLong_Check(eo.ptr()) && py::cast<long>(eo) > 0) {
    long to = absolute(py::cast<long>(el), py::cast<long>(eo));
    if (to > from) {
      size_t we = std::max(map.written_at((size_t)to - 1) + 1, w + 1);
      long eln = 1, eoff = 1;
      U32 etext;
      place(we - 1, eln, eoff, etext);
      end_line = py::int_(eln);
      end_offset = py::int_(eoff + 1);
    }
  } else if (PyLong_Check(eo.ptr())) {
    end_line = el;
    end_offset = eo;
  }
  py::str text_obj = from_u32(text);
  exc.attr("lineno") = py::int_(ln);
  exc.attr("offset") = py::int_(w >= written.size() && py::cast<long>(offset) <= 0 ? 0 : off);
  exc.attr("text") = text_obj;
  if (py::hasattr(exc, "end_lineno")) {
    exc.attr("end_lineno") = end_line;
    exc.attr("end_offset") = end_offset;
  }
  py::tuple args = exc.attr("args");
  if (py::len(args) == 2) {
    py::list details(args[1]);
    if (py::len(details) >= 4) {
      details[1] = exc.attr("lineno");
      details[2] = exc.attr("offset");
      details[3] = text_obj;
      if (py::len(details) >= 6) {
        details[4] = end_line;
        details[5] = end_offset;
      }
      exc.attr("args") = py::make_tuple(args[0], py::tuple(details));
    }
  }
  return place_in_written(mvl::utf8(formula), (long)w, "the formula");
}

}  // namespace

void explain_unclosed_reference(py::error_already_set& e, py::handle formula) {
  if (mvl::must_pass(e) || !e.matches(PyExc_AttributeError)) return;
  try {
    long at = unclosed_reference(formula);
    if (at < 0 || mvl::str(py::str(e.value())) != "Formula does not have closing ] for col[") return;
    add_help(e.value(),
             place_in_written(mvl::utf8(formula), at, "the formula") + ": end the reference with ]", false);
  } catch (py::error_already_set& inner) {
    mvl::catch_only(inner);  // explaining must never hide the error it explains
  }
}

void check_calls(const py::str& statement, bool use_fast) {
  py::object tree;
  try {
    tree = parse_source(statement, "<formula>", "eval");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_SyntaxError);
    return;  // the compiler reports it
  }
  py::object cls = mvl::loaded("moravelcore.wrangle2").attr("WrangleC2");
  for (py::handle node : mvl::attr("ast", "walk")(tree)) {
    std::string stem;
    size_t skip;
    if (!catalogue_call(node, stem, skip)) continue;
    py::list args = node.attr("args");
    bool plain = py::len(node.attr("keywords")) == 0;
    for (py::handle a : args)
      if (kind(a) == "Starred") plain = false;
    if (!plain) continue;  // the method's binder judges those
    auto e = entry_of_stem(stem);
    if (!e) continue;
    py::object method = py::getattr(cls, ("mvl_" + stem).c_str(), py::none());
    if (method.is_none()) continue;
    auto counts = method_counts(method);
    long given = (long)py::len(args) - (long)skip;
    if (counts && (given < counts->first || (counts->second >= 0 && given > counts->second)))
      mvl::type_error(count_text(*e, given, counts->first, counts->second));
    if (!use_fast || skip == 0) continue;
    // The column-wise twins take these parameters as one value for the whole
    // column; row by row a column's values are single values and pass.
    for (size_t i = 0; i < e->params.size() && skip + i < (size_t)py::len(args); ++i) {
      const Param& p = e->params[i];
      if (p.description.find("(Cannot be a column)") == std::string::npos) continue;
      py::object key = first_column_ref(args[skip + i]);
      if (!key) continue;
      mvl::type_error(e->name + " takes a text for " + p.name + ", not a column, and the formula gives " +
                      written(args[skip + i]) + ": write the text itself, such as " + e->name +
                      "(..., 'abc') in its place");
    }
  }
}

std::string name_help(const std::string& name, bool called) {
  std::string up = upper(name);
  std::vector<std::string> names = catalogue_names();
  if (called) {
    if (has_function(names, up.c_str())) return "use " + up + ": function names are upper case";
    if (auto near = mvl::did_you_mean(up, names))
      return "did you mean " + *near + "? function names are upper case";
    return "";
  }
  std::string low = lower(name);
  if (low == "true" || low == "false" || low == "none" || low == "null")
    return "write True, False or None for those values";
  if (has_function(names, up.c_str()))
    return "call the function as " + up + "(...), or write col[" + name + "] for the column " + name;
  return "write col[" + name + "] for the column " + name;
}

std::string unknown_function_help(const std::string& name) {
  if (auto near = mvl::did_you_mean(name, catalogue_names())) return "\nDid you mean " + *near + "?";
  return "";
}

namespace {

// A worksheet opened with its data names its columns by its file's header
// texts ("7", "True", "2020-01-01 00:00:00", or "2020-01-01" where every
// date label was a midnight): a label that is no text, and whose text names
// a column, is told so.
std::string header_text_help(py::handle label, py::handle columns) {
  if (PyUnicode_Check(label.ptr())) return "";
  py::list texts;
  texts.append(py::str(label));
  if (mvl::is_instance(label, mvl::attr("pandas", "Timestamp")) && mvl::eq(label, label.attr("normalize")()))
    texts.append(label.attr("strftime")("%Y-%m-%d"));
  for (py::handle c : columns)
    if (PyUnicode_Check(c.ptr()) && texts.contains(c))
      return "; the column " + mvl::repr(c) +
             " holds that label's text, as the columns of a worksheet opened with its data are named: name that "
             "column instead";
  return "";
}

}  // namespace

std::string missing_column_text(py::handle key, py::handle columns) {
  return "no column " + mvl::str(py::repr(key)) + "; " + mvl::name_help(key, columns, "columns") +
         header_text_help(key, columns);
}

void explain_missing_column(py::error_already_set& e, py::handle df, py::handle names) {
  if (!e.matches(PyExc_KeyError)) return;
  try {
    py::object columns = py::getattr(df, "columns", py::none());
    if (columns.is_none() || !py::isinstance<py::iterable>(names)) return;
    // One text is one name, as pandas reads it (not its letters).
    py::object listed = PyUnicode_Check(names.ptr()) ? py::object(py::make_tuple(names))
                                                     : py::reinterpret_borrow<py::object>(names);
    for (py::handle n : listed) {
      if (PyList_Check(n.ptr()) || PyTuple_Check(n.ptr())) continue;  // a shape the step reports itself
      // A date or a duration labels columns too (pandas' own error prints
      // it in a list: "[Timestamp('2020-01-01 00:00:00')] not found in axis").
      const bool label = PyUnicode_Check(n.ptr()) || PyLong_Check(n.ptr()) || PyFloat_Check(n.ptr()) ||
                         mvl::is_instance(n, mvl::attr("datetime", "date")) ||
                         mvl::is_instance(n, mvl::attr("datetime", "timedelta"));
      if (!label && !missing_scalar(n)) continue;
      if (columns.contains(n)) continue;
      e.value().attr("args") = py::make_tuple(py::str(missing_column_text(n, columns)));
      return;
    }
  } catch (py::error_already_set& inner) {
    mvl::catch_only(inner);  // explaining must never hide the error it explains
  }
}

// Set on an error once it carries its help: an error raised inside a
// partition passes the step's own explanation too.
namespace {

constexpr const char* kExplained = "_mvl_explained";

void mark_explained(py::handle exc) {
  if (PyObject_SetAttrString(exc.ptr(), kExplained, Py_True) < 0)
    PyErr_Clear();  // a class without attributes
}

}  // namespace

void explain_step_error(py::error_already_set& e, const std::function<std::string()>& help,
                        bool attribute_errors) {
  py::object replacement;
  try {
    if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_ValueError) &&
        !(attribute_errors && e.matches(PyExc_AttributeError)))
      return;
    replacement = add_help(e.value(), help(), true);
  } catch (py::error_already_set& inner) {
    mvl::catch_only(inner);  // explaining must never hide the error it explains
    return;
  }
  if (!replacement) return;
  PyException_SetCause(replacement.ptr(), e.value().inc_ref().ptr());  // steals the cause
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(replacement.ptr())), replacement.ptr());
  throw py::error_already_set();
}

std::string cells_kind(py::handle dtype) {
  if (mvl::is_instance(dtype, mvl::attr("pandas", "CategoricalDtype"))) return "categories";
  py::object kind = py::getattr(dtype, "kind", py::none());
  const std::string k = PyUnicode_Check(kind.ptr()) ? mvl::str(kind) : "";
  if (k == "b") return "truths";
  if (k == "i" || k == "u" || k == "f" || k == "c") return "numbers";
  if (k == "M") return "dates";
  if (k == "m") return "durations";
  return "texts";
}

std::string column_kind(py::handle dtypes, py::handle label) {
  if (!mvl::truthy(dtypes.attr("index").attr("__contains__")(label))) return "";
  py::object dtype = dtypes[label];
  if (!py::hasattr(dtype, "kind")) return "";  // a label held twice
  return cells_kind(dtype) + ": " + mvl::str(dtype);
}

py::object add_help(py::handle exc, const std::string& help, bool may_replace) {
  if (help.empty() || py::hasattr(exc, kExplained)) return py::object();
  mark_explained(exc);
  if (py::isinstance(exc, py::handle(PyExc_SyntaxError))) {
    py::object msg = py::getattr(exc, "msg", py::none());
    if (!PyUnicode_Check(msg.ptr())) return py::object();
    std::string text = mvl::utf8(msg) + "\n" + help;
    exc.attr("msg") = py::str(text);
    py::tuple args = exc.attr("args");
    if (py::len(args) >= 1) {
      py::list a(args);
      a[0] = py::str(text);
      exc.attr("args") = py::tuple(a);
    }
    return py::object();
  }
  // Where the text is the one argument, the help goes into it; the text is
  // read back, since a class's own str() may not show its arguments.
  py::str original = py::str(exc);
  py::str text(mvl::utf8(original) + "\n" + help);
  py::tuple args = exc.attr("args");
  if (!py::isinstance(exc, py::handle(PyExc_KeyError)) && py::len(args) == 1 &&
      PyUnicode_Check(args[0].ptr()) && original.equal(args[0])) {
    exc.attr("args") = py::make_tuple(text);
    if (py::str(exc).equal(text)) return py::object();
    exc.attr("args") = args;
  }
  // Another library's class that holds more than its text (numpy's, Arrow's):
  // the host's own kind it derives from, raised from it.
  if (!may_replace || py::isinstance(exc, py::handle(PyExc_UnicodeError))) {
    if (py::hasattr(exc, "add_note")) exc.attr("add_note")(py::str(help));
    return py::object();
  }
  for (PyObject* base : {PyExc_TypeError, PyExc_ValueError, PyExc_AttributeError, PyExc_IndexError,
                         PyExc_OverflowError, PyExc_NotImplementedError})
    if (py::isinstance(exc, py::handle(base))) {
      py::object replacement = py::handle(base)(text);
      mark_explained(replacement);
      return replacement;
    }
  return py::object();
}

void explain_failure(py::error_already_set& e, py::handle formula, py::handle df, const py::str& statement,
                     const std::vector<py::object>& keys, bool show_values, const WrittenMap* map) {
  if (mvl::must_pass(e)) return;
  py::object replacement;
  try {
    py::object exc = e.value();
    if (e.matches(PyExc_KeyError)) {
      py::tuple args = exc.attr("args");
      if (py::len(args) != 1) return;
      py::object key = args[0];
      bool read = false;
      for (const py::object& k : keys) read = read || k.equal(key);
      py::object columns = py::getattr(df, "columns", py::none());
      if (!read || columns.is_none() || columns.contains(key)) return;
      exc.attr("args") = py::make_tuple(py::str(missing_column_text(key, columns)));
      return;
    }
    if (e.matches(PyExc_SyntaxError)) {
      if (!PyUnicode_Check(formula.ptr())) return;
      std::string help = map ? locate_syntax_error(exc, formula, statement, *map) : "";
      std::string marks = syntax_help(mvl::utf8(formula));
      if (!marks.empty()) help += (help.empty() ? "" : "; ") + marks;
      add_help(exc, help, false);
      return;
    }
    // The guard's refusals and the formula language's own name errors carry their help.
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exc.ptr()));
    if (type == PyExc_RuntimeError || e.matches(PyExc_NameError) || !e.matches(PyExc_Exception)) return;
    py::object tree = parse_source(statement, "<formula>", "eval");
    std::string help = kind_help(tree, df, show_values, e.matches(PyExc_TypeError));
    if (help.empty()) help = operator_help(tree, df);
    if (help.empty() && e.matches(PyExc_TypeError)) help = compare_help(tree, df);
    // What the functions take is only a reminder: it never changes the
    // error's class.
    bool pointed = !help.empty();
    // (Not inside a partition: the step's own errors of the values' type are
    // raised there, and need none.)
    if (!pointed && show_values && e.matches(PyExc_TypeError)) help = calls_help(tree);
    replacement = add_help(exc, help, pointed);
  } catch (py::error_already_set& inner) {
    // Explaining must never hide the error it explains.
    mvl::catch_only(inner);
    return;
  }
  if (!replacement) return;
  PyException_SetCause(replacement.ptr(), e.value().inc_ref().ptr());  // steals the cause
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(replacement.ptr())), replacement.ptr());
  throw py::error_already_set();
}

}  // namespace mvl::wrangle
