// Plain JSON-ready values from the objects that travel in messages.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::req_base {

py::object to_plain(py::handle value);
// to_plain, then json.dumps (ASCII output).
py::object dumps(py::handle value);

}  // namespace mvl::req_base
