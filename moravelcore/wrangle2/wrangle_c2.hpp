// The formula function class WrangleC2 and its catalogue arr_fn.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle2 {

namespace py = pybind11;

// Builds the class: the column helpers, every catalogue method (row-wise and
// column-wise twins) with the body registered for it, and arr_fn. `mveng`
// is the engine enumeration the engine parameters are hinted with.
py::object build_wrangle_c2(const std::string& module, py::handle mveng);

}  // namespace mvl::wrangle2
