// Column-wise formulas: the translated statement evaluated once over a whole
// frame (a pandas or cuDF frame, or one partition of a larger one).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// The statement's value with the frame as `df` (and `extra` as further
// locals); a result of the frame's length carries the frame's row labels.
py::object eval_columnwise(py::handle df, py::handle engine, py::handle code, py::dict extra = py::dict());

}  // namespace mvl::wrangle
