// The docstrings of the socket message protocol (sock_protocol_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::sock_protocol {
void add_sock_protocol_docs(py::module_& m);
}
