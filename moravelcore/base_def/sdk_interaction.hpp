// SdkInteraction: the interface through which library code could ask the
// host program's user a yes-or-no question.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_sdk_interaction();
}
