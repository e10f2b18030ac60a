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

}  // namespace mvl::wrangle
