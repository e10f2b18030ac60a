// Cutting a data frame down to a sample (TOP, RANDOM, BOTTOM or ALL).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_sampling(mvl::ClassBuilder& cb);

// A setting under which Dask keeps object columns objects while a frame is
// taken apart into delayed partitions and made again from them.
py::object keep_object_columns();

}  // namespace mvl::wrangle
