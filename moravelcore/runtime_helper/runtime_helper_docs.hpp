// The docstrings of the container engine helper (runtime_helper_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::runtime_helper {
void add_runtime_helper_docs(py::module_& m);
}
