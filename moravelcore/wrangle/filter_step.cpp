#include "filter_step.hpp"

#include <algorithm>
#include <mvl/own_label.hpp>
#include <string_view>
#include <vector>

#include "compare_kinds.hpp"
#include "engines/engine.hpp"
#include "engines/spark/spark_engine.hpp"
#include "engines/spark/spark_exprs.hpp"
#include "filter_language.hpp"
#include "formula_ast.hpp"
#include "formula_bounds.hpp"
#include "formula_help.hpp"
#include "formula_kinds.hpp"
#include "formula_texts.hpp"
#include "formula_translate.hpp"
#include "partition_columns.hpp"
#include "pattern_steps.hpp"
#include "step_access.hpp"
#include "written_places.hpp"

namespace mvl::wrangle {

namespace {

// Characters (code points) of a UTF-8 text, as the host's tokenizer counts columns.
size_t chars_in(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

struct Rewritten {
  std::string written;                  // the filter as the user wrote it
  py::str query;                        // what the frame's evaluation receives
  py::str check;                        // the text checked: each column reference as its own name
  std::vector<size_t> refs;             // where those names start in `check`, in characters
  std::vector<std::string> ref_idents;  // the name standing at each of them
  std::vector<std::string> idents;      // each distinct column's name in the text
  std::vector<std::string> columns;     // the column each of them stands for
  bool bare = false;                    // the query holds the columns' own names
  // Where each piece of `check` came from in `written` (characters), so that
  // a place the reader names can be shown as the user wrote it.
  struct Seg {
    size_t check_from, check_len, written_from;
    bool exact;  // the piece is the written text itself, character for character
  };
  std::vector<Seg> segs;
  size_t written_at(long check_offset) const {
    for (const Seg& g : segs)
      if (check_offset >= (long)g.check_from && check_offset < (long)(g.check_from + g.check_len))
        return g.exact ? g.written_from + (check_offset - g.check_from) : g.written_from;
    return chars_in(written);
  }
};

py::object rep(py::object s, const char* from, const char* to) { return s.attr("replace")(from, to); }

// The filter words become pandas' tests in the text around the references
// only: a column's name is never rewritten.
std::string filter_words(const std::string& text) {
  py::object s = py::str(text);
  s = rep(s, "==  BLANK", "== BLANK");
  s = rep(s, "!=  BLANK", "!= BLANK");
  s = rep(s, "== BLANK", ".isnull()");
  s = rep(s, "!= BLANK", ".notnull()");
  s = rep(s, ".startswith(", ".str.startswith(na=False, pat=");
  s = rep(s, ".endswith(", ".str.endswith(na=False, pat=");
  s = rep(s, ".contains(", ".str.contains(na=False, pat=");
  s = rep(s, "\n", "  ");
  return py::cast<std::string>(s);
}

// The pieces filter_words makes of `raw`, each with the character of `raw`
// it stands for (all of its characters, when exact), so that a place the
// reader names in a rewritten test is shown where the user wrote it. Empty
// where the pieces do not give filter_words' text (its replacements run one
// after another over the whole text; this reads it once).
struct WordPiece {
  std::string text;
  size_t raw_from;
  bool exact;
};

std::vector<WordPiece> filter_word_pieces(const std::string& raw, const std::string& rewritten, bool lstrip) {
  static const std::pair<const char*, const char*> kWords[] = {
      {"==  BLANK", ".isnull()"},
      {"!=  BLANK", ".notnull()"},
      {"== BLANK", ".isnull()"},
      {"!= BLANK", ".notnull()"},
      {".startswith(", ".str.startswith(na=False, pat="},
      {".endswith(", ".str.endswith(na=False, pat="},
      {".contains(", ".str.contains(na=False, pat="},
      {"\n", "  "},
  };
  std::vector<WordPiece> out;
  size_t chars = 0;
  for (size_t i = 0; i < raw.size();) {
    bool replaced = false;
    for (const auto& [from, to] : kWords) {
      size_t n = std::char_traits<char>::length(from);
      if (raw.compare(i, n, from) != 0) continue;
      out.push_back({to, chars, false});
      chars += n;  // ASCII
      i += n;
      replaced = true;
      break;
    }
    if (replaced) continue;
    size_t n = 1;
    while (i + n < raw.size() && (static_cast<unsigned char>(raw[i + n]) & 0xC0) == 0x80) ++n;
    if (out.empty() || !out.back().exact) out.push_back({"", chars, true});
    out.back().text.append(raw, i, n);
    ++chars;
    i += n;
  }
  // The first piece of a filter loses its leading blanks.
  while (lstrip && !out.empty()) {
    WordPiece& p = out.front();
    size_t k = p.text.find_first_not_of(" \t\n\r\f\v");
    if (k == 0) break;
    if (k == std::string::npos) {
      out.erase(out.begin());
      continue;
    }
    if (p.exact) p.raw_from += k;
    p.text.erase(0, k);
    break;
  }
  std::string joined;
  for (const WordPiece& p : out) joined += p.text;
  if (joined != rewritten) out.clear();
  return out;
}

// The two RAPIDS engines' queries take bare names only.
std::string bare_name(const std::string& name) {
  py::str n(name);
  if (!truthy(n.attr("isidentifier")()) || truthy(mvl::attr("keyword", "iskeyword")(n)))
    mvl::value_error("Column name '" + name + "' cannot be used in a filter on this engine: " +
                     "only names made of letters, digits and underscores are allowed");
  return name;
}

// Each column reference becomes a name of our own, which the evaluation
// resolves to the column: a column's name never reaches the query's parser,
// so no name can change what the filter does. Our names begin with a stem
// that occurs nowhere in the text around the references, so none of them
// is anything the user wrote.
Rewritten rewrite(py::handle filter_str, const FrameEngine* eng) {
  if (!PyUnicode_Check(filter_str.ptr())) py::object(filter_str.attr("replace"));  // the host's own error
  std::string text = py::cast<std::string>(filter_str);
  std::vector<std::string> around, names, raws;
  std::vector<size_t> around_at, ref_at, ref_len;  // written places, in characters
  std::vector<bool> around_exact;
  size_t pos = 0;
  // Scanning goes forward only, so a name that itself holds "col[" cannot
  // make the rewriting start over; a reference ends at its first "]".
  while (true) {
    size_t start = text.find("col[", pos);
    if (start == std::string::npos) break;
    size_t end = text.find(']', start + 4);
    if (end == std::string::npos)
      mvl::value_error(
          "Filter expression has a column reference \"col[\" without its closing \"]\": " + text + "\n" +
          place_in_written(text, (long)chars_in(text.substr(0, start)), "the filter") +
          ": end the reference with ]");
    std::string raw = text.substr(pos, start - pos);
    raws.push_back(raw);
    around.push_back(filter_words(raw));
    around_exact.push_back(around.back() == raw);
    around_at.push_back(chars_in(text.substr(0, pos)));
    ref_at.push_back(chars_in(text.substr(0, start)));
    ref_len.push_back(chars_in(text.substr(start, end + 1 - start)));
    names.push_back(text.substr(start + 4, end - start - 4));
    pos = end + 1;
  }
  std::string raw = text.substr(pos);
  raws.push_back(raw);
  around.push_back(filter_words(raw));
  around_exact.push_back(around.back() == raw);
  around_at.push_back(chars_in(text.substr(0, pos)));
  size_t before_strip = chars_in(around.front());
  around.front() = py::cast<std::string>(py::str(around.front()).attr("lstrip")());
  if (around_exact.front()) around_at.front() += before_strip - chars_in(around.front());

  std::string stem = mvl::own_label_by("_mvl_col", [&around](const std::string& s) {
    for (const std::string& a : around)
      if (a.find(s) != std::string::npos) return true;
    return false;
  });

  Rewritten r;
  r.written = text;
  r.bare = eng && eng->filters_by_query();
  std::string query, check;
  size_t check_chars = 0;
  // The text around a reference, traced piece by piece where it can be.
  auto trace_around = [&](size_t i) {
    std::vector<WordPiece> pieces = filter_word_pieces(raws[i], around[i], i == 0);
    if (pieces.empty() && !around[i].empty()) {
      r.segs.push_back({check_chars, chars_in(around[i]), around_at[i], around_exact[i]});
      return;
    }
    size_t at = check_chars;
    size_t base = i == 0 ? 0 : around_at[i];  // (the first one's place is after its blanks)
    for (const WordPiece& p : pieces) {
      r.segs.push_back({at, chars_in(p.text), base + p.raw_from, p.exact});
      at += chars_in(p.text);
    }
  };
  for (size_t i = 0; i < names.size(); ++i) {
    size_t k = std::find(r.columns.begin(), r.columns.end(), names[i]) - r.columns.begin();
    if (k == r.columns.size()) {
      r.columns.push_back(names[i]);
      r.idents.push_back(stem + std::to_string(k));
    }
    const std::string& ident = r.idents[k];
    query.append(around[i]).append(r.bare ? bare_name(names[i]) : ident);
    check.append(around[i]);
    trace_around(i);
    check_chars += chars_in(around[i]);
    r.refs.push_back(check_chars);
    r.ref_idents.push_back(ident);
    check.append(ident);
    r.segs.push_back({check_chars, chars_in(ident), ref_at[i], false});
    check_chars += chars_in(ident);
  }
  query.append(around.back());
  check.append(around.back());
  trace_around(around.size() - 1);
  r.query = py::str(query);
  r.check = py::str(check);
  return r;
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
    std::string op = node_kind(node.attr("op"));
    if (!filter_allows(FilterPart::Logic, op)) refuse("the operator " + op);
    for (py::handle v : node.attr("values")) check_node(v);
    return;
  }
  if (k == "BinOp") {
    std::string op = node_kind(node.attr("op"));
    if (!filter_allows(FilterPart::Arithmetic, op) && !filter_allows(FilterPart::Logic, op))
      refuse("the operator " + op);
    check_node(node.attr("left"));
    return check_node(node.attr("right"));
  }
  if (k == "UnaryOp") {
    std::string op = node_kind(node.attr("op"));
    if (!filter_allows(FilterPart::Logic, op) && !filter_allows(FilterPart::Arithmetic, op))
      refuse("the operator " + op);
    return check_node(node.attr("operand"));
  }
  if (k == "Compare") {
    for (py::handle op : node.attr("ops")) {
      std::string o = node_kind(op);
      if (!filter_allows(FilterPart::Comparison, o)) refuse("the comparison " + o);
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
    } else if (filter_allows(FilterPart::Test, name)) {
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
  std::vector<std::pair<size_t, std::string>> names;  // where names of one line start, and the names
  std::vector<std::string> dunders;                   // names of two leading underscores, as written
  std::vector<std::pair<size_t, size_t>> values;      // where quoted values lie
  for (py::handle tok : tk.attr("generate_tokens")(readline)) {
    py::object type = tok.attr("type");
    if (mvl::eq(type, comment_tok)) refuse("a comment");
    if (mvl::eq(type, name_tok)) {
      py::tuple at = tok.attr("start");
      std::string name = py::cast<std::string>(tok.attr("string"));
      if (py::cast<long>(at[0]) == 1) names.emplace_back(py::cast<size_t>(at[1]), name);
      if (reserved(name)) dunders.push_back(name);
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
  for (size_t i = 0; i < r.refs.size(); ++i) {
    size_t at = r.refs[i];
    if (std::find(names.begin(), names.end(), std::make_pair(at, r.ref_idents[i])) != names.end()) continue;
    for (const auto& [from, to] : values)
      if (at > from && at < to) refuse("a column reference inside a quoted value");
    refuse("a column reference run together with other text");
  }
  if (!dunders.empty()) refuse_reserved(dunders.front());
  // Bare names reach the query itself: pandas would read some as the
  // caller's variables.
  if (r.bare)
    for (const std::string& name : r.columns)
      if (reserved(name)) refuse_reserved(name);
}

void check_query(const Rewritten& r) {
  py::object tree;
  try {
    tree = parse_source(r.check, "<unknown>", "eval");
    check_tokens(r);
  } catch (py::error_already_set& e) {
    // tokenize reports unterminated input with its own error types
    mvl::catch_only(e, {PyExc_SyntaxError, mvl::attr("tokenize", "TokenError")});
    // Where the reader stopped and why, in the filter as written.
    std::string why = "it cannot be read";
    long at = -1;
    py::object exc = e.value();
    if (e.matches(PyExc_SyntaxError)) {
      why = mvl::str(py::str(py::getattr(exc, "msg", py::str("invalid syntax"))));
      py::object offset = py::getattr(exc, "offset", py::none());
      py::object line = py::getattr(exc, "lineno", py::none());
      // An offset of 0 is the reader's "at the end of the input".
      if (PyLong_Check(offset.ptr()) && (line.is_none() || mvl::eq(line, py::int_(1))))
        at = py::cast<long>(offset) <= 0 ? (long)chars_in(r.written)
                                         : (long)r.written_at(py::cast<long>(offset) - 1);
    } else {
      py::tuple args = exc.attr("args");
      if (py::len(args) >= 1) why = mvl::str(py::str(args[0]));
      at = (long)chars_in(r.written);
    }
    // An empty filter: the reader's "invalid syntax" says nothing of what is missing.
    if (r.written.find_first_not_of(" \t\n\r\f\v") == std::string::npos)
      mvl::value_error("Filter expression could not be read: " + r.written +
                       "\nRUN_FILTER step parameter FILTER_EXPRESSION " +
                       (r.written.empty() ? "is empty" : "holds blanks only") + " (" +
                       mvl::repr(py::str(r.written)) +
                       "): write what the rows to keep must meet, such as col[amount] > 0 or col[city] != "
                       "BLANK");
    mvl::value_error("Filter expression could not be read: " + r.written + "\n" +
                     unreadable_filter_help(r.written, why, at));
  }
  check_node(tree);
  check_constant_operators(tree);
}

// Our names and the columns they stand for, as the evaluation of each
// partition or batch receives them (they travel to Dask's and Spark's workers).
py::tuple refs_of(const Rewritten& r) {
  py::tuple out(r.idents.size());
  for (size_t i = 0; i < r.idents.size(); ++i)
    out[i] = py::make_tuple(py::str(r.idents[i]), py::str(r.columns[i]));
  return out;
}

}  // namespace

namespace {

// The query read by the host, and whether every name it reads is one of our
// references (kept per query and references, a plain bound as for the
// formulas' checks). No tree for a query the host cannot read: pandas then
// reports it as it always has.
struct ReadQuery {
  bool refs_only = false;
  py::object tree;
};

ReadQuery read_query(py::handle query, py::handle refs) {
  static py::dict* kept = new py::dict();
  py::tuple key = py::make_tuple(query, refs);
  PyObject* hit = PyDict_GetItemWithError(kept->ptr(), key.ptr());  // borrowed
  if (!hit && PyErr_Occurred()) throw py::error_already_set();
  if (!hit) {
    py::object tree = py::none();
    bool only = false;
    try {
      tree = parse_source(query, "<filter>", "eval");
      only = query_reads_refs_only(tree, refs);
    } catch (py::error_already_set& e) {
      mvl::catch_only(e, PyExc_SyntaxError);
    }
    py::tuple entry = py::make_tuple(py::bool_(only), tree);
    if (PyDict_Size(kept->ptr()) >= 512) PyDict_Clear(kept->ptr());
    if (PyDict_SetItem(kept->ptr(), key.ptr(), entry.ptr()) < 0) throw py::error_already_set();
    hit = entry.ptr();
  }
  py::tuple entry = py::reinterpret_borrow<py::tuple>(hit);
  return {entry[0].ptr() == Py_True, entry[1].is_none() ? py::object() : py::object(entry[1])};
}

// A written number: a constant, or one with a sign before it. Null otherwise.
py::object written_number(py::handle node) { return written_value(node, false); }

// Numbers pandas compares as they are: numpy's whole numbers and 64-bit
// floats (pandas casts a written number to a float32 column's type first).
bool plain_numbers(py::handle dtype) {
  if (!is_numpy_kind(dtype, "iuf")) return false;
  return !is_numpy_kind(dtype, "f") || py::cast<int>(dtype.attr("itemsize")) == 8;
}

// pandas' own text types, whose comparisons pandas leaves to its engine:
// its python engine makes them with the column's operator, numexpr (when
// installed, pandas' default) its own way, which only pandas runs.
bool numexpr_absent() {
  py::object installed;
  try {
    // What pandas' eval picks by default: no public option or function says it.
    installed = mvl::attr_or_null(mvl::imp("pandas.core.computation.check"), "NUMEXPR_INSTALLED");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_ImportError);  // a pandas that keeps it elsewhere: as if installed
  }
  return installed && installed.ptr() == Py_False;
}

bool evaluated_in_python(py::handle dtype) {
  return py::isinstance(dtype, mvl::loaded("pandas").attr("StringDtype")) && numexpr_absent();
}

// The truths of a filter made only of our references compared with written
// numbers or one another (numbers), or by equality with written texts
// (objects, and pandas' texts where its python engine runs), joined by and,
// or and not: pandas' evaluation makes each
// comparison with the column's own operator and joins the truths with
// & | ~ from left to right, whichever engine it runs, and so does this,
// without its parser. Null for any other filter or column type.
// A written text as the host's compiler makes it: one made of name
// characters is the interned object, so that cells holding that very
// object (texts a program wrote as literals) compare by identity first, as
// they do with pandas' own comparison written in a program.
py::object written_text(py::object text) {
  PyObject* t = text.ptr();
  if (!PyUnicode_IS_ASCII(t)) return text;
  const Py_UCS1* c = PyUnicode_1BYTE_DATA(t);
  for (Py_ssize_t i = 0, n = PyUnicode_GET_LENGTH(t); i < n; ++i)
    if (!((c[i] >= 'a' && c[i] <= 'z') || (c[i] >= 'A' && c[i] <= 'Z') || (c[i] >= '0' && c[i] <= '9') || c[i] == '_'))
      return text;
  PyObject* p = text.release().ptr();
  PyUnicode_InternInPlace(&p);
  return py::reinterpret_steal<py::object>(p);
}

// The truths of == or != (`op`) between a column of pandas' Arrow texts
// (either missing mark) and a written text, as pandas' evaluation gives
// them (a missing text is unequal), from Arrow's own comparison: pandas'
// operator makes its numpy truths by way of a missing mark for each row
// (3 ms a partition of 500,000 texts, 1 here). Null for any other column.
py::object arrow_text_truths(py::handle column, py::handle text, int op) {
  py::object dtype = column.attr("dtype");
  if (!py::isinstance(dtype, mvl::loaded("pandas").attr("StringDtype")) || mvl::str(dtype.attr("storage")) != "pyarrow")
    return {};
  py::module_ pa = mvl::imp("pyarrow");
  py::object texts = pa.attr("array")(column.attr("array"));
  if (py::isinstance(texts, pa.attr("ChunkedArray"))) texts = texts.attr("combine_chunks")();
  py::object got = mvl::attr("pyarrow.compute", op == Py_EQ ? "equal" : "not_equal")(texts, text);
  py::module_ np = mvl::imp("numpy");
  const Py_ssize_t n = PyObject_Length(got.ptr()), offset = py::cast<Py_ssize_t>(got.attr("offset"));
  if (n < 0) throw py::error_already_set();
  py::list buffers = got.attr("buffers")();
  auto bits = [&](py::handle buffer) {
    py::object bytes = np.attr("frombuffer")(buffer, py::arg("dtype") = "uint8");
    py::object unpacked = np.attr("unpackbits")(bytes, py::arg("count") = offset + n, py::arg("bitorder") = "little");
    return unpacked[py::slice(offset, offset + n, 1)].attr("view")("bool");
  };
  py::object truths = bits(buffers[1]);
  if (truthy(got.attr("null_count"))) {
    py::object valid = bits(buffers[0]);
    PyObject* r = nullptr;
    if (op == Py_EQ) {
      r = PyNumber_And(truths.ptr(), valid.ptr());
    } else {
      py::object missing = py::reinterpret_steal<py::object>(PyNumber_Invert(valid.ptr()));
      if (!missing) throw py::error_already_set();
      r = PyNumber_Or(truths.ptr(), missing.ptr());
    }
    if (!r) throw py::error_already_set();
    truths = py::reinterpret_steal<py::object>(r);
  }
  return mvl::attr("pandas", "Series")(truths, py::arg("index") = column.attr("index"),
                                       py::arg("name") = column.attr("name"), py::arg("copy") = false);
}

py::object direct_mask(py::handle node, const py::dict& columns) {
  std::string k = mvl::type_name(node);
  if (k == "Expression") return direct_mask(node.attr("body"), columns);
  if (k == "BoolOp") {
    bool both = mvl::type_name(node.attr("op")) == "And";
    py::object acc;
    for (py::handle v : node.attr("values")) {
      py::object m = direct_mask(v, columns);
      if (!m) return {};
      if (!acc) {
        acc = m;
        continue;
      }
      PyObject* r = both ? PyNumber_And(acc.ptr(), m.ptr()) : PyNumber_Or(acc.ptr(), m.ptr());
      if (!r) throw py::error_already_set();
      acc = py::reinterpret_steal<py::object>(r);
    }
    return acc;
  }
  if (k == "UnaryOp") {
    if (mvl::type_name(node.attr("op")) != "Not") return {};
    py::object m = direct_mask(node.attr("operand"), columns);
    if (!m) return {};
    PyObject* r = PyNumber_Invert(m.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
  }
  if (k != "Compare" || py::len(node.attr("ops")) != 1) return {};
  static const std::pair<const char*, int> kOps[] = {{"Eq", Py_EQ}, {"NotEq", Py_NE}, {"Lt", Py_LT},
                                                     {"LtE", Py_LE}, {"Gt", Py_GT},   {"GtE", Py_GE}};
  std::string name = mvl::type_name(node.attr("ops")[py::int_(0)]);
  int op = -1;
  for (const auto& [n, o] : kOps)
    if (name == n) op = o;
  if (op < 0) return {};
  py::object sides[2] = {node.attr("left"), node.attr("comparators")[py::int_(0)]};
  py::object values[2];
  int refs = 0, pandas_texts = -1;  // the side holding a column of pandas' text types
  bool numbers = true, texts = true;
  for (int i = 0; i < 2; ++i) {
    if (mvl::type_name(sides[i]) == "Name") {
      PyObject* column = PyDict_GetItemWithError(columns.ptr(), sides[i].attr("id").ptr());  // borrowed
      if (!column) {
        if (PyErr_Occurred()) throw py::error_already_set();
        return {};
      }
      values[i] = py::reinterpret_borrow<py::object>(column);
      py::object dtype = values[i].attr("dtype");
      numbers = numbers && plain_numbers(dtype);
      const bool own_texts = evaluated_in_python(dtype);
      // (texts whose missing one is NaN: their own operator answers as isin, faster)
      if (own_texts && dtype.attr("na_value").ptr() == mvl::loaded("pandas").attr("NA").ptr()) pandas_texts = i;
      texts = texts && (is_numpy_kind(dtype, "O") || own_texts);
      ++refs;
    } else if (py::object number = written_number(sides[i])) {
      values[i] = number;
      texts = false;
    } else if (mvl::type_name(sides[i]) == "Constant" && PyUnicode_CheckExact(sides[i].attr("value").ptr())) {
      values[i] = written_text(sides[i].attr("value"));
      numbers = false;
    } else {
      return {};
    }
  }
  // Equality alone for texts: an order between objects may fail, which
  // pandas reports in its own words.
  if (refs == 0 || (!numbers && !(texts && refs == 1 && (op == Py_EQ || op == Py_NE)))) return {};
  if (texts) {
    const int at = mvl::type_name(sides[0]) == "Name" ? 0 : 1;
    if (py::object truths = arrow_text_truths(values[at], values[1 - at], op)) return truths;
  }
  PyObject* r = PyObject_RichCompare(values[0].ptr(), values[1].ptr(), op);
  if (!r) throw py::error_already_set();
  py::object truths = py::reinterpret_steal<py::object>(r);
  // pandas' evaluation reads == and != between a column and a written text
  // as isin and its inverse: a missing text is unequal. The column's own
  // operator makes it missing (which dropped the row under !=), so its
  // missing truths are filled with isin's answer; isin itself hashes every
  // text, five times the operator.
  if (texts && pandas_texts >= 0) {
    py::object filled =
        truths.attr("to_numpy")(py::arg("dtype") = "bool", py::arg("na_value") = py::bool_(op == Py_NE));
    return mvl::attr("pandas", "Series")(filled, py::arg("index") = truths.attr("index"),
                                         py::arg("name") = truths.attr("name"), py::arg("copy") = false);
  }
  return truths;
}

}  // namespace

// pandas' evaluation of the query on one pandas frame, with the names the
// frame's own query gives it (each of ours resolving to its column, found by
// name, then the frame's columns and index levels), and no caller's
// variables: a partition or batch is evaluated inside Dask's or Spark's
// worker, whose variables a filter must not reach. pandas.eval is called
// itself: pandas 3's frame query and eval save and restore the process's
// warnings filters around it, which threads running at once undo for each
// other.
py::object frame_mask(py::handle part, py::handle query, py::handle refs, bool python) {
  py::dict columns;
  for (py::handle ref : refs) {
    py::tuple pair = py::reinterpret_borrow<py::tuple>(ref);
    columns[pair[0]] = part[pair[1]];
  }
  // Patterns pandas would hand to `re` are matched here, in bounded time
  // (their hits are columns of our own: the query then names more than our
  // references).
  py::str bounded = bounded_text_tests(py::reinterpret_borrow<py::str>(query), columns);
  // Operators past the formula bounds, refused before pandas runs them.
  check_filter_operators(bounded, columns);
  // A query that names only our references finds each in the first table;
  // the frame's own tables (a Series per column and index level, each name
  // run through pandas' tokenizer) are then never read, and cost more than
  // the rest of a small frame's filter.
  ReadQuery read = read_query(bounded, refs);
  const bool by_label = PyDict_CheckExact(part.ptr());
  if (read.refs_only && read.tree &&
      (by_label || mvl::is_instance(part, mvl::loaded("pandas").attr("DataFrame"))))
    if (py::object mask = direct_mask(read.tree, columns)) return mask;
  py::tuple resolvers;
  if (read.refs_only) {
    resolvers = py::make_tuple(columns);
  } else {
    // The frame's own tables: a partition's columns given by label make
    // their frame (the query reads no others, nor any index level but the
    // rows' own).
    py::object frame = by_label ? mvl::attr("pandas", "DataFrame")(part, py::arg("copy") = false)
                                : py::reinterpret_borrow<py::object>(part);
    // pandas' private makers of these tables: its public query and eval,
    // which call them, touch the warnings filters (see above).
    resolvers = py::make_tuple(columns, frame.attr("_get_cleaned_column_resolvers")(),
                               frame.attr("_get_index_resolvers")());
  }
  Kw kw;
  kw("resolvers", resolvers)("local_dict", py::dict())("global_dict", py::dict())("target", py::none());
  if (python) kw("engine", py::str("python"));
  // pandas parses the query itself: the same retry
  return retrying_parse([&] { return call_kw(mvl::attr("pandas", "eval"), py::make_tuple(bounded), kw); });
}

void refuse_values_filter(py::handle given, const std::string& read_as) {
  std::string gives;
  if (py::isinstance(given, mvl::attr("pandas", "Series"))) {
    py::object dtype = given.attr("dtype");
    gives = cells_kind(dtype) + " (" + mvl::str(dtype) + ") for each row, not truths";
  } else if (truthy(mvl::attr("pandas.api.types", "is_list_like")(given))) {
    gives = "the values " + mvl::repr(given) + ", not a truth for each row";
  } else {
    // numpy's scalars shown as the values they hold
    py::object shown = py::reinterpret_borrow<py::object>(given);
    if (mvl::is_instance(given, mvl::attr("numpy", "generic"))) shown = given.attr("item")();
    gives = "one value, " + mvl::repr(shown) + " (" + mvl::type_name(given) + "), not a truth for each row";
  }
  std::string read = read_as.empty() ? std::string() : " (pandas read them as row labels: " + read_as + ")";
  mvl::raise(PyExc_KeyError, py::str("RUN_FILTER step parameter FILTER_EXPRESSION gives " + gives +
                                     ", and a filter keeps the rows where it is true: compare the values, "
                                     "such as col[amount] > 0 or col[city] != BLANK" +
                                     read));
}

// The rows the mask picks, as the frame's query picks them, as a frame of
// their own: they are the worksheet's frame now.
py::object pick_rows(py::handle part, py::handle mask) {
  py::object series = mvl::attr("pandas", "Series");
  const bool column = py::isinstance(mask, series);
  // One value is no truth for each row: pandas takes it for one row's label,
  // and gave that row as a Series, reported as the rows kept.
  if (!column && !truthy(mvl::attr("pandas.api.types", "is_list_like")(mask))) refuse_values_filter(mask, "");
  py::object rows;
  try {
    rows = part.attr("loc")[mask];
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, {PyExc_ValueError, PyExc_KeyError});
    // A filter of values, not truths (a column alone, a sum, a list): pandas
    // reads them as row labels, and fails on the first that labels no row.
    if (e.matches(PyExc_KeyError)) {
      if (column && truthy(mvl::attr("pandas.api.types", "is_bool_dtype")(mask.attr("dtype")))) throw;
      refuse_values_filter(mask, mvl::str(py::str(e.value())));
    }
    rows = part[mask];
  }
  return own_frame(rows);
}

// The rows of one pandas frame or Dask partition that the query keeps.
py::object partition_rows(py::handle part, py::handle query, bool python, py::handle refs) {
  return pick_rows(part, frame_mask(part, query, refs, python));
}

// The rows of one Dask partition the query keeps, as truths beside its rows,
// for Dask's own filter to pick them: pandas' mask where it is truths beside
// the same rows, else those partition_rows picks, marked by position.
// Dask holds every text as Arrow's, whose missing cell makes each comparison
// missing, and a missing truth drops its row (`!=` too); pandas reads a
// file's missing text as NaN, which `!=` keeps, as Dask's formulas and Spark
// do. The mask reads the partition's texts as a file's; the rows picked keep
// their own columns and types.
namespace {

// `part`: a pandas frame, or its columns by label (`index` and `n` its rows').
py::object mask_beside(py::handle part, py::handle index, size_t n, py::handle query, bool python,
                       py::handle refs) {
  py::object mask = frame_mask(mask_texts(part, python || numexpr_absent()), query, refs, python);
  py::object series = mvl::attr("pandas", "Series");
  if (py::isinstance(mask, series) && mvl::eq(mask.attr("dtype"), mvl::attr("numpy", "dtype")("bool")) &&
      truthy(mask.attr("index").attr("equals")(index)))
    return mask;
  py::module_ np = mvl::imp("numpy");
  py::dict positions;
  positions["p"] = np.attr("arange")(n);
  py::object rows = pick_rows(mvl::attr("pandas", "DataFrame")(positions, py::arg("index") = index), mask);
  py::object picked = np.attr("zeros")(n, py::arg("dtype") = "bool");
  picked[rows["p"].attr("to_numpy")()] = py::bool_(true);
  return series(picked, py::arg("index") = index);
}

// A Dask partition's rows that the query keeps, its texts read as a file's.
py::object file_text_rows(py::handle part, py::handle query, bool python, py::handle refs) {
  return pick_rows(part, frame_mask(mask_texts(part, python || numexpr_absent()), query, refs, python));
}

}  // namespace

py::object partition_mask(py::handle part, py::handle query, bool python, py::handle refs) {
  return mask_beside(part, part.attr("index"), py::len(part), query, python, refs);
}

// The same from the Series of the columns the query reads (`labels`, in
// order: `first`, then `more`), each a partition's own column.
py::object columns_mask(py::handle first, py::handle query, bool python, py::handle refs, py::handle labels,
                        mvl::Args& a) {
  return mask_beside(columns_by_label(labels, first, a), first.attr("index"), py::len(first), query, python,
                     refs);
}

namespace {

// The filter rewritten and checked, kept per text and query form (a plain
// bound, as for the formulas' checks): what the checks read is the text
// alone, and only texts that passed are kept. True when the query holds the
// columns' own names.
bool checked_filter(py::handle expr, const FrameEngine& eng, FilterRun& f, py::tuple& columns) {
  static py::dict* kept = new py::dict();
  const bool bare = eng.filters_by_query();
  py::tuple key = py::make_tuple(expr, py::bool_(bare));
  PyObject* hit = PyDict_GetItemWithError(kept->ptr(), key.ptr());  // borrowed
  if (!hit && PyErr_Occurred()) throw py::error_already_set();
  if (!hit) {
    Rewritten r = rewrite(expr, &eng);
    check_query(r);
    py::tuple names(r.columns.size());
    for (size_t i = 0; i < r.columns.size(); ++i) names[i] = py::str(r.columns[i]);
    // Only the text tests need the python engine; the other engines' queries
    // choose their own default.
    const bool python = py::cast<std::string>(r.query).find(".str.") != std::string::npos;
    py::tuple entry = py::make_tuple(r.query, py::bool_(python), refs_of(r), names);
    if (PyDict_Size(kept->ptr()) >= 512) PyDict_Clear(kept->ptr());
    if (PyDict_SetItem(kept->ptr(), key.ptr(), entry.ptr()) < 0) throw py::error_already_set();
    hit = entry.ptr();
  }
  py::tuple entry = py::reinterpret_borrow<py::tuple>(hit);
  f.written = py::cast<std::string>(expr);
  f.query = entry[0];
  f.python = entry[1].ptr() == Py_True;
  if (!bare) f.refs = entry[2];
  columns = entry[3];
  return bare;
}

// A filter that compares or computes values of two kinds fails in pandas'
// (or numpy's) words about dtypes and operands: the help says what each
// column the filter reads holds, and what it takes. The error's type and
// text stay.
void explain_filter_kinds(py::error_already_set& e, py::handle df, py::handle columns) {
  explain_step_error(
      e,
      [&]() -> std::string {
        py::object dtypes = df.attr("dtypes");
        std::string read;
        for (py::handle c : columns) {
          const std::string kind = column_kind(dtypes, c);
          if (kind.empty()) return "";
          read += (read.empty() ? "" : ", ") + std::string("col[") + mvl::str(c) + "] (" + kind + ")";
        }
        if (read.empty()) return "";
        return "the filter reads " + read +
               "; compare a column with values of its own kind (texts in quotes, numbers without, dates with "
               "dates), test texts with .startswith, .endswith and .contains, or change a column's type first (a "
               "CHANGE_COLUMN_TYPE step)";
      },
      true);
}

// A bare name the query cannot resolve (pandas' UndefinedVariableError, a
// NameError): the query's own error, its kind and words kept, with what the
// step reads as a column and as a text.
void refuse_unknown_name(py::error_already_set& e, py::handle expr) {
  if (!e.matches(PyExc_NameError)) return;
  add_help(e.value(),
           "RUN_FILTER step parameter FILTER_EXPRESSION " + mvl::repr(expr) +
               " uses a name that is no column: write a column as col[name] and a text in quotes ('text')",
           false);
}

py::object run_filter(py::handle df, py::handle step) {
  py::object expr = param(step, "FILTER_EXPRESSION");
  py::object member = engine_of(df);
  const FrameEngine& eng = engine_for(member);
  if (!expr.is_none() && !mvl::is_str(expr))
    mvl::type_error("Argument 'filter_str' has incorrect type (expected str, got " + mvl::type_name(expr) +
                    ")");
  refuse_bracket_names(df, expr, "a filter");
  FilterRun f;
  py::tuple columns;
  const bool bare = checked_filter(expr, eng, f, columns);
  if (bare) {
    try {
      return eng.filter_rows(df, f);
    } catch (py::error_already_set& e) {
      refuse_unknown_name(e, expr);
      throw;
    }
  }
  // An unknown column fails at the step, with the engine's own error, and
  // the near name and the columns there are.
  for (py::handle c : columns) {
    try {
      py::object column = df[c];
      (void)column;
    } catch (py::error_already_set& e) {
      mvl::catch_only(e, PyExc_KeyError);
      py::object names = df.attr("columns");
      if (names.contains(c)) throw;
      mvl::raise(PyExc_KeyError, py::str(missing_column_text(c, names)));
    }
  }
  refuse_first_level_names(df, py::list(columns), "RUN_FILTER");
  try {
    check_filter_compares(eng, df, f);
    return eng.filter_rows(df, f);
  } catch (py::error_already_set& e) {
    refuse_unknown_name(e, expr);
    explain_filter_kinds(e, df, columns);
    throw;
  }
}

py::object replace_str_index(py::object text, py::object index, py::handle replacement) {
  py::object slice = mvl::attr("builtins", "slice");
  py::object head = text[slice(py::none(), index)];
  py::object tail = text[slice(index.attr("__add__")(1), py::none())];
  std::string out = mvl::str(head) + mvl::str(replacement) + mvl::str(tail);
  return py::str(out);
}

py::object convert_filter_to_query(py::handle filter_str, py::handle engine) {
  return rewrite(filter_str, find_engine(engine)).query;
}

}  // namespace

void add_filter_step(mvl::ClassBuilder& cb) {
  cb.static_method("_replace_str_index",
                   {"text", mvl::Param("index").def(py::int_(0)), mvl::Param("replacement").def(py::str(""))},
                   impl<&replace_str_index>);
  cb.static_method("_convert_filter_to_query", {mvl::Param("filter_str").str(), "engine"},
                   impl<&convert_filter_to_query>);
  cb.static_method("_step_run_filter", {"df", "step"}, impl<&run_filter>);
  cb.member_doc("_step_run_filter", filter_language_doc());
  add_spark_filter_mask(cb);
  cb.static_method("_filter_partition_rows", {"part", "query", "python", "refs"}, impl<&file_text_rows>);
  cb.static_method("_filter_partition_mask", {"part", "query", "python", "refs"}, impl<&partition_mask>);
  cb.static_method("_filter_columns_mask",
                   {"first", "query", "python", "refs", "labels", mvl::varargs("more")}, impl<&columns_mask>);
}

}  // namespace mvl::wrangle
