// The guarded forms of the formula operators that can build a value of any
// size (** * << %), and their checks alone for constant operands.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle2 {

// {"Pow": pow(a, b), "Mult": mul(a, b), "LShift": lshift(a, b), "Mod": mod(a, b),
//  "check": check(op, a, b)}: each operator is the host's, after the bounds of
// formula_limits are checked on its operands (a column's largest elements);
// check(op, a, b) checks only, op being the ast operator's name.
py::dict build_formula_operators();

}  // namespace mvl::wrangle2
