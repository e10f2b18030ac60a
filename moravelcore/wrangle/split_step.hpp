// The split-column step: one new column per segment of a text column.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_split_step(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
