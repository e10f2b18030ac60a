// The docstrings of the EC2 key pairs of launched nodes (keypair_store_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::keypair_store {
void add_keypair_store_docs(py::module_& m);
}
