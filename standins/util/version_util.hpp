// VersionUtil: numeric versions of image tags.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
py::object make_version_util();
}
