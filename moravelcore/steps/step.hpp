// Step: the recorded unit of data preparation.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::steps {

py::object make_step_class(const std::string& module);

}  // namespace mvl::steps
