// MVLTimer: a stopwatch in seconds.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
py::object make_mvl_timer();
}
