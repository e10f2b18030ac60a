// Dask's engine: what Dask on RAPIDS shares with it.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// The categories of a partitioned column as a whole, ordered as pandas
// orders a column's categories.
py::object whole_column_categories(py::handle df, py::handle col);

// `df` with the columns `labels` set, in order, to the Dask columns `values`
// (made from df's own partitions), in every partition: Dask's own setitem
// takes text labels only, and two-level columns' labels are tuples.
py::object dask_with_columns(py::handle df, py::handle labels, py::handle values);
// WrangleC._set_partition_columns(part, labels, *values): its partition task.
inline constexpr const char* kSetColumns = "_set_partition_columns";
py::object set_partition_columns(py::handle part, py::handle labels, mvl::Args& a);
// The columns `labels` of df under the texts `names`, made in every
// partition: newer Dask's column projection through a fill fails to find a
// tuple label (KeyError), and text labels go through it as they are.
py::object dask_text_labelled(py::handle df, py::handle labels, py::handle names);
// WrangleC._text_labelled_partition(part, labels, names): its partition task.
inline constexpr const char* kTextLabelled = "_text_labelled_partition";
py::object text_labelled_partition(py::handle part, py::handle labels, py::handle names);

}  // namespace mvl::wrangle
