// The docstrings of util's helper classes (util_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
void add_util_docs(py::module_& m);
}
