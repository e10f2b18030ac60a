// Cutting a data frame down to a sample (TOP, RANDOM, BOTTOM or ALL).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_sampling(mvl::ClassBuilder& cb);

// A setting under which Dask keeps object columns objects while a frame is
// taken apart into delayed partitions and made again from them.
py::object keep_object_columns();

// A column label the frame does not hold, for the random keys of a sample.
py::str key_label(py::handle df);
// The row count of a sample on an engine whose own sample takes only a
// fraction: an integer, refused as pandas refuses it when negative.
py::object sample_count(py::handle size);

}  // namespace mvl::wrangle
