// The docstrings of the environments and configuration kinds (setup_def_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::setup_def {
void add_setup_def_docs(py::module_& m);
}
