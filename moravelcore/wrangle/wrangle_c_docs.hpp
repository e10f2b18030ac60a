// The docstrings of WrangleC's public members (wrangle_c_docs.cpp).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_wrangle_c_docs(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
