// The local file tree: folders and files of this machine as storage records.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::disk_meta_index {

void add_disk_meta_index(py::module_& m);

}  // namespace mvl::disk_meta_index
