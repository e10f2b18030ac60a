// The docstrings of the file transfer handlers (xfer_handler_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::xfer_handler {
void add_xfer_handler_docs(py::module_& m);
}
