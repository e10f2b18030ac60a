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
// A Dask column's missing cells filled with `statistic`, a lazy reduction
// (a Dask Scalar) of its frame, in a form Dask schedules with a group-by
// after it; the column keeps its type. Only where dask_fills_by_statistic.
py::object dask_filled_by(py::handle column, py::handle statistic);
bool dask_fills_by_statistic();
// The columns `labels` of df under the texts `names`, made in every
// partition: newer Dask's column projection through a fill fails to find a
// tuple label (KeyError), and text labels go through it as they are.
py::object dask_text_labelled(py::handle df, py::handle labels, py::handle names);
// WrangleC._text_labelled_partition(part, labels, names): its partition task.
inline constexpr const char* kTextLabelled = "_text_labelled_partition";
py::object text_labelled_partition(py::handle part, py::handle labels, py::handle names);
// df[key] = value on a Dask frame (in place) whose labels are not all texts,
// or under a key that is not a text (one level of unique labels); false,
// with nothing set, for any other frame or key. Dask's Assign sorts
// the labels it keeps when a later projection goes through it, and fails at
// compute on labels that do not sort together ("'<' not supported between
// 'int' and 'str'"): the column is set under text stand-ins for the labels,
// which are put back after.
bool dask_set_beside_other_labels(py::handle df, py::handle columns, py::handle key, py::handle value);
// Whether df is a Dask frame whose labels (`columns`: one level, unique) are
// not all texts.
bool dask_other_labels(py::handle df, py::handle columns);
// Whether df is a Dask frame with one level of unique labels (`columns`).
bool dask_one_level(py::handle df, py::handle columns);
// Whether df is a Dask frame (one level of unique labels) whose labels
// Dask's projection cannot sort.
bool dask_labels_unsorted(py::handle df);
// df, or for a Dask frame whose labels Dask's projection cannot sort (a
// date beside a number or a truth: "'<' not supported between 'Timestamp'
// and 'bool'", in any step that keeps some columns), the same frame behind
// a partition task, which takes no projection down to its source.
py::object dask_projectable(py::handle df);
// df.assign(**columns), set as dask_set_beside_other_labels sets them where
// df's labels are not all texts.
py::object dask_assigned(py::handle df, py::dict columns);

}  // namespace mvl::wrangle
