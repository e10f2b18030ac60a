// Column loops of SUBSTITUTE and REPLACE, the row-only functions of this
// family, for the formula engine's row-by-row path (row_columns.cpp lists
// them): each gives the row form's value for every text of the column, in
// the column's own text type, missing where a text is missing.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle2 {

// SUBSTITUTE(text, old_text, new_text, instance_num) over a text column:
// `old` and `neu` single texts, `instance` an integer (or a truth).
py::object substitute_rows(py::handle engine, py::handle row_count, py::handle col, py::handle old,
                           py::handle neu, py::handle instance);

// REPLACE(t, start_num, num_chars, new_text) over a text column `col` and
// a column of new texts `neu` of the same length: `start` an integer of 1
// or more, `count` one of 0 or more.
py::object replace_rows(py::handle engine, py::handle row_count, py::handle col, py::handle start,
                        py::handle count, py::handle neu);

}  // namespace mvl::wrangle2
