// The size bounds of the formula operators that can build a value of any
// size from a few characters (** * << %), the same bounds the formula
// functions keep (POWER, REPT, ...):
// - operators between constants are checked before anything runs, without
//   computing more than the checks allow (9 ** 9 ** 9 is refused from the
//   sizes of its operands);
// - every other such operator becomes a call of its guarded form, which
//   checks its operands (a column's largest elements) before the host's
//   operator runs.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// Raises OverflowError naming the operator when an operator of the parsed
// expression `tree` has constant operands whose result would pass the bounds.
void check_constant_operators(py::handle tree);

// The parsed expression with each unbounded operator over a non-constant
// operand replaced by a call of its guarded form (edited in place and
// returned); the names it calls are those guarded_operator_names() binds.
py::object guard_operators(py::handle tree);

// The parsed column-wise expression with each comparison of two operands,
// save two constants, as a call of its form (compare_kinds), whose columns
// of numbers and texts compare as the row form's values do.
py::object guard_compares(py::handle tree);

// compile() of a checked statement's text with guarded operators (and, for
// a column-wise statement, `columns`, guarded comparisons).
py::object compile_guarded(py::handle statement, bool columns = false);

// A filter's query is evaluated by pandas, which has no guarded operators:
// its operators that need a guard (outside the text tests) are evaluated
// here first with the guarded forms, over `names` (our names -> the
// partition's columns), to refuse what would pass the bounds before pandas
// runs them; their values are left to pandas.
void check_filter_operators(const py::str& query, py::handle names);

// Puts the guarded forms in a formula's built-in names.
void bind_guarded_operators(py::dict builtins);

}  // namespace mvl::wrangle
