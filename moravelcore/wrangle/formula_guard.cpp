/*
 * Turns the text of a translated formula into a code object, refusing whatever the allow-list does
 * not name. The text is parsed to a tree, and Guard walks it from the root, throwing at the first
 * node it does not accept and gathering the column keys on the way. Compilation comes only after
 * the walk and the check of constant operators have passed, so refused text is neither compiled
 * nor kept. For formulas without UDFs, the code and keys go into a per-frame-name table that later
 * calls with the same text read instead of parsing again.
 */
#include "formula_guard.hpp"

#include <string>
#include <utility>
#include <vector>

#include "formula_ast.hpp"
#include "formula_bounds.hpp"
#include "formula_help.hpp"

namespace mvl::wrangle {

namespace {

// Holds references to the caller's frame name and UDF set, so it must not outlive them. Keys
// gather in the order the walk meets them, repeats included.
struct Guard {
  const std::string& frame;
  const std::unordered_set<std::string>& udfs;
  std::vector<py::object> keys;

  static std::string kind(py::handle node) { return mvl::type_name(node); }
  static std::string text(py::handle o) { return py::cast<std::string>(o); }

  // Throws a plain RuntimeError, which explain_failure passes on without adding help, so the
  // message has to carry its own.
  [[noreturn]] static void refuse(const std::string& what) {
    mvl::runtime_error("Formulas cannot use " + what);
  }

  void each(py::handle seq) {
    for (py::handle n : seq) check(n);
  }

  // The called expression is judged here and never handed to check, which refuses every bare name
  // and attribute. The prefix test needs "mvl_" at position 0: WrangleC2.mvl_round_fast passes,
  // WrangleC2.x_mvl_ does not.
  void call(py::handle node) {
    py::object f = node.attr("func");
    std::string k = kind(f);
    if (k == "Attribute") {
      py::object owner = f.attr("value");
      std::string attr = text(f.attr("attr"));
      if (!(kind(owner) == "Name" && text(owner.attr("id")) == "WrangleC2" && attr.rfind("mvl_", 0) == 0))
        refuse("the attribute '" + attr + "': only formula functions and UDFs can be called");
    } else if (k == "Name") {
      std::string id = text(f.attr("id"));
      if (!udfs.count(id)) {
        std::string help = name_help(id, true);
        refuse("the name '" + id + "': only formula functions and UDFs can be called" +
               (help.empty() ? "" : "; " + help));
      }
    } else {
      refuse("a call of a " + k + " expression: only formula functions and UDFs can be called");
    }
    each(node.attr("args"));
    for (py::handle kw : node.attr("keywords")) {
      // The host's tree marks ** by a keyword without a name. A * argument sits among the
      // positional ones as a Starred node, which check refuses.
      if (py::object(kw.attr("arg")).is_none()) refuse("** arguments");
      check(kw.attr("value"));
    }
  }

  // The one place where the frame's name is accepted: df['a'] adds 'a' to the keys, while a bare
  // df reaches check and is refused. A slice or a computed key is refused too, and so is -1, which
  // parses as an operator on 1.
  void subscript(py::handle node) {
    py::object v = node.attr("value"), key = node.attr("slice");
    if (kind(key) == "Index") key = key.attr("value");  // hosts before 3.9 wrap the key
    if (!(kind(v) == "Name" && text(v.attr("id")) == frame))
      refuse("an index or key on anything but a column reference col[...]");
    std::string k = kind(key);
    if (k == "Constant" || k == "NameConstant")
      keys.push_back(key.attr("value"));
    else if (k == "Str" || k == "Bytes")
      keys.push_back(key.attr("s"));
    else if (k == "Num")
      keys.push_back(key.attr("n"));
    else
      refuse("a column reference whose name is not a constant");
  }

  // Matches the operator's node type, so one left off the list, such as MatMult for @, is refused.
  void op(py::handle node, std::initializer_list<const char*> allowed) {
    std::string k = kind(node.attr("op"));
    for (const char* a : allowed)
      if (k == a) return;
    refuse("the operator " + k);
  }

  // Recurses into the operands and refuses by default: a node type without a branch falls to the
  // last line.
  void check(py::handle node) {
    std::string k = kind(node);
    // Num, Str, Bytes and NameConstant are the constants of hosts before 3.8.
    if (k == "Constant" || k == "Num" || k == "Str" || k == "Bytes" || k == "NameConstant") return;
    if (k == "Expression") return check(node.attr("body"));
    if (k == "Subscript") return subscript(node);
    if (k == "Call") return call(node);
    if (k == "BinOp") {
      op(node, {"Add", "Sub", "Mult", "Div", "FloorDiv", "Mod", "Pow", "BitAnd", "BitOr", "BitXor", "LShift",
                "RShift"});
      check(node.attr("left"));
      return check(node.attr("right"));
    }
    if (k == "UnaryOp") {
      op(node, {"UAdd", "USub", "Not", "Invert"});
      return check(node.attr("operand"));
    }
    if (k == "BoolOp") return each(node.attr("values"));
    // A chain is one node: a < b < c has a as left and [b, c] as comparators, so all three are
    // checked.
    if (k == "Compare") {
      check(node.attr("left"));
      return each(node.attr("comparators"));
    }
    if (k == "IfExp") {
      check(node.attr("test"));
      check(node.attr("body"));
      return check(node.attr("orelse"));
    }
    if (k == "Tuple" || k == "List") return each(node.attr("elts"));
    if (k == "Name") {
      std::string id = text(node.attr("id"));
      refuse("the name '" + id + "': " + name_help(id, false));
    }
    if (k == "Attribute") refuse("the attribute '" + text(node.attr("attr")) + "'");
    refuse("a " + k + " expression");
  }
};

}  // namespace

std::vector<py::object> guard_formula(py::handle statement, const std::string& frame_name,
                                      const std::unordered_set<std::string>& udf_names) {
  // A syntax error is the compiler's to report, against "<formula>".
  py::object tree = parse_source(statement, "<formula>", "eval");
  Guard g{frame_name, udf_names, {}};
  g.check(tree);
  check_constant_operators(tree);
  return std::move(g.keys);
}

namespace {

// Expression text -> (code, keys), one table per frame name (there are
// two): a key of both made a tuple and a text, and hashed them, at every
// step. A plain bound: a step that builds a new formula text each time
// cannot grow it without limit.
constexpr Py_ssize_t kMaxKept = 512;

// Owned for the process's life and never destroyed: a static py::object
// would be released after the host has shut down.
py::dict& kept(const std::string& frame_name) {
  static auto* tables = new std::vector<std::pair<std::string, py::dict*>>();
  for (auto& [name, d] : *tables)
    if (name == frame_name) return *d;
  // Each dict has its own heap allocation, so references handed out earlier stay valid when the
  // vector grows.
  tables->emplace_back(frame_name, new py::dict());
  return *tables->back().second;
}

}  // namespace

CheckedFormula check_and_compile(const py::str& statement, const std::string& frame_name,
                                 const std::unordered_set<std::string>& udf_names) {
  // Texts of the host's own type only: their hash and equality are its own.
  bool keep = udf_names.empty() && PyUnicode_CheckExact(statement.ptr());
  // With UDFs the outcome also depends on the set of names, which the key does not hold, so such
  // formulas bypass the table.
  py::dict* table = keep ? &kept(frame_name) : nullptr;
  if (keep) {
    PyObject* hit = PyDict_GetItemWithError(table->ptr(), statement.ptr());  // borrowed
    if (hit) {
      CheckedFormula out;
      out.code = py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(hit, 0));
      PyObject* keys = PyTuple_GET_ITEM(hit, 1);
      for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(keys); ++i)
        out.keys.push_back(py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(keys, i)));
      return out;
    }
    // A null result means either no entry or a failed lookup; only the pending error tells them
    // apart.
    if (PyErr_Occurred()) throw py::error_already_set();
  }
  CheckedFormula out;
  out.keys = guard_formula(statement, frame_name, udf_names);
  out.code = compile_guarded(statement, frame_name == "df");
  if (keep) {
    py::tuple keys(out.keys.size());
    for (size_t i = 0; i < out.keys.size(); ++i) keys[i] = out.keys[i];
    // Drops everything at once rather than the oldest entry: with 512 texts kept, storing another
    // leaves just that one.
    if (PyDict_Size(table->ptr()) >= kMaxKept) PyDict_Clear(table->ptr());
    if (PyDict_SetItem(table->ptr(), statement.ptr(), py::make_tuple(out.code, keys).ptr()) < 0)
      throw py::error_already_set();
  }
  return out;
}

}  // namespace mvl::wrangle
