// Err: the exception in hand as text, and error and warning lines on stderr.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_err();
}
