// Blank cells given to the row-wise formula methods.
#pragma once

#include <mvl/mvl.hpp>

#include "catalogue.hpp"

namespace mvl::wrangle2 {

// Marks the parameters of the row-wise method of catalogue entry `row`
// (category `category`) whose missing value (a blank cell: NaN, pandas' NA
// or NaT, and None for a text where None is not a value of its own) passes
// the argument tests and makes the row's result missing where the body
// would fail the whole step on it. Functions about missing values, the
// logic functions and the aggregates, whose own rules give a missing cell
// its meaning, keep every value. The missing result is NaN where the
// method's return hint `ret` is a number, else None.
void mark_missing_params(const char* category, const FnRow& row, const char* ret, mvl::FuncDef& d);

}  // namespace mvl::wrangle2
