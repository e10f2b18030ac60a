// Column loops of RIGHT (alone or joined to texts) and REPLACE, row-only
// functions cut on the host's slice rules, for the formula engine's
// row-by-row path on pandas 2 (row_columns.cpp lists them): the row form's
// value for every text of an Arrow-backed column, as the array of host texts
// the row loop gives (None where a text is missing). None when the column is not read in place or a
// text is one the host must decide: the caller takes its general path.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle2 {

// RIGHT(t, num_chars): t[-num_chars:].
py::object right_objects(py::handle col, py::handle num_chars);

// RIGHT(t, num_chars) joined between two texts: head + t[-num_chars:] + tail.
py::object right_join_objects(py::handle col, py::handle num_chars, py::handle head, py::handle tail);

// REPLACE(t, start_num, num_chars, new_text) for a start of 1 or more, a
// count of 0 or more and a text `new_text`.
py::object replace_objects(py::handle col, py::handle start_num, py::handle num_chars, py::handle new_text);

}  // namespace mvl::wrangle2
