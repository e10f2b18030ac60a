// Where this extension module's own file lies: the shipped default settings
// file is installed beside it.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::base_conf {

// The folder holding the loaded shared library, as text.
py::str module_dir();

}  // namespace mvl::base_conf
