// Editing a formula's expression tree in place: the one child-replacing walk
// that the row-reference rewriter and the per-call type wrapper share.
#pragma once

#include <functional>
#include <mvl/mvl.hpp>
#include <string>

namespace mvl::wrangle {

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
