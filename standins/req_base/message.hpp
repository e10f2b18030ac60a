// Message bases (MVLRequest, MVLResponse, EmptyResponse) and their envelope.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::req_base {

void add_messages(py::module_& m);

}  // namespace mvl::req_base
