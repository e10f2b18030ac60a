// The user's saved cloud configurations: the record and its manager.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::sky_conf {

py::object make_sky_conf();
py::object make_sky_conf_manager();

}  // namespace mvl::sky_conf
