// The docstrings of the local files a worksheet reads and writes (disk_file_docs.cpp).
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::disk_file {
void add_disk_file_docs(py::module_& m);
}
