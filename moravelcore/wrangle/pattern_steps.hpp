// The patterns of the filter's text tests and of the SPLIT step matched in
// bounded time (mvl/text_pattern.hpp) where pandas would hand them to `re`
// (a split of any text column but one of pandas' ArrowDtype; a test of
// objects or of pandas' Python strings: its Arrow strings are tested by
// Arrow's own engine, which does not backtrack). pandas still builds
// the result from the matches, so its values, types and missing cells are
// those it gives.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// `column.str.split(pat=pat, n=n, expand=True)`.
py::object split_expand(py::handle column, py::handle pat, py::handle n);

// The filter query with each regular-expression `NAME.str.contains(...)` of
// a column in `columns` (our name -> the partition's column) replaced by a
// literal test of a column of its matches, added to `columns`.
py::str bounded_text_tests(const py::str& query, py::dict columns);

}  // namespace mvl::wrangle
