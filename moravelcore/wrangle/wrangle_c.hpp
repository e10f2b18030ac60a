// WrangleC: the step executor class. Its members come from one file per
// family of operations; this file holds the constructor, get_eng, run_step
// and the order in which the families join the class.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

py::object build_wrangle_c(const std::string& module);

}  // namespace mvl::wrangle
