// The docstrings of the temporary AWS credentials (cred_token_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::cred_token {
void add_cred_token_docs(py::module_& m);
}
