// The docstrings of base_def's public classes and their members (base_def_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
void add_base_def_docs(py::module_& m);
}
