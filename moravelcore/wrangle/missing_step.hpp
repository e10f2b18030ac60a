// The missing-value step: drop, fill with a value, fill numeric columns with
// their minimum, mean or maximum, or interpolate them.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_missing_step(mvl::ClassBuilder& cb);
// The type a column takes where its missing cells are filled with `value`
// (a date column filled with a number: object), or None where no cell can
// be missing; from pandas' where, which does not warn.
py::object fill_target_type(py::handle column, py::handle value);
// Whether the column holds a missing cell.
bool column_has_missing(py::handle column);
// A Dask column cast, every partition, to the type its fill with `value`
// gives (fill_target_type) where it holds a missing cell (computed once,
// only where the type would change), as pandas casts it; the column itself
// where it holds none, or where that is its type.
py::object cast_dask_for_fill(py::handle df, py::object column, py::handle value);
// `name` is a tuple of labels of the first levels of columns of `levels`
// levels, fewer than there are levels, none a list or slice (get_locs reads
// those as several labels of their level) nor unhashable.
bool partial_label(py::handle name, Py_ssize_t levels);
// Where the columns (a MultiIndex of `levels` levels) stand that `name`, a
// label or a tuple of labels of the first levels, is over: get_loc's answer,
// or get_locs' for a partial tuple (the same columns in the same order,
// without the PerformanceWarning get_loc gives on columns not sorted by
// their levels). KeyError where none is.
py::object columns_under(py::handle columns, py::handle name, Py_ssize_t levels);
// A list of names of a frame whose columns have several levels with each
// name of the first levels (or partial tuple) replaced by the whole labels
// under it, in the columns' order; `names` itself when nothing changed or
// it is no list. A name no column is under raises KeyError naming it as a
// missing column; one that is no label (a list) raises get_loc's TypeError,
// or with `others_pass` stays as it is.
py::object whole_labels(py::handle df, py::object names, bool others_pass);

}  // namespace mvl::wrangle
