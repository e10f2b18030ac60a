// Editing a formula's expression tree in place: the one child-replacing walk
// that the row-reference rewriter and the per-call type wrapper share.
#pragma once

#include <functional>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

// f() again where CPython 3.11's ast module reports "AST constructor recursion
// depth mismatch": its depth counter is shared by every thread, so a parse that
// another thread's parse interrupts (a collection running a finalizer lets the
// GIL go mid-parse) fails although its input is sound. Parsing is pure: a
// second try gives the result; any other error passes through.
py::object retrying_parse(const std::function<py::object()>& f);
// ast.parse(source, filename, mode) through retrying_parse.
py::object parse_source(py::handle source, const char* filename, const char* mode);

class FormulaTree {
 public:
  FormulaTree();

  // ast.parse(statement, "<formula>", "eval")
  py::object parse(const py::str& statement) const;
  // ast.Name(id, Load())
  py::object name(const std::string& id) const;
  // Puts `replace(child)` in place of each node child of `node` (in a field
  // or a field's list) where it returns another object than the child;
  // `replace` walks further down itself where it keeps the child.
  void replace_children(py::handle node, const std::function<py::object(py::handle child)>& replace) const;

  py::module_ ast;

 private:
  py::object node_type_;
};

}  // namespace mvl::wrangle
