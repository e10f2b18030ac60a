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

// numpy_quiet's state for the life of the object. On numpy 1 errstate is
// the two calls of seterr it makes wrapped in Python code that costs as
// much again (a tenth of a small step): the two calls are made alone. On
// numpy 2 it is errstate itself, the cheaper there. Not entered when
// `enter` is false (in place of an optional, whose end may not throw).
class NumpyQuiet {
 public:
  explicit NumpyQuiet(bool enter = true);
  ~NumpyQuiet() noexcept(false);
  NumpyQuiet(const NumpyQuiet&) = delete;
  NumpyQuiet& operator=(const NumpyQuiet&) = delete;

 private:
  py::object numpy_;  // numpy 1 only
  py::object left_;   // numpy 1: the settings seterr replaced; else errstate; unset: not entered
  int unwinding_;
};

// The number of rows labelled `labels`, and whether they are 0..n-1, kept
// for the labels last asked (held weakly): pandas' labels are
// immutable, and a frame keeps its labels object from step to step, where
// asking a RangeIndex its length, start and step is pandas' Python code.
Py_ssize_t kept_rows(py::handle labels, bool* from_zero = nullptr);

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
