// The docstrings of the ssh port tunnels (port_tunnel_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::port_tunnel {
void add_port_tunnel_docs(py::module_& m);
}
