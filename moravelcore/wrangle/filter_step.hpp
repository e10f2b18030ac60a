// The filter step: rewriting the filter language into a frame query, checking
// what the query may contain, and running it.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// _replace_str_index, _convert_filter_to_query, _step_run_filter
void add_filter_step(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
