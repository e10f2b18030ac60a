// SysCmd: command keys, system-statistics keys and limits of the node protocol.
#pragma once

#include <mvl/mvl.hpp>

#include <string>

namespace mvl::sock_protocol {

py::object build_sys_cmd(const std::string& module);

}  // namespace mvl::sock_protocol
