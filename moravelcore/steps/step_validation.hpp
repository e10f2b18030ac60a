// The per-kind parameter rules of a step.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::steps {

void validate_step(py::handle step);

}  // namespace mvl::steps
