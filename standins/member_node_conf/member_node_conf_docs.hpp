// The docstrings of the member node settings (member_node_conf_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::member_node_conf {
void add_member_node_conf_docs(py::module_& m);
}
