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

}  // namespace mvl::wrangle
