// MathUtil: percentages of sample sizes.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
py::object make_math_util();
}
