// The docstrings of the node back ends and the cloud manager (sky_node_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::sky_node {
void add_sky_node_docs(py::module_& m);
}
