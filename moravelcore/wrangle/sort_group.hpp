// The sort and group-by steps.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// _step_sort, _step_group_by
void add_sort_group_steps(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
