// MvlDeserializer: sets one attribute of a new object from its saved
// dictionary, reporting (never raising) what does not fit.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_mvl_deserializer();
}
