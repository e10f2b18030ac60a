// New columns of a Dask frame made inside each partition.
//
// A partition read from a file (or made by a join) labels its rows from 0,
// so the same label stands in many partitions: columns attached by aligning
// labels across the frame multiply the rows, and a shuffle to align them
// loses a sort's order. Here the new columns are computed from the partition
// itself and set by position, in one task per partition, with no pass over
// the data beforehand.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// The new columns of one pandas partition: a frame with one row per row of
// `part`, in its order (its labels are not read). `args` are the step's own.
using PartitionMaker = py::object (*)(py::handle part, py::handle args);

// Makes `fn` the maker of `kind` (each step family registers its own when
// the class is built, so a worker that unpickles the callable has it).
void register_partition_maker(const char* kind, PartitionMaker fn);

// The Dask frame `df` with the columns of `kind` added to each partition. A
// column it already has fails as pandas' join fails, when the step runs.
py::object add_partition_columns(py::handle df, const char* kind, py::tuple args);

// The Dask frame `df` with the column `name` set in each partition to
// `fn(part)` (a pandas Series, or a scalar), by position, as pandas' setitem
// sets it: a column the frame has keeps its place, a new one goes last.
// `meta` is the column's empty form (a Series, or what Dask's make_meta
// takes), or null to let Dask infer the frame from made-up rows. The frame
// and its new column come out of one task per partition: a column computed
// beside the frame (a map_partitions of the whole frame, joined back) rests
// on the frame's partition plan, which a later column projection may change
// (Dask's Parquet reader fuses files once fewer columns are read).
py::object set_partition_column(py::handle df, py::handle name, py::handle fn, py::handle meta);

// The same column made by `fn(part)` from each partition of `read`, a
// selection of df's columns (the row labels and rows of df's partitions),
// set with Dask's own assign: Dask's optimiser then reads from a file only
// the columns `read` and the later steps use, where a map over the whole
// frame reads them all. `fn` gives a Series beside the partition's rows,
// which the setitem of each partition takes by position (its labels are
// the partition's). `read` being df itself, a meta of several columns or
// none, or a name that is no text: set_partition_column.
py::object set_read_column(py::handle df, py::handle read, py::handle name, py::handle fn, py::handle meta);

// `fn` over the partitions of `read`, a selection of df's columns, with the
// declared `meta` (null: Dask infers it). Each partition's frame is made
// from the selected columns' own Series, sharing their arrays: the
// partition's selection of those columns copies them (1 to 3 ms a
// 125,000-row partition), its Series are a reference. `read` being df
// itself: its own map.
py::object map_read_columns(py::handle df, py::handle read, py::handle fn, py::handle meta);

// A partition's columns given one Series each (`first`, then the varargs)
// under their `labels`, in order.
py::dict columns_by_label(py::handle labels, py::handle first, const mvl::Args& a);

// The picklable partition callables, as WrangleC._PartitionColumns and
// WrangleC._ColumnsFrame.
void add_partition_columns_class(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
