// The docstrings of req_base's public names (req_base_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::req_base {
void add_req_base_docs(py::module_& m);
}
