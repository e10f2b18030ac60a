// The docstrings of the saved cloud configurations (sky_conf_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::sky_conf {
void add_sky_conf_docs(py::module_& m);
}
