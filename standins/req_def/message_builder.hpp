// One builder for every request and response class of the table, and
// parse_message, which finds a message's class from its "meta".
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::req_def {

// Adds the classes and parse_message; returns the class names for __all__.
py::list add_messages(py::module_& m);

}  // namespace mvl::req_def
