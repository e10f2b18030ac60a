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

// SUBSTITUTE(text, old_text, new_text, instance_num) over an Arrow-backed
// text column, as the array of host texts the row loop gives on pandas 2
// (None where a text is missing): `old` and `neu` texts, `instance` an
// integer (or a truth). None when the column is not read in place or a text
// is one the host must decide: the caller takes its general path.
py::object substitute_objects(py::handle col, py::handle old, py::handle neu, py::handle instance);

}  // namespace mvl::wrangle2
