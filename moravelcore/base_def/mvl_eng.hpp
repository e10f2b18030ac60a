// MVLEng: data-frame engines, and naming the engine of a frame by its class.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_mvl_eng();
}
