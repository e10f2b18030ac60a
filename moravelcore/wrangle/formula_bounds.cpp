#include "formula_bounds.hpp"

#include <iterator>

#include <string>
#include <unordered_map>
#include <vector>

#include "compare_kinds.hpp"
#include "formula_ast.hpp"
#include "mvl/names.hpp"

namespace mvl::wrangle {

namespace {

py::dict operators() { return mvl::loaded("moravelcore.wrangle2").attr(mvl::name<"_formula_operators">()); }

bool bounded_op(const std::string& op) { return op == "Pow" || op == "Mult" || op == "LShift" || op == "Mod"; }

// The name a guarded form is bound to: a dot keeps it out of what a formula
// can write.
std::string guarded_name(const std::string& op) { return ".mvl_op_" + op; }

// Without computing anything: whether the expression is made of constants only.
bool is_constant(py::handle node) {
  std::string k = mvl::type_name(node);
  if (k == "Constant") return true;
  if (k == "UnaryOp") return is_constant(node.attr("operand"));
  if (k == "BinOp") return is_constant(node.attr("left")) && is_constant(node.attr("right"));
  if (k == "Tuple" || k == "List") {
    for (py::handle e : node.attr("elts"))
      if (!is_constant(e)) return false;
    return true;
  }
  return false;
}

// The values of constant sub-expressions, computed only where an operator's
// check needs them and only after the checks of the operators below passed,
// so that no value computed here is larger than the bounds.
struct ConstantValues {
  py::dict ops = operators();
  py::object check = ops["check"];
  std::unordered_map<PyObject*, py::object> memo;  // node -> value; null: not a constant

  py::object value(py::handle node) {
    auto hit = memo.find(node.ptr());
    if (hit != memo.end()) return hit->second;
    py::object v = compute(node);
    memo[node.ptr()] = v;
    return v;
  }

  // The host's own operation on constants; one that fails (a division by
  // zero, a type error) leaves the expression to fail where it always has.
  static py::object host(PyObject* r) {
    if (!r) {
      if (!PyErr_ExceptionMatches(PyExc_ArithmeticError) && !PyErr_ExceptionMatches(PyExc_TypeError) &&
          !PyErr_ExceptionMatches(PyExc_ValueError))
        throw py::error_already_set();
      PyErr_Clear();
      return py::object();
    }
    return py::reinterpret_steal<py::object>(r);
  }

  py::object compute(py::handle node) {
    std::string k = mvl::type_name(node);
    if (k == "Constant") return node.attr("value");
    if (k == "UnaryOp") {
      py::object v = value(node.attr("operand"));
      if (!v) return v;
      std::string op = mvl::type_name(node.attr("op"));
      if (op == "USub") return host(PyNumber_Negative(v.ptr()));
      if (op == "UAdd") return host(PyNumber_Positive(v.ptr()));
      if (op == "Invert") return host(PyNumber_Invert(v.ptr()));
      return py::object();
    }
    if (k == "Tuple" || k == "List") {
      py::list items;
      for (py::handle e : node.attr("elts")) {
        py::object v = value(e);
        if (!v) return v;
        items.append(v);
      }
      if (k == "List") return items;
      return py::reinterpret_steal<py::object>(PyList_AsTuple(items.ptr()));
    }
    if (k != "BinOp") return py::object();
    py::object a = value(node.attr("left"));
    if (!a) return a;
    py::object b = value(node.attr("right"));
    if (!b) return b;
    std::string op = mvl::type_name(node.attr("op"));
    if (bounded_op(op) || op == "Add") check(op, a, b);
    PyObject *x = a.ptr(), *y = b.ptr();
    if (op == "Add") return host(PyNumber_Add(x, y));
    if (op == "Sub") return host(PyNumber_Subtract(x, y));
    if (op == "Mult") return host(PyNumber_Multiply(x, y));
    if (op == "Div") return host(PyNumber_TrueDivide(x, y));
    if (op == "FloorDiv") return host(PyNumber_FloorDivide(x, y));
    if (op == "Mod") return host(PyNumber_Remainder(x, y));
    if (op == "Pow") return host(PyNumber_Power(x, y, Py_None));
    if (op == "LShift") return host(PyNumber_Lshift(x, y));
    if (op == "RShift") return host(PyNumber_Rshift(x, y));
    if (op == "BitAnd") return host(PyNumber_And(x, y));
    if (op == "BitOr") return host(PyNumber_Or(x, y));
    if (op == "BitXor") return host(PyNumber_Xor(x, y));
    return py::object();
  }

  // Each bounded operator whose operands are both constants is checked; its
  // own value is computed only when an enclosing operator needs it.
  void walk(py::handle node, int depth = 0) {
    // The host's parser refuses a few thousand levels first; an operator left unchecked here would run unbounded.
    if (depth > 20000) mvl::value_error("The formula is nested too deeply to check its operators");
    if (mvl::type_name(node) == "BinOp" &&
        (bounded_op(mvl::type_name(node.attr("op"))) || mvl::type_name(node.attr("op")) == "Add")) {
      py::object left = node.attr("left"), right = node.attr("right");
      if (is_constant(left) && is_constant(right)) {
        py::object a = value(left);
        py::object b = a ? value(right) : py::object();
        if (a && b) check(mvl::type_name(node.attr("op")), a, b);
      }
    }
    py::object ast_type = mvl::attr("ast", "AST");
    for (py::handle field : node.attr("_fields")) {
      py::object v = py::getattr(node, field, py::none());
      if (PyList_Check(v.ptr())) {
        for (py::handle item : v)
          if (py::isinstance(item, ast_type)) walk(item, depth + 1);
      } else if (py::isinstance(v, ast_type)) {
        walk(v, depth + 1);
      }
    }
  }
};

bool is_float_constant(py::handle node) {
  return mvl::type_name(node) == "Constant" && PyFloat_Check(py::object(node.attr("value")).ptr());
}

bool is_number_constant(py::handle node) {
  if (mvl::type_name(node) != "Constant") return false;
  py::object v = node.attr("value");
  return PyFloat_Check(v.ptr()) || PyLong_Check(v.ptr());
}

// Whether an operator over these operands can build a value past the bounds:
// a float operand makes a bounded float (or refuses a text), and a number
// formats nothing.
bool needs_guard(const std::string& op, py::handle left, py::handle right) {
  if (!bounded_op(op)) return false;
  if (is_constant(left) && is_constant(right)) return false;  // checked before the run
  if ((op == "Mult" || op == "Pow") && (is_float_constant(left) || is_float_constant(right))) return false;
  if (op == "Mod" && is_number_constant(left)) return false;
  return true;
}

struct OperatorGuard {
  FormulaTree tree;

  py::object visit(py::handle node) {
    tree.replace_children(node, [this](py::handle child) { return visit(child); });
    if (mvl::type_name(node) != "BinOp") return py::reinterpret_borrow<py::object>(node);
    std::string op = mvl::type_name(node.attr("op"));
    py::object left = node.attr("left"), right = node.attr("right");
    if (!needs_guard(op, left, right)) return py::reinterpret_borrow<py::object>(node);
    py::list args;
    args.append(left);
    args.append(right);
    py::object call = tree.ast.attr("Call")(py::arg("func") = tree.name(guarded_name(op)), py::arg("args") = args,
                                            py::arg("keywords") = py::list());
    return tree.ast.attr("copy_location")(call, node);
  }
};

// A comparison of two operands, save two constants, as a call of its form.
struct CompareGuard {
  FormulaTree tree;

  py::object visit(py::handle node) {
    tree.replace_children(node, [this](py::handle child) { return visit(child); });
    if (mvl::type_name(node) != "Compare" || py::len(node.attr("ops")) != 1)
      return py::reinterpret_borrow<py::object>(node);
    py::object left = node.attr("left"), right = node.attr("comparators")[py::int_(0)];
    const std::string name = compare_name(mvl::type_name(node.attr("ops")[py::int_(0)]));
    if (name.empty() || (is_constant(left) && is_constant(right))) return py::reinterpret_borrow<py::object>(node);
    py::list args;
    args.append(left);
    args.append(right);
    py::object call = tree.ast.attr("Call")(py::arg("func") = tree.name(name), py::arg("args") = args,
                                            py::arg("keywords") = py::list());
    return tree.ast.attr("copy_location")(call, node);
  }
};

}  // namespace

void check_constant_operators(py::handle tree) {
  ConstantValues values;
  values.walk(tree);
}

namespace {

// The tree with the guard's calls in place (edited in place and returned).
template <class Guard>
py::object guarded_tree(py::handle tree) {
  Guard g;
  py::object root = py::reinterpret_borrow<py::object>(tree);
  g.tree.replace_children(root, [&g](py::handle child) { return g.visit(child); });
  g.tree.ast.attr("fix_missing_locations")(root);
  return root;
}

}  // namespace

py::object guard_operators(py::handle tree) { return guarded_tree<OperatorGuard>(tree); }

py::object guard_compares(py::handle tree) { return guarded_tree<CompareGuard>(tree); }

py::object compile_guarded(py::handle statement, bool columns) {
  py::object tree = guard_operators(parse_source(statement, "<formula>", "eval"));
  if (columns) tree = guard_compares(tree);
  return mvl::attr("builtins", "compile")(tree, "<formula>", "eval");
}

namespace {

bool holds_call(py::handle node) {
  for (py::handle n : mvl::attr("ast", "walk")(node))
    if (mvl::type_name(n) == "Call") return true;
  return false;
}

// The outermost operators of the tree that need a guard and whose operands
// hold no call (a filter's calls are its text tests, which give truths).
void guarded_parts(py::handle node, std::vector<py::object>& out, int depth = 0) {
  // As for the constants: an operator left unchecked here would run unbounded.
  if (depth > 20000) mvl::value_error("The filter is nested too deeply to check its operators");
  if (mvl::type_name(node) == "BinOp") {
    std::string op = mvl::type_name(node.attr("op"));
    if (needs_guard(op, node.attr("left"), node.attr("right")) && !holds_call(node)) {
      out.push_back(py::reinterpret_borrow<py::object>(node));
      return;
    }
  }
  py::object ast_type = mvl::attr("ast", "AST");
  for (py::handle field : node.attr("_fields")) {
    py::object v = py::getattr(node, field, py::none());
    if (PyList_Check(v.ptr())) {
      for (py::handle item : v)
        if (py::isinstance(item, ast_type)) guarded_parts(item, out, depth + 1);
    } else if (py::isinstance(v, ast_type)) {
      guarded_parts(v, out, depth + 1);
    }
  }
}

}  // namespace

void check_filter_operators(const py::str& query, py::handle names) {
  std::string q = py::cast<std::string>(query);
  if (q.find('*') == std::string::npos && q.find('%') == std::string::npos) return;
  py::object tree;
  try {
    tree = parse_source(query, "<filter>", "eval");
  } catch (py::error_already_set& e) {
    mvl::catch_only(e, PyExc_SyntaxError);  // pandas reports it
    return;
  }
  std::vector<py::object> parts;
  guarded_parts(tree, parts);
  if (parts.empty()) return;
  py::dict builtins;
  bind_guarded_operators(builtins);
  py::dict globals;
  globals["__builtins__"] = builtins;
  py::module_ ast = mvl::imp("ast");
  for (py::handle part : parts) {
    py::object expr = ast.attr("Expression")(py::arg("body") = ast.attr("parse")(ast.attr("unparse")(part),
                                                                              "<filter>", "eval").attr("body"));
    py::object code = mvl::attr("builtins", "compile")(guard_operators(expr), "<filter>", "eval");
    PyObject* r = PyEval_EvalCode(code.ptr(), globals.ptr(), names.ptr());
    if (r) {
      Py_DECREF(r);
      continue;
    }
    // Only the bounds' own refusal counts here: anything else the part
    // raises, pandas' evaluation raises in its own words.
    if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
      py::error_already_set e;
      if (mvl::str(py::str(e.value())).rfind("The formula operator", 0) == 0) throw e;
      continue;
    }
    if (!PyErr_ExceptionMatches(PyExc_Exception)) throw py::error_already_set();
    PyErr_Clear();
  }
}

void bind_guarded_operators(py::dict builtins) {
  // Bound for every column-wise step: the names are made once.
  static constexpr const char* kOps[] = {"Pow", "Mult", "LShift", "Mod"};
  static PyObject* names[2][std::size(kOps)] = {};
  py::dict ops = operators();
  for (size_t i = 0; i < std::size(kOps); ++i) {
    if (!names[0][i]) {
      names[0][i] = PyUnicode_InternFromString(kOps[i]);
      names[1][i] = PyUnicode_InternFromString(guarded_name(kOps[i]).c_str());
      if (!names[0][i] || !names[1][i]) {
        Py_CLEAR(names[0][i]);
        Py_CLEAR(names[1][i]);
        throw py::error_already_set();
      }
    }
    builtins[py::handle(names[1][i])] = ops[py::handle(names[0][i])];
  }
  bind_compares(builtins);
}

}  // namespace mvl::wrangle
