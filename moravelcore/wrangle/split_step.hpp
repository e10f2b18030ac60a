// The split-column step: one new column per segment of a text column.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

class FrameEngine;

void add_split_step(mvl::ClassBuilder& cb);

// The type of the segments of `column` split at `pat` (at most n splits).
py::object segment_type(py::handle column, py::handle pat, py::handle n);
// The frame with `name`'s segments as columns `<name>_1`, ... (the first
// segment only with `first_only`), joined on the left as the engine joins;
// the segments are those of `cells` where given (the column's texts).
py::object split_expanded(py::handle df, py::handle name, py::handle pat, py::handle n, bool first_only,
                          const FrameEngine& eng, py::handle cells = py::handle());

}  // namespace mvl::wrangle
