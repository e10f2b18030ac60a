// OSHelper: which platform the process runs on, and Windows file helpers.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
py::object make_os_helper();
}
