// BaseDef: the package-wide named constants.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_base_def();
}
