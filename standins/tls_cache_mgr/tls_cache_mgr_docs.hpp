// The docstrings of the TLS package of a new Worker Node (tls_cache_mgr_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::tls_cache_mgr {
void add_tls_cache_mgr_docs(py::module_& m);
}
