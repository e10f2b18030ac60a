// The join step: the current frame joined with a frame held in memory.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_join_step(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
