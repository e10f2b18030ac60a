// The sort and group-by steps.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// Refuses (ValueError) a GROUP_BY_AGG_DICT naming anything but the
// aggregations pandas names for a group-by's agg.
void check_agg_names(py::handle agg);

// _step_sort, _step_group_by
void add_sort_group_steps(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
