// DiskFile: the local file listing the transfers compare against.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::disk_file {

py::object make_disk_file();

}  // namespace mvl::disk_file
