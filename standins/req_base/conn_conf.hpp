// Connection settings: ConnConf and its kinds, and ConnConfFactory.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::req_base {

// Adds ConnConf, its four kinds and ConnConfFactory to the module.
void add_conn_confs(py::module_& m);

}  // namespace mvl::req_base
