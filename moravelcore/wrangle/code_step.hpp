// The custom code step: the user's function runs on the frame, in a private
// copy of this module's namespace.
#pragma once

#include <mvl/mvl.hpp>

namespace mvl::wrangle {

// remove_indents, _step_run_code, _get_custom_function_code
void add_code_step(mvl::ClassBuilder& cb);

}  // namespace mvl::wrangle
