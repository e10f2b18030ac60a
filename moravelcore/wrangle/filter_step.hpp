// The filter step: rewriting the filter language into a frame query, checking
// what the query may contain, and running it.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// _replace_str_index, _convert_filter_to_query, _step_run_filter
void add_filter_step(mvl::ClassBuilder& cb);

// pandas' evaluation of the query on one pandas frame (or partition or
// batch) as a mask, with `refs` naming the columns.
py::object frame_mask(py::handle part, py::handle query, py::handle refs, bool python);
// The rows of one pandas frame or Dask partition that the query keeps.
py::object partition_rows(py::handle part, py::handle query, bool python, py::handle refs);
// A Dask partition's rows as truths beside them (Dask's own filter picks
// them), its Arrow texts read as a file's (a missing text NaN).
py::object partition_mask(py::handle part, py::handle query, bool python, py::handle refs);

// A filter whose result is no truth for each row (a column's values, a sum,
// one value, a list), refused in the step's words as a KeyError, alike on
// every engine; `read_as` is pandas' own error where it read the values as
// row labels (empty where it did not).
[[noreturn]] void refuse_values_filter(py::handle given, const std::string& read_as);

}  // namespace mvl::wrangle
