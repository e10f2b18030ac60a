// DateUtil: lenient conversion of stored values to datetimes.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
py::object make_date_util();
}
