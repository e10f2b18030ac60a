// The docstrings of req_def's records and messages (req_def_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::req_def {
void add_req_def_docs(py::module_& m);
}
