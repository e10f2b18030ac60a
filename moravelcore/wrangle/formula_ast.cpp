// The walk that edits a formula's expression tree in place.
#include "formula_ast.hpp"

namespace mvl::wrangle {

// Parses Python expressions with the ast module and swaps child nodes of a tree in place. Both
// parse paths share one retry loop; replace_children covers a single level, so a callback that
// wants to go deeper calls it again on the child.
FormulaTree::FormulaTree() : ast(mvl::imp("ast")), node_type_(ast.attr("AST")) {}

py::object retrying_parse(const std::function<py::object()>& f) {
  for (int attempt = 1;; ++attempt) {
    try {
      return f();
    } catch (py::error_already_set& e) {
      // The fifth failure is rethrown even if it is the depth mismatch, which ends the loop.
      if (attempt >= 5 || !e.matches(PyExc_SystemError) ||
          mvl::str(py::str(e.value())).find("recursion depth mismatch") == std::string::npos)
        throw;
    }
  }
}

py::object parse_source(py::handle source, const char* filename, const char* mode) {
  return retrying_parse([&] { return mvl::attr("ast", "parse")(source, filename, mode); });
}

py::object FormulaTree::parse(const py::str& statement) const {
  return retrying_parse([&] { return ast.attr("parse")(statement, "<formula>", "eval"); });
}

py::object FormulaTree::name(const std::string& id) const {
  return ast.attr("Name")(py::arg("id") = id, py::arg("ctx") = ast.attr("Load")());
}

void FormulaTree::replace_children(py::handle node,
                                   const std::function<py::object(py::handle child)>& replace) const {
  for (py::handle field : node.attr("_fields")) {
    py::object value = py::getattr(node, field, py::none());
    if (PyList_Check(value.ptr())) {
      for (Py_ssize_t i = 0; i < PyList_GET_SIZE(value.ptr()); ++i) {
        py::handle item = PyList_GET_ITEM(value.ptr(), i);
        // A list may hold entries that are no nodes, such as the None key `{**d}` gives.
        if (!py::isinstance(item, node_type_)) continue;
        py::object replaced = replace(item);
        if (replaced.is(item)) continue;
        // PyList_SetItem takes over the released reference and drops the list's own to the old
        // child, so the borrowed `item` must not be used afterwards.
        if (PyList_SetItem(value.ptr(), i, replaced.release().ptr()) < 0) throw py::error_already_set();
      }
    } else if (py::isinstance(value, node_type_)) {
      py::object replaced = replace(value);
      if (!replaced.is(value)) py::setattr(node, field, replaced);
    }
  }
}

}  // namespace mvl::wrangle
