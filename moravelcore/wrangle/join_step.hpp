// The join step: the current frame joined with a frame held in memory.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_join_step(mvl::ClassBuilder& cb);

// A merge of `left` and `right` declared as its partitions compute: the
// columns of a side that may find no match in the type that holds a
// missing cell (Dask's and pandas-on-Spark's merges declare their inputs').
py::object declare_missing(py::object res, py::handle left, py::handle right, py::handle how,
                           py::handle left_key, py::handle right_key, py::handle suffix);

}  // namespace mvl::wrangle
