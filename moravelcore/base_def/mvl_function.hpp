// MVLFunction: the metadata record of one formula-language function.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_mvl_function();
}
