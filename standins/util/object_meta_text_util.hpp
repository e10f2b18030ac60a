// ObjectMetaTextUtil: splitting object-store keys, ARNs and s3:// addresses.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::util {
py::object make_object_meta_text_util();
}
