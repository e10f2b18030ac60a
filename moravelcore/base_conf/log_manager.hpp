// LogManager: sets up the host's logging from "base.conf" at import and
// hands out adapters that carry the shared context fields.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::base_conf {

// The six context fields, in their order.
extern const char* const kContextFields[6];

py::object make_log_manager();

}  // namespace mvl::base_conf
