// This module's own object, reachable while its init function still runs
// (it enters sys.modules only afterwards). Globals are read from it at the
// moment of use, so tests can replace them.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::base_conf {

void set_module(py::module_ m);
py::module_ module();

}  // namespace mvl::base_conf
