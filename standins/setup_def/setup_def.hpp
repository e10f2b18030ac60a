// Environments and configuration kinds.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::setup_def {

py::object make_conf_type();
py::object make_mvl_environment();
// ConfType.name_to_lower and MVLEnvironment.name_to_lower.
py::object name_to_lower(py::handle self);

}  // namespace mvl::setup_def
