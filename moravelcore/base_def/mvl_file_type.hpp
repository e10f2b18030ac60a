// MVLFileType: kinds of data file, told by their name's ending.
#pragma once
#include <mvl/mvl.hpp>

namespace mvl::base_def {
py::object make_mvl_file_type();
}
