// Made-up rows of a frame's types, and the one type each call of a formula
// takes across the partitions or batches of a Dask or Spark frame.
#pragma once

#include <functional>
#include <mvl/mvl.hpp>
#include <vector>

namespace mvl::wrangle {

// One row of the frame's types with a missing cell in every column that can
// hold one.
py::object missing_row(py::handle made_up);
// One row of made-up values of each column's type (from an empty frame).
py::object made_up_row(py::handle empty);

// The type of each call's values on the whole column where it is wider than
// a partition's own (a dict by call number), or None. `extremes(columns)`
// gives the least and greatest values of integer columns (seen_extremes).
py::object decide_call_types(py::handle formula, py::handle name, bool spark, py::handle positions,
                             py::handle made_up, const std::vector<py::object>& keys,
                             const std::function<py::object(py::list)>& extremes);
// (least values, greatest values) as lists, or None where one is missing.
py::object seen_extremes(py::object lows, py::object highs);

// The partition's statement compiled with each formula-function call
// wrapped in `.mvl_typed(i, call)`, and CREATE_INDICES read from
// `.mvl_positions` (`positions`).
py::object typed_code(const py::str& statement, bool positions);
// `.mvl_typed(i, value)` of a batch evaluator: notes (on a probe) or casts
// call i's values.
py::object batch_typed(py::handle self, py::handle i, py::handle value);

}  // namespace mvl::wrangle
