#include "compare_kinds.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "formula_ast.hpp"

namespace mvl::wrangle {

py::object written_value(py::handle node, bool truths) {
  const std::string k = mvl::type_name(node);
  if (k == "UnaryOp") {
    const std::string op = mvl::type_name(node.attr("op"));
    if (op != "USub" && op != "UAdd") return {};
    py::object v = written_value(node.attr("operand"), truths);
    if (!v) return {};
    PyObject* r = op == "USub" ? PyNumber_Negative(v.ptr()) : PyNumber_Positive(v.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
  }
  if (k != "Constant") return {};
  py::object v = node.attr("value");
  const bool number = PyLong_CheckExact(v.ptr()) || PyFloat_CheckExact(v.ptr());
  return number || (truths && PyBool_Check(v.ptr())) ? v : py::object();
}

namespace {

using SampleOf = std::function<py::object(py::handle node)>;

// The first pair of each comparison in order between a column the engine
// knows the kind of and a written number or another such column, made on
// the engine's sample values: pandas raises there as it would on the
// frame's own cells. Where the host evaluates only some operands (`and`,
// `or`, a chain of comparisons, a conditional: pandas' Series then fail by
// their ambiguous truth, and a row's values choose), only those it always
// evaluates are read, unless `every` (pandas' query evaluates them all).
void check_compares(py::handle node, const SampleOf& column, bool every, int depth = 0) {
  if (depth > 200) return;
  const std::string k = mvl::type_name(node);
  if (!every && k == "BoolOp") {
    check_compares(node.attr("values")[py::int_(0)], column, every, depth + 1);
    return;
  }
  if (!every && k == "IfExp") {
    check_compares(node.attr("test"), column, every, depth + 1);
    return;
  }
  if (k == "Compare") {
    static const std::pair<const char*, int> kOrder[] = {
        {"Lt", Py_LT}, {"LtE", Py_LE}, {"Gt", Py_GT}, {"GtE", Py_GE}};
    py::object left = node.attr("left");
    py::list ops = node.attr("ops"), rights = node.attr("comparators");
    const size_t pairs = every ? py::len(ops) : std::min<size_t>(1, py::len(ops));
    check_compares(left, column, every, depth + 1);
    for (size_t i = 0; i < pairs; ++i) {
      py::object right = rights[i];
      check_compares(right, column, every, depth + 1);
      const std::string name = mvl::type_name(ops[i]);
      int op = -1;
      for (const auto& [n, o] : kOrder)
        if (name == n) op = o;
      if (op >= 0) {
        py::object a = column(left), b = column(right);
        const bool columns = a || b;
        if (!a) a = written_value(left, true);
        if (!b) b = written_value(right, true);
        if (columns && a && b) {
          PyObject* r = PyObject_RichCompare(a.ptr(), b.ptr(), op);
          if (!r) throw py::error_already_set();
          Py_DECREF(r);
        }
      }
      left = right;
    }
    return;
  }
  for (py::handle child : mvl::attr("ast", "iter_child_nodes")(node))
    check_compares(child, column, every, depth + 1);
}

// A text that holds an order comparison at all.
bool may_compare(const py::str& text) {
  const std::string t = mvl::utf8(text);
  return t.find('<') != std::string::npos || t.find('>') != std::string::npos;
}

}  // namespace

void check_formula_compares(const FrameEngine& eng, py::handle df, const py::str& statement, bool rows) {
  if (!eng.computes_later() || !may_compare(statement)) return;
  // The statement's column references: the frame (or the row) indexed by
  // the column's name.
  const char* holder = rows ? "_mvl_row" : "df";
  auto column = [&](py::handle node) -> py::object {
    if (mvl::type_name(node) != "Subscript") return {};
    py::object of = node.attr("value"), key = node.attr("slice");
    if (mvl::type_name(of) != "Name" || mvl::str(of.attr("id")) != holder ||
        mvl::type_name(key) != "Constant")
      return {};
    return eng.kind_sample(df, key.attr("value"), rows);
  };
  check_compares(parse_source(statement, "<formula>", "eval").attr("body"), column, false);
}

void check_filter_compares(const FrameEngine& eng, py::handle df, const FilterRun& f) {
  if (!eng.computes_later() || f.refs.is_none() || !may_compare(f.query)) return;
  py::dict columns;
  for (py::handle ref : f.refs) {
    py::tuple pair = py::reinterpret_borrow<py::tuple>(ref);
    columns[pair[0]] = pair[1];
  }
  auto column = [&](py::handle node) -> py::object {
    if (mvl::type_name(node) != "Name") return {};
    PyObject* label = PyDict_GetItemWithError(columns.ptr(), node.attr("id").ptr());  // borrowed
    if (!label) {
      if (PyErr_Occurred()) throw py::error_already_set();
      return {};
    }
    return eng.kind_sample(df, label, false);
  };
  check_compares(parse_source(f.query, "<filter>", "eval"), column, true);
}

}  // namespace mvl::wrangle
