// CoreTextUtil: small text searches and hashes.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
py::object make_core_text_util();
}
