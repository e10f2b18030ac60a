// Dask's sort and group-by.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// The SORT step on a Dask frame (`asc` empty: every key ascending).
py::object dask_sorted(py::handle df, py::handle by, py::handle asc);
// The GROUP BY step on a Dask frame, under the flattened names, reset.
py::object dask_grouped(py::handle df, py::handle keys, py::handle agg, py::handle flat);
// The group-by's partition callable (WrangleC._GroupAggregation) and the
// sort's expression class (WrangleC._DaskKeySort).
void add_dask_classes(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
