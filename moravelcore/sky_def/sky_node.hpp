// SkyNode: the Worker Node record, its node dictionary and its statistics.
#pragma once

#include "module_globals.hpp"

namespace mvl::sky_def {

void add_sky_node(const Globals& g);

// One figure of the node's statistics (`key_attr` names the SysCmd key) as an
// integer; None when there are no statistics, the key is absent or its value
// is None or empty. A zero stays 0.
py::object stat_int(py::handle self, const char* key_attr);
// Bytes in GiB to two decimals (the host's round); None for None.
py::object gib(py::handle bytes);

}  // namespace mvl::sky_def
