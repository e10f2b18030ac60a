#pragma once

#include <mvl/mvl.hpp>

namespace mvl::host_files_mgr {

// The class InstanceFilesManager: one folder per Worker Node on the App machine.
py::object build_instance_files_manager(const std::string& module);

}  // namespace mvl::host_files_mgr
