// The docstrings of the instance folders of Worker Nodes (host_files_mgr_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::host_files_mgr {
void add_host_files_mgr_docs(py::module_& m);
}
