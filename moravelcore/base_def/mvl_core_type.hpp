// MVLCoreType: catalogue type names for the types written in a UDF signature.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_mvl_core_type();
}
