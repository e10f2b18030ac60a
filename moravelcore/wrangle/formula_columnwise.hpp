// Column-wise formulas: the translated statement evaluated once over a whole
// frame (a pandas or cuDF frame, or one partition of a larger one).
#pragma once

#include <functional>
#include <mvl/mvl.hpp>

namespace mvl::wrangle {

class FrameEngine;

// numpy's error state for a formula's own arithmetic, to be entered as a
// HostContext: a zero divisor or a value outside a function's domain gives
// inf or NaN in its row, as pandas' own arithmetic does, without numpy's
// RuntimeWarning. The state is the calling thread's and is restored after.
// Not entered around user-defined functions: their warnings are theirs.
py::object numpy_quiet();

// The statement's value with the frame as `df` (and `extra` as further
// locals), on the frame's row positions as `engine` gives them.
py::object eval_columnwise(py::handle df, const FrameEngine& engine, py::handle code,
                           py::dict extra = py::dict());

// `eval` of an in-memory frame whose rows carry other labels than 0..n-1 on
// `on_positions(df, n)`; a result of the frame's length then gets the labels
// back through `relabel(result, labels)`.
py::object eval_on_positions(py::handle df, const std::function<py::object(py::handle)>& eval,
                             const std::function<py::object(py::handle, Py_ssize_t)>& on_positions,
                             const std::function<py::object(py::object, py::handle)>& relabel);

}  // namespace mvl::wrangle
