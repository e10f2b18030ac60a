// The save step: a local CSV file (written beside the target and renamed into
// place) or an in-memory holder.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

void add_save_step(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
