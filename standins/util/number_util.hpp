// NumberUtil: readable round numbers for sample sizes.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
py::object make_number_util();
}
