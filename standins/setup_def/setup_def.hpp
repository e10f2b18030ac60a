// Environments and configuration kinds.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::setup_def {

py::object make_conf_type();
py::object make_mvl_environment();

}  // namespace mvl::setup_def
