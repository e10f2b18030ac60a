// Cutting a data frame down to a sample (TOP, RANDOM, BOTTOM or ALL).
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_sampling(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
