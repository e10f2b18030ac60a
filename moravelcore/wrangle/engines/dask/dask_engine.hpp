// Dask's engine: what Dask on RAPIDS shares with it.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// The categories of a partitioned column as a whole, ordered as pandas
// orders a column's categories.
py::object whole_column_categories(py::handle df, py::handle col);

}  // namespace mvl::wrangle
