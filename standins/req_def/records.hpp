// Records exchanged with a Worker Node: FileStatus, ObjectStorageMeta and its
// load status, ModelSearchResults.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::req_def {

void add_records(py::module_& m);

}  // namespace mvl::req_def
