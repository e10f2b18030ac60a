// The one-line description of a step that activity logs and listings show.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::steps {

py::object get_friendly_name(py::handle step);

}  // namespace mvl::steps
