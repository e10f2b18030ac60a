// The docstrings of the cloud accounts and IAM (account_manager_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::account_manager {
void add_account_manager_docs(py::module_& m);
}
