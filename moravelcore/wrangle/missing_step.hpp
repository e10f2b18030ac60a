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

}  // namespace mvl::wrangle
