// The allow-list a translated formula must pass before it is evaluated.
//
// The expression is parsed with the host's `ast` and every node is checked:
// constants; the frame or row indexed by a constant key; WrangleC2.mvl_*
// calls and calls of the declared UDFs; arithmetic, comparison, boolean and
// conditional expressions (and tuples or lists of these). Anything else
// (other names, attributes, lambdas, comprehensions, f-strings, ...) is
// refused with a RuntimeError, so a formula cannot reach beyond its scope.
#pragma once

#include <mvl/mvl.hpp>
#include <string>
#include <unordered_set>
#include <vector>

namespace mvl::wrangle {

// Returns the constant keys with which the expression indexes `frame_name`.
std::vector<py::object> guard_formula(py::handle statement, const std::string& frame_name,
                                      const std::unordered_set<std::string>& udf_names);

// A translated expression that passed the allow-list, compiled against "<formula>".
struct CheckedFormula {
  std::vector<py::object> keys;
  py::object code;
};

// guard_formula, then the host's compile. Both depend on nothing but the
// expression text and the names in scope, so the outcome for an expression
// without UDFs is kept by its exact text and frame name and reused; refusals
// and syntax errors are never kept, and any other text is checked afresh.
CheckedFormula check_and_compile(const py::str& statement, const std::string& frame_name,
                                 const std::unordered_set<std::string>& udf_names);

}  // namespace mvl::wrangle
