// The missing-value step: drop, fill with a value, fill numeric columns with
// their minimum, mean or maximum, or interpolate them.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_missing_step(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
