// The docstrings of the cloud model's classes (sky_def_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::sky_def {
void add_sky_def_docs(py::module_& m);
}
