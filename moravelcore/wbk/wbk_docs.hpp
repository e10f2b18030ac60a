// The docstrings of the worksheet model's classes (wbk_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::wbk {
void add_wbk_docs(py::module_& m);
}
