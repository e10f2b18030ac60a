// The docstrings of the local file tree listing (disk_meta_index_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::disk_meta_index {
void add_disk_meta_index_docs(py::module_& m);
}
