// Column loops for the formula engine's row-by-row path (moravelcore.wrangle
// reads them): a formula of one row-only function on whole columns keeps the
// row loop's values and type, computed without a host call per row. Not
// formula methods: the catalogue still lists those functions as row-only.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle2 {

// The dictionary of those loops, by name.
py::dict build_row_columns();

}  // namespace mvl::wrangle2
